/*
 * Converts values to Jet column types and registers the SQLite scalar functions that translated
 * statements call: conversion, text operands for arithmetic, Jet's concatenation, power, and the
 * text folding behind SimilarKey. convert_value picks a helper by target type, and each helper
 * throws Error with a message for the user. fn_convert catches that Error and reports it as an
 * SQLite function error, so the statement fails with the same text. fn_fold first narrows
 * full-width characters and drops blanks, then drops punctuation unless the text is plain letters
 * and digits or reads as a number. register_engine_functions must run on a connection before its
 * statements use these names, and it also registers the Jet function library.
 */
#include "engine/sql/engine_functions.h"

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/sql/sqlite_util.h"

#include "engine/functions/jet_functions.h"
#include "platform/text/text.h"
#include "platform/text/ascii.h"

namespace tarnelo::engine::sql {

namespace {

// Succeeds only when strtod consumes the whole trimmed text and the result is finite: " 12 " gives
// 12, while "12a", empty text and "1e999" (infinite) fail.
bool parse_number(const std::string& text, double& d) {
    const std::string t(text::trim(text, text::kWhiteSpace));
    if (t.empty()) return false;
    char* end = nullptr;
    d = std::strtod(t.c_str(), &end);
    return end && *end == 0 && std::isfinite(d);
}

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx), so the two-byte "é" counts as
// one.
size_t utf8_length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

double bankers_round(double x) {
    // For example, 2.5 becomes 2 and 3.5 becomes 4.
    double r = std::nearbyint(x);  // the default rounding mode rounds half to even
    return r;
}

// The first characters of a text, for a message.
std::string excerpt(const std::string& s) {
    // Stops after 60 characters, and i always moves past continuation bytes, so the cut never
    // splits a UTF-8 sequence; the ellipsis is added only when text was cut off.
    size_t chars = 0, i = 0;
    while (i < s.size() && chars < 60) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        ++chars;
    }
    return i < s.size() ? s.substr(0, i) + "…" : s;
}

// The message names the value that does not convert, so that the user can find it.
[[noreturn]] void mismatch(const Value& v) {
    std::string shown;
    if (auto t = std::get_if<std::string>(&v))
        shown = "“" + excerpt(*t) + "”";
    else if (auto i = std::get_if<std::int64_t>(&v))
        shown = std::to_string(*i);
    else if (auto d = std::get_if<double>(&v))
        shown = functions::number_text(*d);
    // A Blob or any other kind has no shown form, so the message names no value.
    if (shown.empty()) throw Error("数据类型转换错误：值无法转换为目标字段的类型。");
    throw Error("数据类型转换错误：值" + shown + "无法转换为目标字段的类型。");
}

}  // namespace

