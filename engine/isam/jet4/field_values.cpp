// Values converted to the contents of fixed and variable fields.
#include "engine/isam/jet4/field_values.h"

#include <cmath>
#include <cstdio>

namespace tarnelo::isam::jet4::format {

using engine::Blob;
using engine::Error;

std::int64_t to_int(const Value& v, const std::string& col) {
    if (auto i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto d = std::get_if<double>(&v)) {
        if (!std::isfinite(*d)) throw Error("字段“" + col + "”的数值无效");
        return static_cast<std::int64_t>(std::llround(*d));
    }
    if (auto s = std::get_if<std::string>(&v)) {
        try {
            std::size_t used = 0;
            const double d = std::stod(*s, &used);
            if (used == s->size() && std::isfinite(d)) return static_cast<std::int64_t>(std::llround(d));
        } catch (...) {}
    }
    throw Error("字段“" + col + "”的值不是数字");
}

// Unlike to_int, a string that parses to inf or nan is accepted.
double to_double(const Value& v, const std::string& col) {
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (auto s = std::get_if<std::string>(&v)) {
        try {
            std::size_t used = 0;
            const double d = std::stod(*s, &used);
            if (used == s->size()) return d;
        } catch (...) {}
    }
    throw Error("字段“" + col + "”的值不是数字");
}

// "%.15g" gives 0.1 as "0.1" and 1e20 as "1e+20". A null or any other type gives empty text.
std::string to_text(const Value& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", *d);
        return buf;
    }
    if (auto b = std::get_if<Blob>(&v)) return std::string(b->bytes.begin(), b->bytes.end());
    return {};
}

Bytes to_bytes(const Value& v) {
    if (auto b = std::get_if<Blob>(&v)) return b->bytes;
    const std::string s = to_text(v);
    return Bytes(s.begin(), s.end());
}

// Both bounds are inclusive.
void check_range(std::int64_t v, std::int64_t lo, std::int64_t hi, const std::string& col) {
    if (v < lo || v > hi) throw Error("字段“" + col + "”的值 " + std::to_string(v) + " 超出了字段的范围");
}

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}": the first three groups are stored little-endian.
Bytes guid_bytes(const std::string& text, const std::string& col) {
    // Braces and dashes are skipped wherever they stand, so only the 32 hex digits are checked.
    std::vector<int> nibbles;
    for (char c : text) {
        if (c == '{' || c == '}' || c == '-') continue;
        const int d = hex_digit(c);
        if (d < 0) throw Error("字段“" + col + "”的值不是有效的同步复制 ID");
        nibbles.push_back(d);
    }
    if (nibbles.size() != 32) throw Error("字段“" + col + "”的值不是有效的同步复制 ID");
    std::uint8_t b[16];
    for (int i = 0; i < 16; ++i) b[i] = static_cast<std::uint8_t>(nibbles[2 * i] * 16 + nibbles[2 * i + 1]);
    Bytes out(16);
    // Bytes 0-3 are reversed and the pairs 4-5 and 6-7 are swapped: "00112233-4455-6677-8899-..."
    // gives 33 22 11 00 55 44 77 66 88 99 and so on.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i) out[i] = b[order[i]];
    return out;
}

// Decimal: sign byte, then the unsigned value scaled by 10^scale as four 32-bit words; the scale lives in the
// column definition.
Bytes decimal_bytes(const std::string& text, int scale, const std::string& col) {
    // A sign is taken only at position 0, and only one '.'. frac counts the digits after it. Empty
    // text gives zero.
    bool neg = false;
    std::string digits;
    int frac = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 0 && (c == '-' || c == '+')) {
            neg = c == '-';
        } else if (c == '.' && frac < 0) {
            frac = 0;
        } else if (c >= '0' && c <= '9') {
            digits += c;
            if (frac >= 0) ++frac;
        } else {
            throw Error("字段“" + col + "”的值不是数字");
        }
    }
    if (frac < 0) frac = 0;
    while (frac < scale) {
        digits += '0';
        ++frac;
    }
    bool round_up = false;
    // Drops digits down to the scale. round_up ends up reflecting the first dropped digit:
    // "1.2350" at scale 2 becomes 123, and the dropped 5 rounds it to 124, that is 1.24.
    while (frac > scale) {
        round_up = digits.back() >= '5';
        digits.pop_back();
        --frac;
        if (frac == scale && round_up) break;
    }
    std::uint32_t w[4] = {0, 0, 0, 0};
    auto mul_add = [&](std::uint32_t m, std::uint32_t a) {
        std::uint64_t carry = a;
        for (auto& x : w) {
            const std::uint64_t v = static_cast<std::uint64_t>(x) * m + carry;
            x = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
    };
    // Builds the digits into a 128-bit little-endian word array. A value must fit in the low three
    // words, else it is an Error.
    for (char c : digits) mul_add(10, static_cast<std::uint32_t>(c - '0'));
    if (round_up) mul_add(1, 1);
    if (w[3]) throw Error("字段“" + col + "”的值超出了字段的范围");
    Bytes out(17, 0);
    out[0] = neg ? 0x80 : 0x00;
    // The words go most significant first, each of them little-endian.
    for (int i = 0; i < 4; ++i) put32(&out[1 + 4 * i], w[3 - i]);
    return out;
}

}  // namespace tarnelo::isam::jet4::format
