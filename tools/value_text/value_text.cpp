/*
 * Turns one Value into display text by testing its alternatives in turn: null, 64-bit integer,
 * double, string, and finally Blob. A double becomes a calendar date only when the column's
 * JetType is DateTime.
 */
#include "tools/value_text/value_text.h"

#include <cstdio>

namespace tarnelo::tools {

using namespace engine;

namespace {

std::string date_text(double serial) {
    CivilTime c = civil_from_serial(serial);
    char b[40];
    // Exact midnight has hour, minute and second all zero, so it prints as the date alone.
    if (c.hour || c.minute || c.second)
        std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
    else
        std::snprintf(b, sizeof b, "%04d-%02d-%02d", c.year, c.month, c.day);
    return b;
}

}  // namespace

std::string value_text(const Value& v, JetType type) {
    if (is_null(v)) return "NULL";
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) {
        if (type == JetType::DateTime) return date_text(*d);
        char b[40];
        std::snprintf(b, sizeof b, "%.15g", *d);
        return b;
    }
    if (auto s = std::get_if<std::string>(&v)) return *s;
    static const char* hex = "0123456789abcdef";
    std::string out = "0x";
    for (unsigned char c : std::get<Blob>(v).bytes) {
        // Each byte gives two digits, high nibble first: byte 0xA5 gives "a5", and an empty blob
        // gives just "0x".
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
    return out;
}

}  // namespace tarnelo::tools
