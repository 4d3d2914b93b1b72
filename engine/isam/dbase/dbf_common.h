// Pieces the .dbf reader and writer share.
#pragma once

#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <string>
#include <string_view>

#include "engine/core/little_endian.h"
#include "engine/core/value.h"

namespace tarnelo::isam::dbase {

using engine::Error;

using engine::le::get16;
using engine::le::get32;
using engine::le::put16;
using engine::le::put32;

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

}  // namespace tarnelo::isam::dbase
