// Compares one value we read with the text mdb-export printed for it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/value.h"
#include "mdbtools_oracle.h"

namespace access_test {

using tarnelo::engine::Column;
using tarnelo::engine::JetType;
using tarnelo::engine::Value;

// Gives each kind of value a distinct text: Null, integers in decimal, doubles at 17 significant
// digits, strings in quotes and anything else as <blob>. For example, 0.1 gives
// 0.10000000000000001, and an empty string gives "" rather than Null.
inline std::string show(const Value& v) {
    if (std::holds_alternative<std::monostate>(v)) return "Null";
    if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) {
        char b[64];
        std::snprintf(b, sizeof b, "%.17g", *d);
        return b;
    }
    if (auto* s = std::get_if<std::string>(&v)) return "\"" + *s + "\"";
    return "<blob>";
}

// Writes two uppercase hex digits per byte, so {0x0A, 0xFF} gives "0AFF". x has room for the two
// digits and the terminating zero.
inline std::string hex_upper(const std::vector<unsigned char>& b) {
    std::string s;
    char x[3];
    for (unsigned char c : b) {
        std::snprintf(x, sizeof x, "%02X", c);
        s += x;
    }
    return s;
}

inline std::string strip_dashes(std::string s) {
    std::string o;
    for (char c : s)
        if (c != '-') o += c;
    return o;
}

// Converts a day serial to "YYYY-MM-DD HH:MM:SS", the same pattern passed to mdb-export with -D
// and -T.
inline std::string iso(double serial) {
    auto t = tarnelo::engine::civil_from_serial(serial);
    char b[40];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return b;
}

// Empty when they agree; otherwise what differs.
inline std::string mismatch(const Column& col, const Value& ours, const Field& theirs) {
    const std::string& t = theirs.text;
    // Only an unquoted field equal to kNull counts as Null; a quoted "<<NULL>>" is text.
    const bool their_null = !theirs.quoted && t == kNull;
    auto bad = [&] { return col.name + ": ours " + show(ours) + ", mdb-export '" + t + "'"; };
    // Bit is handled before any Null check. Ours must be 0 or -1, with -1 exactly when mdb-export
    // printed "1", so a Bit never matches a Null.
    if (col.type == JetType::Bit) {
        auto* i = std::get_if<std::int64_t>(&ours);
        if (!i || (*i != 0 && *i != -1) || (*i == -1) != (t == "1")) return bad();
        return {};
    }
    if (their_null) {
        // mdb-export prints a zero-length text like a Null.
        if (tarnelo::engine::is_null(ours)) return {};
        auto* s = std::get_if<std::string>(&ours);
        if (s && s->empty() && (col.type == JetType::Text || col.type == JetType::Memo)) return {};
        auto* b = std::get_if<tarnelo::engine::Blob>(&ours);
        // A Binary value whose first byte is zero prints as nothing, which mdb-export shows as a
        // Null.
        if (b && (b->bytes.empty() || (col.type == JetType::Binary && b->bytes[0] == 0))) return {};
        return bad();
    }
    switch (col.type) {
    case JetType::Long:
    case JetType::Integer:
    case JetType::Byte:
    case JetType::AutoNumber: {
        auto* i = std::get_if<std::int64_t>(&ours);
        return i && std::to_string(*i) == t ? std::string() : bad();
    }
    case JetType::Single:
    case JetType::Double:
    case JetType::Currency: {
        auto* d = std::get_if<double>(&ours);
        if (!d) return bad();
        const double want = std::strtod(t.c_str(), nullptr);
        // The tolerance is relative for values of magnitude above 1. For Currency 12.5 against
        // "12.5000", the allowed gap is 5e-5 × 12.5 = 6.25e-4; for values below 1 it is the bare
        // 1e-7, 5e-5 or 1e-15.
        const double tol = col.type == JetType::Single ? 1e-7 : col.type == JetType::Currency ? 5e-5 : 1e-15;
        return std::fabs(*d - want) <= tol * std::max(1.0, std::fabs(want)) ? std::string() : bad();
    }
    case JetType::DateTime: {
        auto* d = std::get_if<double>(&ours);
        if (!d) return bad();
        // mdbtools 1.0 prints day 0 of 1900 for serials it cannot convert (before 1899-12-30 or after ~2700).
        if (t.rfind("1900-01-00", 0) == 0) return *d < 0 || *d > 1e6 ? std::string() : bad();
        return iso(*d) == t ? std::string() : bad();
    }
    case JetType::Text:
    case JetType::Memo:
    case JetType::Decimal: {
        auto* s = std::get_if<std::string>(&ours);
        return s && *s == t ? std::string() : bad();
    }
    case JetType::Guid: {
        // With binary data in hex, mdb-export prints the GUID's text in hex as well.
        std::string text = t;
        // Every two hex digits become one character, so "7B41" becomes "{A". An odd final digit is
        // dropped.
        if (!t.empty() && t[0] != '{') {
            text.clear();
            for (std::size_t i = 0; i + 1 < t.size(); i += 2)
                text += static_cast<char>(std::stoi(t.substr(i, 2), nullptr, 16));
        }
        auto* s = std::get_if<std::string>(&ours);
        // Dashes are removed from both sides before comparing.
        return s && strip_dashes(*s) == strip_dashes(text) ? std::string() : bad();
    }
    case JetType::Binary:
    case JetType::LongBinary: {
        auto* b = std::get_if<tarnelo::engine::Blob>(&ours);
        if (!b) return bad();
        // mdbtools passes Binary values as C strings: it prints them up to their first zero byte.
        std::vector<unsigned char> bytes = b->bytes;
        // Only Binary is cut at its first zero byte; LongBinary is compared whole.
        if (col.type == JetType::Binary)
            if (auto z = std::find(bytes.begin(), bytes.end(), 0); z != bytes.end()) bytes.erase(z, bytes.end());
        return hex_upper(bytes) == t ? std::string() : bad();
    }
    // Any other column type never agrees.
    default: return bad();
    }
}

}  // namespace access_test
