// Pieces the .dbf reader and writer share.
#pragma once

#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <string>
#include <string_view>

#include "engine/core/value.h"

namespace tarnelo::isam::dbase {

using engine::Error;

inline std::uint16_t get_u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t get_u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void put_u16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void put_u32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// One iconv conversion reused for many short values; a pass-through when both sides are the same.
class Converter {
public:
    Converter(const std::string& from, const std::string& to);
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    // False when the bytes are invalid in `from` or cannot be written in `to`.
    bool convert(std::string_view in, std::string& out);

private:
    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
    bool check_utf8_ = false;
};

// The folder entry named `name` without regard to ASCII case; empty when there is none.
std::string find_in_folder(const std::string& folder, const std::string& name);
std::string lower_ascii(std::string s);

}  // namespace tarnelo::isam::dbase
