// The two text forms of the file: UTF-16LE and the compressed one.
#include "engine/isam/jet4/format.h"

#include <algorithm>

namespace tarnelo::isam::jet4::format {

// The compressed form (FF FE, then one byte per character) is used when every character fits a byte.
Bytes encode_text(const std::u16string& s, bool compress) {
    Bytes out;
    const bool narrow =
        compress && !s.empty() && std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= 1 && c <= 0xFF; });
    if (narrow) {
        out.reserve(s.size() + 2);
        out.push_back(0xFF);
        out.push_back(0xFE);
        for (char16_t c : s) out.push_back(static_cast<std::uint8_t>(c));
    } else {
        out.reserve(2 * s.size());
        for (char16_t c : s) {
            out.push_back(static_cast<std::uint8_t>(c & 0xFF));
            out.push_back(static_cast<std::uint8_t>(c >> 8));
        }
    }
    return out;
}

std::u16string decode_text(const std::uint8_t* p, std::size_t n) {
    std::u16string out;
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        bool compressed = true;
        for (std::size_t i = 2; i < n;) {
            if (p[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                out += static_cast<char16_t>(p[i++]);
            } else if (i + 1 < n) {
                out += static_cast<char16_t>(get16(p + i));
                i += 2;
            } else {
                break;
            }
        }
    } else {
        for (std::size_t i = 0; i + 1 < n; i += 2) out += static_cast<char16_t>(get16(p + i));
    }
    return out;
}

}  // namespace tarnelo::isam::jet4::format