namespace {

// A double whose source column is DateTime is written as a date, any other double as a number, and
// Blob bytes are taken as text unchanged. The length limit applies only to Text with a positive
// size and counts characters rather than bytes, so Memo and Guid are never cut short.
Value to_text(const Value& v, JetType to, int size, std::optional<JetType> from) {
    std::string s;
    if (auto i = std::get_if<std::int64_t>(&v))
        s = std::to_string(*i);
    else if (auto d = std::get_if<double>(&v))
        s = from == JetType::DateTime ? functions::date_text(*d) : functions::number_text(*d);
    else if (auto t = std::get_if<std::string>(&v))
        s = *t;
    else {
        auto& b = std::get<Blob>(v).bytes;
        s.assign(b.begin(), b.end());
    }
    if (to == JetType::Text && size > 0 && utf8_length(s) > (size_t)size)
        throw Error("字段太小，不能接受所要添加的数据的数量：“" + excerpt(s) + "”长于 " + std::to_string(size) +
                    " 个字符。");
    return s;
}

// Every input goes through a double and is rounded half to even before the range check: Long and
// AutoNumber take 32-bit values, Integer 16-bit and Byte 0 to 255. For Byte, "254.5" becomes 254
// but "255.5" rounds to 256 and overflows; a Blob is a mismatch.
Value to_integer(const Value& v, JetType to) {
    double d;
    if (auto i = std::get_if<std::int64_t>(&v))
        d = (double)*i;
    else if (auto t = std::get_if<std::string>(&v)) {
        if (!parse_number(*t, d)) mismatch(v);
    } else if (auto r = std::get_if<double>(&v))
        d = *r;
    else
        mismatch(v);
    d = bankers_round(d);
    double lo = -2147483648.0, hi = 2147483647.0;
    if (to == JetType::Integer) {
        lo = -32768;
        hi = 32767;
    }
    if (to == JetType::Byte) {
        lo = 0;
        hi = 255;
    }
    if (d < lo || d > hi) throw Error("数值溢出：值超出目标字段类型的范围。");
    return (std::int64_t)d;
}

// Single rejects magnitudes beyond float's largest value and then keeps only float precision;
// Currency keeps four decimals, so 1.23456 becomes 1.2346. Double and Decimal keep the double
// unchanged.
Value to_real(const Value& v, JetType to) {
    double d;
    if (auto i = std::get_if<std::int64_t>(&v))
        d = (double)*i;
    else if (auto r = std::get_if<double>(&v))
        d = *r;
    else if (auto t = std::get_if<std::string>(&v)) {
        if (!parse_number(*t, d)) mismatch(v);
    } else
        mismatch(v);
    if (to == JetType::Single) {
        if (std::fabs(d) > 3.402823466e38) throw Error("数值溢出：值超出目标字段类型的范围。");
        d = (double)(float)d;
    }
    if (to == JetType::Currency) d = std::round(d * 10000.0) / 10000.0;
    return d;
}

// A number is already a date serial and is taken as it is; text is tried as a date literal first
// and then as a number, and a Blob is a mismatch.
Value to_date(const Value& v) {
    if (auto i = std::get_if<std::int64_t>(&v)) return (double)*i;
    if (auto r = std::get_if<double>(&v)) return *r;
    if (auto t = std::get_if<std::string>(&v)) {
        if (auto date = functions::parse_date_literal(text::trim(*t, text::kWhiteSpace))) return *date;
        double d;
        if (parse_number(*t, d)) return d;
    }
    mismatch(v);
}

// True is -1, as in Jet: " YES " trims and lower-cases to "yes" and gives -1, "0" gives 0 and "2"
// gives -1.
Value to_bit(const Value& v) {
    if (auto i = std::get_if<std::int64_t>(&v)) return (std::int64_t)(*i ? -1 : 0);
    if (auto r = std::get_if<double>(&v)) return (std::int64_t)(*r != 0 ? -1 : 0);
    if (auto t = std::get_if<std::string>(&v)) {
        const std::string s = text::ascii_lower(std::string(text::trim(*t, text::kWhiteSpace)));
        if (s == "true" || s == "yes" || s == "on") return (std::int64_t)-1;
        if (s == "false" || s == "no" || s == "off") return (std::int64_t)0;
        double d;
        if (parse_number(s, d)) return (std::int64_t)(d != 0 ? -1 : 0);
    }
    mismatch(v);
}

// A value that is not a Blob becomes text first (as Memo, so with no length limit) and its bytes
// are used; the byte limit applies only to Binary.
Value to_binary(const Value& v, JetType to, int size, std::optional<JetType> from) {
    Blob b;
    if (auto bl = std::get_if<Blob>(&v))
        b = *bl;
    else {
        Value t = to_text(v, JetType::Memo, 0, from);
        auto& s = std::get<std::string>(t);
        b.bytes.assign(s.begin(), s.end());
    }
    if (to == JetType::Binary && size > 0 && b.bytes.size() > (size_t)size)
        throw Error("字段太小，不能接受所要添加的数据的数量。");
    return b;
}

}  // namespace

Value convert_value(const Value& v, JetType to, int size, std::optional<JetType> from) {
    // Null passes through unchanged whatever the target type.
    if (is_null(v)) return v;
    switch (to) {
    case JetType::Text:
    case JetType::Memo:
    case JetType::Guid: return to_text(v, to, size, from);
    case JetType::Long:
    case JetType::Integer:
    case JetType::Byte:
    case JetType::AutoNumber: return to_integer(v, to);
    case JetType::Single:
    case JetType::Double:
    case JetType::Decimal:
    case JetType::Currency: return to_real(v, to);
    case JetType::DateTime: return to_date(v);
    case JetType::Bit: return to_bit(v);
    case JetType::Binary:
    case JetType::LongBinary: return to_binary(v, to, size, from);
    }
    // Reached only for a JetType value outside the cases above, which comes back unconverted.
    return v;
}

namespace {

// SQLITE_TRANSIENT makes SQLite copy the bytes, because the Value they live in is gone once the
// function returns.
void result_value(sqlite3_context* ctx, const Value& v) {
    if (is_null(v))
        sqlite3_result_null(ctx);
    else if (auto i = std::get_if<std::int64_t>(&v))
        sqlite3_result_int64(ctx, *i);
    else if (auto d = std::get_if<double>(&v))
        sqlite3_result_double(ctx, *d);
    else if (auto s = std::get_if<std::string>(&v))
        sqlite3_result_text(ctx, s->data(), (int)s->size(), SQLITE_TRANSIENT);
    else {
        auto& b = std::get<Blob>(v).bytes;
        sqlite3_result_blob(ctx, b.data(), (int)b.size(), SQLITE_TRANSIENT);
    }
}

// tarnelo_convert(value, jet type, size, source jet type or -1)
void fn_convert(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    try {
        std::optional<JetType> from;
        // A negative source type in the fourth argument means it is unknown, so from stays empty.
        if (argc > 3 && sqlite3_value_int(argv[3]) >= 0) from = (JetType)sqlite3_value_int(argv[3]);
        result_value(ctx, convert_value(value_from_sqlite(argv[0]), (JetType)sqlite3_value_int(argv[1]),
                                        sqlite3_value_int(argv[2]), from));
    } catch (const std::exception& e) { sqlite3_result_error(ctx, e.what(), -1); }
}

// tarnelo_num(value): a text operand of + - * / as a number.
void fn_num(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Integers and floats pass through unchanged; any other type is read as text. A whole number
    // below 9e15 comes back as an integer ("12" gives 12, but "1.5" and "1e16" stay doubles), a
    // range where a double holds every whole number exactly.
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: sqlite3_result_null(ctx); return;
    case SQLITE_INTEGER: sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0])); return;
    case SQLITE_FLOAT: sqlite3_result_double(ctx, sqlite3_value_double(argv[0])); return;
    default: {
        std::string s((const char*)sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]));
        double d;
        if (!parse_number(s, d)) {
            sqlite3_result_error(ctx, "类型不匹配：文本不能用于算术运算。", -1);
            return;
        }
        if (d == std::floor(d) && std::fabs(d) < 9e15)
            sqlite3_result_int64(ctx, (sqlite3_int64)d);
        else
            sqlite3_result_double(ctx, d);
    }
    }
}

// tarnelo_concat(a, b): Jet's &, Null only when both sides are Null.
void fn_concat(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // A Null side counts as empty text, so 'a' & Null gives 'a'; a number is appended in SQLite's
    // text form for it.
    bool na = sqlite3_value_type(argv[0]) == SQLITE_NULL, nb = sqlite3_value_type(argv[1]) == SQLITE_NULL;
    if (na && nb) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string out;
    if (!na) out.append((const char*)sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]));
    if (!nb) out.append((const char*)sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1]));
    sqlite3_result_text(ctx, out.data(), (int)out.size(), SQLITE_TRANSIENT);
}

void fn_pow(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Both sides are read as doubles, and an infinite or NaN result, such as 0 to the power -1 or
    // -8 to the power 0.5, becomes an error rather than a value.
    double r = std::pow(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1]));
    if (!std::isfinite(r)) {
        sqlite3_result_error(ctx, "无效的过程调用或参数（乘方）。", -1);
        return;
    }
    sqlite3_result_double(ctx, r);
}

// ---- SimilarKey: tarnelo_fold(upper-cased text)

// The character at p (advanced past it); a byte that starts no valid sequence stands for itself.
char32_t take_char(std::string_view s, size_t& p, size_t& len) {
    const auto b0 = (unsigned char)s[p];
    // The lead byte gives the length. The mask 0x3F >> (len - 1) keeps its payload bits: 0x1F for
    // two bytes, 0x0F for three and 0x07 for four.
    len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 1;
    // A sequence cut short by the end of the text, or a bad continuation byte, yields the lead
    // byte alone with len 1, so the caller moves on by one byte.
    if (len == 1 || p + len > s.size()) {
        len = 1;
        return b0;
    }
    char32_t c = b0 & (0x3F >> (len - 1));
    for (size_t k = 1; k < len; ++k) {
        const auto b = (unsigned char)s[p + k];
        if ((b & 0xC0) != 0x80) {
            len = 1;
            return b0;
        }
        c = (c << 6) | (b & 0x3F);
    }
    return c;
}

// Full-width letters, digits and number signs made half-width; blanks (also the full-width one) removed.
// Nothing for a removed character.
std::optional<char32_t> narrowed(char32_t c) {
    if (c == ' ' || c == '\t' || c == 0x3000) return std::nullopt;
    // The caller passes upper-cased text, so only the full-width capitals U+FF21 to U+FF3A are
    // mapped to 'A' to 'Z'.
    if (c >= 0xFF21 && c <= 0xFF3A) return U'A' + (c - 0xFF21);
    if (c >= 0xFF10 && c <= 0xFF19) return U'0' + (c - 0xFF10);
    if (c == 0xFF0B) return U'+';
    if (c == 0xFF0D) return U'-';
    if (c == 0xFF0E) return U'.';
    return c;
}

// Punctuation: ASCII, full-width and the half-width CJK marks, and the common CJK marks.
bool punctuation(char32_t c) {
    auto alnum = [](char32_t x) { return (x >= '0' && x <= '9') || (x >= 'A' && x <= 'Z') || (x >= 'a' && x <= 'z'); };
    if (c >= 0x21 && c <= 0x7E) return !alnum(c);
    // The full-width block sits 0xFEE0 above ASCII, so shifting back lets the same
    // letter-and-digit test decide.
    if (c >= 0xFF01 && c <= 0xFF5E) return !alnum(c - 0xFEE0);
    if (c >= 0xFF5F && c <= 0xFF65) return true;
    if ((c >= 0x3001 && c <= 0x3003) || (c >= 0x3008 && c <= 0x3011) || (c >= 0x3014 && c <= 0x301F)) return true;
    switch (c) {
    case 0x00B7:
    case 0x2013:
    case 0x2014:
    case 0x2018:
    case 0x2019:
    case 0x201C:
    case 0x201D:
    case 0x2026:
    case 0xFFE5: return true;
    default: return false;
    }
}

void fn_fold(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const std::string_view in((const char*)sqlite3_value_text(argv[0]), (size_t)sqlite3_value_bytes(argv[0]));
    std::string narrow;
    narrow.reserve(in.size());
    bool plain = true;  // ASCII letters and digits only, so nothing more to remove
    for (size_t p = 0, len = 0; p < in.size(); p += len) {
        const auto b = (unsigned char)in[p];
        // ASCII fast path: a blank is dropped, and any byte other than a letter or digit clears
        // plain.
        if (b < 0x80) {
            len = 1;
            if (b == ' ' || b == '\t') continue;
            plain = plain && ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'));
            narrow += (char)b;
            continue;
        }
        const auto c = narrowed(take_char(in, p, len));
        if (!c) continue;
        // A non-ASCII character that is not punctuation, such as a CJK letter, leaves plain set.
        plain = plain && !punctuation(*c);
        text::append_utf8(narrow, *c);
    }
    // A number keeps its point and its sign.
    if (plain || functions::text_to_number(narrow)) {
        sqlite3_result_text(ctx, narrow.data(), (int)narrow.size(), SQLITE_TRANSIENT);
        return;
    }
    std::string out;
    out.reserve(narrow.size());
    // Decodes the narrowed text again and copies the bytes of each character that is not
    // punctuation.
    for (size_t p = 0, len = 0; p < narrow.size(); p += len) {
        const char32_t c = take_char(narrow, p, len);
        if (!punctuation(c)) out.append(narrow, p, len);
    }
    sqlite3_result_text(ctx, out.data(), (int)out.size(), SQLITE_TRANSIENT);
}

}  // namespace

void register_engine_functions(sqlite3* db) {
    // Marking the functions deterministic lets SQLite use their calls in index expressions and in
    // the index made for a SimilarKey equality.
    int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "tarnelo_convert", 4, det, nullptr, fn_convert, nullptr, nullptr);
    sqlite3_create_function(db, "tarnelo_num", 1, det, nullptr, fn_num, nullptr, nullptr);
    sqlite3_create_function(db, "tarnelo_pow", 2, det, nullptr, fn_pow, nullptr, nullptr);
    sqlite3_create_function(db, "tarnelo_concat", 2, det, nullptr, fn_concat, nullptr, nullptr);
    sqlite3_create_function(db, "tarnelo_fold", 1, det, nullptr, fn_fold, nullptr, nullptr);
    functions::register_jet_functions(db);
}

}  // namespace tarnelo::engine::sql
