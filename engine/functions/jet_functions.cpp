// Registration of Jet's functions on an SQLite connection, and the glue between SQLite values and Jet's rules.
#include "engine/functions/jet_functions.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>

#include "engine/functions/internal.h"
#include "engine/functions/like_pattern.h"

namespace tarnelo::engine::functions {

using namespace detail;

namespace {

// ---- values in and out ------------------------------------------------------------------------------------------

bool is_null(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

bool any_null(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (is_null(argv[i])) return true;
    return false;
}

std::string_view raw_text(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, sqlite3_value_bytes(v)) : std::string_view();
}

bool flag_arg(int argc, sqlite3_value** argv, int index) {
    return index < argc && !is_null(argv[index]) && sqlite3_value_double(argv[index]) != 0;
}

// The text Jet gives a value when it is used as text.
std::string text_of(sqlite3_value* v, bool is_date = false) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        if (is_date) return date_text(static_cast<double>(sqlite3_value_int64(v)));
        return std::to_string(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return is_date ? date_text(sqlite3_value_double(v)) : number_text(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return std::string(raw_text(v));
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
        return p ? std::string(p, sqlite3_value_bytes(v)) : std::string();
    }
    default:
        return {};
    }
}

void result_text(sqlite3_context* ctx, const std::string& s) {
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void fail(sqlite3_context* ctx, const char* message) { sqlite3_result_error(ctx, message, -1); }

// Whether a result of this many bytes would pass the connection's length limit; reports it when not.
bool fits(sqlite3_context* ctx, double bytes) {
    const int limit = sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1);
    if (bytes <= limit) return true;
    fail(ctx, kOutOfStringSpace);
    sqlite3_result_error_code(ctx, SQLITE_TOOBIG);
    return false;
}

// A number from a value; text must read as a number. Reports a type mismatch when it does not.
std::optional<double> number_of(sqlite3_context* ctx, sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return static_cast<double>(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_TEXT:
        if (auto n = text_to_number(raw_text(v))) return n;
        break;
    default: break;
    }
    fail(ctx, kTypeMismatch);
    return std::nullopt;
}

// A whole number (banker's rounding, as the Basic runtime converts to Long) within +-2^53.
std::optional<long long> whole_of(sqlite3_context* ctx, sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_INTEGER) return sqlite3_value_int64(v);
    const auto n = number_of(ctx, v);
    if (!n) return std::nullopt;
    const double r = std::nearbyint(*n);
    if (!(std::fabs(r) <= 9007199254740992.0)) {
        fail(ctx, kOverflow);
        return std::nullopt;
    }
    return static_cast<long long>(r);
}

// A date serial from a value: numbers are serials, text goes through CDate's rule.
std::optional<double> date_of(sqlite3_context* ctx, sqlite3_value* v) {
    std::optional<double> d;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: d = static_cast<double>(sqlite3_value_int64(v)); break;
    case SQLITE_FLOAT: d = sqlite3_value_double(v); break;
    case SQLITE_TEXT:
        d = text_to_date(raw_text(v));
        if (!d) d = text_to_number(raw_text(v));
        break;
    default: break;
    }
    if (!d) {
        fail(ctx, kTypeMismatch);
        return std::nullopt;
    }
    if (!serial_in_range(*d)) {
        fail(ctx, kInvalidCall);
        return std::nullopt;
    }
    return d;
}

long long floor_div(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

#define NULL_IN_NULL_OUT                      \
    if (any_null(argc, argv)) {               \
        sqlite3_result_null(ctx);             \
        return;                               \
    }

// ---- text -------------------------------------------------------------------------------------------------------

void fn_len(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    sqlite3_result_int64(ctx, static_cast<long long>(char_count(text_of(argv[0]))));
}

void fn_left(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    const auto n = whole_of(ctx, argv[1]);
    if (!n) return;
    if (*n < 0) return fail(ctx, kInvalidCall);
    const std::string s = text_of(argv[0]);
    result_text(ctx, s.substr(0, byte_offset_of_char(s, static_cast<std::size_t>(*n))));
}

void fn_right(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    const auto n = whole_of(ctx, argv[1]);
    if (!n) return;
    if (*n < 0) return fail(ctx, kInvalidCall);
    const std::string s = text_of(argv[0]);
    const std::size_t total = char_count(s);
    const std::size_t skip = total > static_cast<std::size_t>(*n) ? total - static_cast<std::size_t>(*n) : 0;
    result_text(ctx, s.substr(byte_offset_of_char(s, skip)));
}

void fn_mid(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    const auto start = whole_of(ctx, argv[1]);
    if (!start) return;
    if (*start < 1) return fail(ctx, kInvalidCall);
    std::optional<long long> len;
    if (argc > 2) {
        len = whole_of(ctx, argv[2]);
        if (!len) return;
        if (*len < 0) return fail(ctx, kInvalidCall);
    }
    const std::string s = text_of(argv[0]);
    const std::size_t from = byte_offset_of_char(s, static_cast<std::size_t>(*start - 1));
    std::size_t to = s.size();
    if (len) to = from + byte_offset_of_char(std::string_view(s).substr(from), static_cast<std::size_t>(*len));
    result_text(ctx, s.substr(from, to - from));
}

void trim_impl(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left, bool right) {
    NULL_IN_NULL_OUT
    const std::string s = text_of(argv[0]);
    std::size_t a = 0, b = s.size();
    if (left)
        while (a < b && s[a] == ' ') ++a;
    if (right)
        while (b > a && s[b - 1] == ' ') --b;
    result_text(ctx, s.substr(a, b - a));
}
void fn_trim(sqlite3_context* c, int n, sqlite3_value** v) { trim_impl(c, n, v, true, true); }
void fn_ltrim(sqlite3_context* c, int n, sqlite3_value** v) { trim_impl(c, n, v, true, false); }
void fn_rtrim(sqlite3_context* c, int n, sqlite3_value** v) { trim_impl(c, n, v, false, true); }

void fn_ucase(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    result_text(ctx, upper_text(text_of(argv[0])));
}

void fn_lcase(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    result_text(ctx, lower_text(text_of(argv[0])));
}

// Text compare ignores ASCII letter case; binary compare (0) does not.
bool text_compare_arg(sqlite3_context* ctx, sqlite3_value* v, bool& ok) {
    ok = true;
    const auto n = whole_of(ctx, v);
    if (!n) {
        ok = false;
        return true;
    }
    if (*n != 0 && *n != 1 && *n != 2 && *n != -1) {
        fail(ctx, kInvalidCall);
        ok = false;
    }
    return *n != 0;
}

void fn_instr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    long long start = 1;
    int first = 0;
    if (argc >= 3) {
        const auto st = whole_of(ctx, argv[0]);
        if (!st) return;
        if (*st < 1) return fail(ctx, kInvalidCall);
        start = *st;
        first = 1;
    }
    bool nocase = true, ok = true;
    if (argc == 4) {
        nocase = text_compare_arg(ctx, argv[3], ok);
        if (!ok) return;
    }
    const std::string hay = text_of(argv[first]);
    const std::string needle = text_of(argv[first + 1]);
    if (hay.empty()) return sqlite3_result_int(ctx, 0);
    const std::size_t total = char_count(hay);
    if (static_cast<std::size_t>(start) > total) return sqlite3_result_int(ctx, 0);
    if (needle.empty()) return sqlite3_result_int64(ctx, start);
    const std::size_t from = byte_offset_of_char(hay, static_cast<std::size_t>(start - 1));
    const std::size_t at = nocase ? find_ascii_nocase(hay, needle, from) : hay.find(needle, from);
    if (at == std::string::npos) return sqlite3_result_int(ctx, 0);
    sqlite3_result_int64(ctx, static_cast<long long>(char_count(std::string_view(hay).substr(0, at)) + 1));
}

void fn_replace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (is_null(argv[0])) return sqlite3_result_null(ctx);
    NULL_IN_NULL_OUT
    const std::string s = text_of(argv[0]);
    const std::string find = text_of(argv[1]);
    const std::string with = text_of(argv[2]);
    long long start = 1, count = -1;
    bool nocase = true, ok = true;
    if (argc > 3) {
        const auto st = whole_of(ctx, argv[3]);
        if (!st) return;
        if (*st < 1) return fail(ctx, kInvalidCall);
        start = *st;
    }
    if (argc > 4) {
        const auto c = whole_of(ctx, argv[4]);
        if (!c) return;
        if (*c < -1) return fail(ctx, kInvalidCall);
        count = *c;
    }
    if (argc > 5) {
        nocase = text_compare_arg(ctx, argv[5], ok);
        if (!ok) return;
    }
    // As in Basic, a start beyond 1 drops the text before it.
    const std::string_view rest = std::string_view(s).substr(byte_offset_of_char(s, static_cast<std::size_t>(start - 1)));
    if (find.empty() || count == 0) return result_text(ctx, std::string(rest));
    std::string out;
    std::size_t pos = 0;
    long long done = 0;
    while (count < 0 || done < count) {
        const std::size_t at = nocase ? find_ascii_nocase(rest, find, pos) : rest.find(find, pos);
        if (at == std::string_view::npos) break;
        out.append(rest.substr(pos, at - pos));
        out += with;
        if (!fits(ctx, static_cast<double>(out.size()))) return;
        pos = at + find.size();
        ++done;
    }
    out.append(rest.substr(pos));
    result_text(ctx, out);
}

void fn_space(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    const auto n = whole_of(ctx, argv[0]);
    if (!n) return;
    if (*n < 0) return fail(ctx, kInvalidCall);
    if (!fits(ctx, static_cast<double>(*n))) return;
    result_text(ctx, std::string(static_cast<std::size_t>(*n), ' '));
}

void fn_string(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    const auto n = whole_of(ctx, argv[0]);
    if (!n) return;
    if (*n < 0) return fail(ctx, kInvalidCall);
    std::string unit;
    if (sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        const std::string_view t = raw_text(argv[1]);
        if (t.empty()) return fail(ctx, kInvalidCall);
        std::size_t p = 0;
        next_char(t, p);
        unit = std::string(t.substr(0, p));
    } else {
        const auto code = whole_of(ctx, argv[1]);
        if (!code) return;
        if (*code < 0) return fail(ctx, kInvalidCall);
        append_utf8(unit, static_cast<char32_t>(*code % 256));
    }
    if (!fits(ctx, static_cast<double>(unit.size()) * static_cast<double>(*n))) return;
    std::string out;
    out.reserve(unit.size() * static_cast<std::size_t>(*n));
    for (long long i = 0; i < *n; ++i) out += unit;
    result_text(ctx, out);
}

void fn_strcomp(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    bool nocase = true, ok = true;
    if (argc > 2) {
        nocase = text_compare_arg(ctx, argv[2], ok);
        if (!ok) return;
    }
    const std::string a = text_of(argv[0]), b = text_of(argv[1]);
    const std::size_t n = std::min(a.size(), b.size());
    int r = 0;
    for (std::size_t i = 0; i < n && r == 0; ++i) {
        unsigned char x = a[i], y = b[i];
        if (nocase) x = fold_ascii(x), y = fold_ascii(y);
        r = x < y ? -1 : x > y ? 1 : 0;
    }
    if (r == 0) r = a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    sqlite3_result_int(ctx, r);
}

void fn_asc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    const std::string s = text_of(argv[0]);
    if (s.empty()) return fail(ctx, kInvalidCall);
    std::size_t p = 0;
    sqlite3_result_int64(ctx, static_cast<long long>(next_char(s, p)));
}

void fn_chr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    const auto code = whole_of(ctx, argv[0]);
    if (!code) return;
    if (*code < 0 || *code > 0xFFFF || (*code >= 0xD800 && *code <= 0xDFFF)) return fail(ctx, kInvalidCall);
    std::string out;
    append_utf8(out, static_cast<char32_t>(*code));
    result_text(ctx, out);
}

// ---- conversions ------------------------------------------------------------------------------------------------

void fn_val(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER: case SQLITE_FLOAT:
        return sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
    default:
        return sqlite3_result_double(ctx, val_number(text_of(argv[0])));
    }
}

void fn_str(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    std::string text;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        const long long i = sqlite3_value_int64(argv[0]);
        text = (i >= 0 ? " " : "") + std::to_string(i);
    } else {
        const auto n = number_of(ctx, argv[0]);
        if (!n) return;
        text = (*n >= 0 ? " " : "") + number_text(*n);
    }
    result_text(ctx, text);
}

void fn_text(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (is_null(argv[0])) return sqlite3_result_null(ctx);
    result_text(ctx, text_of(argv[0], flag_arg(argc, argv, 1)));
}

void whole_conversion(sqlite3_context* ctx, sqlite3_value* v, double lo, double hi) {
    if (is_null(v)) return sqlite3_result_null(ctx);
    const auto n = number_of(ctx, v);
    if (!n) return;
    const double r = std::nearbyint(*n);
    if (!(r >= lo && r <= hi)) return fail(ctx, kOverflow);
    sqlite3_result_int64(ctx, static_cast<long long>(r));
}
void fn_clng(sqlite3_context* c, int, sqlite3_value** v) { whole_conversion(c, v[0], -2147483648.0, 2147483647.0); }
void fn_cint(sqlite3_context* c, int, sqlite3_value** v) { whole_conversion(c, v[0], -32768.0, 32767.0); }

void fn_cdbl(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    const auto n = number_of(ctx, argv[0]);
    if (n) sqlite3_result_double(ctx, *n);
}

double round_half_even(double v, int decimals) {
    const Decimal d = round_decimal(std::fabs(v), decimals, true);
    std::string text = d.int_digits;
    if (!d.frac_digits.empty()) text += "." + d.frac_digits;
    const double r = std::strtod(text.c_str(), nullptr);
    return v < 0 ? -r : r;
}

void fn_ccur(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    const auto n = number_of(ctx, argv[0]);
    if (!n) return;
    if (!(std::fabs(*n) < 922337203685477.5807)) return fail(ctx, kOverflow);
    sqlite3_result_double(ctx, round_half_even(*n, 4));
}

void fn_cbool(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const std::string_view t = raw_text(argv[0]);
        if (equal_ascii_nocase(t, "true")) return sqlite3_result_int(ctx, -1);
        if (equal_ascii_nocase(t, "false")) return sqlite3_result_int(ctx, 0);
    }
    const auto n = number_of(ctx, argv[0]);
    if (n) sqlite3_result_int(ctx, *n != 0 ? -1 : 0);
}

void fn_cdate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    std::optional<double> d;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER: case SQLITE_FLOAT:
        d = sqlite3_value_double(argv[0]);
        if (!serial_in_range(*d)) return fail(ctx, kOverflow);
        break;
    case SQLITE_TEXT:
        d = text_to_date(raw_text(argv[0]));
        break;
    default: break;
    }
    if (!d) return fail(ctx, kTypeMismatch);
    sqlite3_result_double(ctx, *d);
}

void fn_isnumeric(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    bool yes = false;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER: case SQLITE_FLOAT: yes = !flag_arg(argc, argv, 1); break;
    case SQLITE_TEXT: yes = text_to_number(raw_text(argv[0])).has_value(); break;
    default: break;
    }
    sqlite3_result_int(ctx, yes ? -1 : 0);
}

void fn_isdate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    bool yes = false;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER: case SQLITE_FLOAT: yes = flag_arg(argc, argv, 1); break;
    case SQLITE_TEXT: yes = text_to_date(raw_text(argv[0])).has_value(); break;
    default: break;
    }
    sqlite3_result_int(ctx, yes ? -1 : 0);
}

void fn_nz(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!is_null(argv[0])) return sqlite3_result_value(ctx, argv[0]);
    if (argc > 1) return sqlite3_result_value(ctx, argv[1]);
    sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}

void fn_hex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    const auto n = whole_of(ctx, argv[0]);
    if (!n) return;
    if (*n < -2147483648LL || *n > 2147483647LL) return fail(ctx, kOverflow);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(static_cast<std::int32_t>(*n)));
    result_text(ctx, buf);
}

// ---- numbers ----------------------------------------------------------------------------------------------------

enum class Unary { Abs, Int, Fix, Sgn };

void unary_number(sqlite3_context* ctx, sqlite3_value* v, Unary op) {
    if (is_null(v)) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
        const long long i = sqlite3_value_int64(v);
        switch (op) {
        case Unary::Abs:
            if (i == std::numeric_limits<long long>::min()) return fail(ctx, kOverflow);
            return sqlite3_result_int64(ctx, i < 0 ? -i : i);
        case Unary::Int: case Unary::Fix: return sqlite3_result_int64(ctx, i);
        case Unary::Sgn: return sqlite3_result_int(ctx, i < 0 ? -1 : i > 0 ? 1 : 0);
        }
    }
    const auto n = number_of(ctx, v);
    if (!n) return;
    switch (op) {
    case Unary::Abs: return sqlite3_result_double(ctx, std::fabs(*n));
    case Unary::Int: return sqlite3_result_double(ctx, std::floor(*n));
    case Unary::Fix: return sqlite3_result_double(ctx, std::trunc(*n));
    case Unary::Sgn: return sqlite3_result_int(ctx, *n < 0 ? -1 : *n > 0 ? 1 : 0);
    }
}
void fn_abs(sqlite3_context* c, int, sqlite3_value** v) { unary_number(c, v[0], Unary::Abs); }
void fn_int(sqlite3_context* c, int, sqlite3_value** v) { unary_number(c, v[0], Unary::Int); }
void fn_fix(sqlite3_context* c, int, sqlite3_value** v) { unary_number(c, v[0], Unary::Fix); }
void fn_sgn(sqlite3_context* c, int, sqlite3_value** v) { unary_number(c, v[0], Unary::Sgn); }

void fn_round(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    long long decimals = 0;
    if (argc > 1) {
        const auto d = whole_of(ctx, argv[1]);
        if (!d) return;
        if (*d < 0 || *d > 22) return fail(ctx, kInvalidCall);
        decimals = *d;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    const auto n = number_of(ctx, argv[0]);
    if (!n) return;
    if (!std::isfinite(*n)) return sqlite3_result_double(ctx, *n);
    sqlite3_result_double(ctx, round_half_even(*n, static_cast<int>(decimals)));
}

// ---- dates ------------------------------------------------------------------------------------------------------

void date_part(sqlite3_context* ctx, int argc, sqlite3_value** argv, char part) {
    NULL_IN_NULL_OUT
    const auto d = date_of(ctx, argv[0]);
    if (!d) return;
    const DayTime dt = split_serial(*d);
    int y, m, dd;
    civil_from_day(dt.day, y, m, dd);
    long long r = 0;
    switch (part) {
    case 'y': r = y; break;
    case 'm': r = m; break;
    case 'd': r = dd; break;
    case 'h': r = dt.seconds / 3600; break;
    case 'n': r = dt.seconds / 60 % 60; break;
    case 's': r = dt.seconds % 60; break;
    }
    sqlite3_result_int64(ctx, r);
}
void fn_year(sqlite3_context* c, int n, sqlite3_value** v) { date_part(c, n, v, 'y'); }
void fn_month(sqlite3_context* c, int n, sqlite3_value** v) { date_part(c, n, v, 'm'); }
void fn_day(sqlite3_context* c, int n, sqlite3_value** v) { date_part(c, n, v, 'd'); }
void fn_hour(sqlite3_context* c, int n, sqlite3_value** v) { date_part(c, n, v, 'h'); }
void fn_minute(sqlite3_context* c, int n, sqlite3_value** v) { date_part(c, n, v, 'n'); }
void fn_second(sqlite3_context* c, int n, sqlite3_value** v) { date_part(c, n, v, 's'); }

DayTime local_now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {day_number(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
            tm.tm_hour * 3600LL + tm.tm_min * 60LL + tm.tm_sec};
}

void fn_now(sqlite3_context* ctx, int, sqlite3_value**) {
    const DayTime now = local_now();
    sqlite3_result_double(ctx, join_serial(now.day, now.seconds));
}

void fn_date(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_double(ctx, static_cast<double>(local_now().day));
}

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second, Bad };

Interval interval_of(std::string_view s) {
    struct { const char* name; Interval iv; } const table[] = {
        {"yyyy", Interval::Year}, {"q", Interval::Quarter}, {"m", Interval::Month}, {"y", Interval::DayOfYear},
        {"d", Interval::Day},     {"w", Interval::Weekday}, {"ww", Interval::Week}, {"h", Interval::Hour},
        {"n", Interval::Minute},  {"s", Interval::Second},
    };
    for (const auto& e : table)
        if (equal_ascii_nocase(s, e.name)) return e.iv;
    return Interval::Bad;
}

double add_months(const DayTime& dt, long long months, bool& ok) {
    int y, m, d;
    civil_from_day(dt.day, y, m, d);
    const long long total = y * 12LL + (m - 1) + months;
    const long long ny = floor_div(total, 12);
    const int nm = static_cast<int>(total - ny * 12) + 1;
    if (ny < 100 || ny > 9999) {
        ok = false;
        return 0;
    }
    const int nd = std::min(d, days_in_month(static_cast<int>(ny), nm));
    return join_serial(day_number(static_cast<int>(ny), nm, nd), dt.seconds);
}

void fn_dateadd(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    const Interval iv = interval_of(text_of(argv[0]));
    if (iv == Interval::Bad) return fail(ctx, kInvalidCall);
    const auto n = whole_of(ctx, argv[1]);
    if (!n) return;
    const auto d = date_of(ctx, argv[2]);
    if (!d) return;
    if (std::llabs(*n) > 1000000000000LL) return fail(ctx, kInvalidCall);
    const DayTime dt = split_serial(*d);
    bool ok = true;
    double r = 0;
    const long long abs_seconds = dt.day * 86400 + dt.seconds;
    auto from_seconds = [](long long s) {
        const long long day = floor_div(s, 86400);
        return join_serial(day, s - day * 86400);
    };
    switch (iv) {
    case Interval::Year: r = add_months(dt, *n * 12, ok); break;
    case Interval::Quarter: r = add_months(dt, *n * 3, ok); break;
    case Interval::Month: r = add_months(dt, *n, ok); break;
    case Interval::DayOfYear: case Interval::Day: case Interval::Weekday:
        r = from_seconds(abs_seconds + *n * 86400);
        break;
    case Interval::Week: r = from_seconds(abs_seconds + *n * 7 * 86400); break;
    case Interval::Hour: r = from_seconds(abs_seconds + *n * 3600); break;
    case Interval::Minute: r = from_seconds(abs_seconds + *n * 60); break;
    case Interval::Second: r = from_seconds(abs_seconds + *n); break;
    case Interval::Bad: break;
    }
    if (!ok || !serial_in_range(r)) return fail(ctx, kInvalidCall);
    sqlite3_result_double(ctx, r);
}

void fn_datediff(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (is_null(argv[0]) || is_null(argv[1]) || is_null(argv[2])) return sqlite3_result_null(ctx);
    const Interval iv = interval_of(text_of(argv[0]));
    if (iv == Interval::Bad) return fail(ctx, kInvalidCall);
    const auto d1 = date_of(ctx, argv[1]);
    if (!d1) return;
    const auto d2 = date_of(ctx, argv[2]);
    if (!d2) return;
    long long first_day = 1;  // Sunday
    if (argc > 3 && !is_null(argv[3])) {
        const auto f = whole_of(ctx, argv[3]);
        if (!f) return;
        if (*f < 0 || *f > 7) return fail(ctx, kInvalidCall);
        if (*f != 0) first_day = *f;
    }
    const DayTime a = split_serial(*d1), b = split_serial(*d2);
    int y1, m1, dd1, y2, m2, dd2;
    civil_from_day(a.day, y1, m1, dd1);
    civil_from_day(b.day, y2, m2, dd2);
    const long long s1 = a.day * 86400 + a.seconds, s2 = b.day * 86400 + b.seconds;
    long long r = 0;
    switch (iv) {
    case Interval::Year: r = y2 - y1; break;
    case Interval::Quarter: r = (y2 * 4LL + (m2 - 1) / 3) - (y1 * 4LL + (m1 - 1) / 3); break;
    case Interval::Month: r = (y2 * 12LL + m2) - (y1 * 12LL + m1); break;
    case Interval::DayOfYear: case Interval::Day: r = b.day - a.day; break;
    case Interval::Weekday: r = (b.day - a.day) / 7; break;
    // Counts the first days of the week crossed; day 1 (1899-12-31) was a Sunday.
    case Interval::Week: r = floor_div(b.day - first_day, 7) - floor_div(a.day - first_day, 7); break;
    case Interval::Hour: r = floor_div(s2, 3600) - floor_div(s1, 3600); break;
    case Interval::Minute: r = floor_div(s2, 60) - floor_div(s1, 60); break;
    case Interval::Second: r = s2 - s1; break;
    case Interval::Bad: break;
    }
    sqlite3_result_int64(ctx, r);
}

void fn_dateserial(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    const auto y = whole_of(ctx, argv[0]);
    if (!y) return;
    const auto m = whole_of(ctx, argv[1]);
    if (!m) return;
    const auto d = whole_of(ctx, argv[2]);
    if (!d) return;
    long long year = *y;
    if (year >= 0 && year < 30) year += 2000;
    else if (year >= 30 && year < 100) year += 1900;
    if (std::llabs(year) > 100000 || std::llabs(*m) > 1200000 || std::llabs(*d) > 100000000)
        return fail(ctx, kInvalidCall);
    const long long total = year * 12 + (*m - 1);
    const long long ny = floor_div(total, 12);
    const int nm = static_cast<int>(total - ny * 12) + 1;
    if (ny < 90 || ny > 10010) return fail(ctx, kInvalidCall);
    const double r = static_cast<double>(day_number(static_cast<int>(ny), nm, 1) + (*d - 1));
    if (!serial_in_range(r)) return fail(ctx, kInvalidCall);
    sqlite3_result_double(ctx, r);
}

void fn_format(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    FormatArg arg;
    std::string text_storage;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: arg.kind = FormatArg::Integer, arg.i = sqlite3_value_int64(argv[0]); break;
    case SQLITE_FLOAT: arg.kind = FormatArg::Real, arg.d = sqlite3_value_double(argv[0]); break;
    default:
        text_storage = text_of(argv[0]);
        arg.kind = FormatArg::Text;
        arg.text = text_storage;
        break;
    }
    const std::string fmt = argc > 1 && !is_null(argv[1]) ? text_of(argv[1]) : std::string();
    const auto out = format_value(arg, fmt, flag_arg(argc, argv, 2));
    if (!out) return sqlite3_result_null(ctx);
    result_text(ctx, *out);
}

// ---- like -------------------------------------------------------------------------------------------------------

void fn_like(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    NULL_IN_NULL_OUT
    auto* cached = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 1));
    std::unique_ptr<LikePattern> fresh;
    if (!cached) {
        auto compiled = LikePattern::compile(raw_text(argv[1]));
        if (!compiled) return fail(ctx, kBadPattern);
        fresh = std::make_unique<LikePattern>(std::move(*compiled));
        cached = fresh.get();
    }
    bool hit;
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        hit = cached->matches(raw_text(argv[0]));
    } else {
        hit = cached->matches(text_of(argv[0]));
    }
    sqlite3_result_int(ctx, hit ? 1 : 0);
    // Handed over last: SQLite may free it at once when the pattern is not a constant.
    if (fresh) sqlite3_set_auxdata(ctx, 1, fresh.release(), [](void* p) { delete static_cast<LikePattern*>(p); });
}

// ---- First / Last -----------------------------------------------------------------------------------------------

struct PickState {
    sqlite3_value* value;
    bool seen;
};

void pick_step(sqlite3_context* ctx, sqlite3_value* v, bool last) {
    auto* st = static_cast<PickState*>(sqlite3_aggregate_context(ctx, sizeof(PickState)));
    if (!st) return sqlite3_result_error_nomem(ctx);
    if (st->seen && !last) return;
    sqlite3_value* copy = sqlite3_value_dup(v);
    if (!copy) return sqlite3_result_error_nomem(ctx);
    sqlite3_value_free(st->value);
    st->value = copy;
    st->seen = true;
}
void first_step(sqlite3_context* c, int, sqlite3_value** v) { pick_step(c, v[0], false); }
void last_step(sqlite3_context* c, int, sqlite3_value** v) { pick_step(c, v[0], true); }

void pick_final(sqlite3_context* ctx) {
    auto* st = static_cast<PickState*>(sqlite3_aggregate_context(ctx, 0));
    if (!st || !st->value) return sqlite3_result_null(ctx);
    sqlite3_result_value(ctx, st->value);
    sqlite3_value_free(st->value);
    st->value = nullptr;
}

// ---- the table --------------------------------------------------------------------------------------------------

using ScalarFn = void (*)(sqlite3_context*, int, sqlite3_value**);

struct Entry {
    const char* name;
    ScalarFn fn;
    int min_args, max_args;
    bool deterministic = true;
};

const Entry kScalars[] = {
    {"jet_len", fn_len, 1, 1},          {"jet_left", fn_left, 2, 2},       {"jet_right", fn_right, 2, 2},
    {"jet_mid", fn_mid, 2, 3},          {"jet_trim", fn_trim, 1, 1},       {"jet_ltrim", fn_ltrim, 1, 1},
    {"jet_rtrim", fn_rtrim, 1, 1},      {"jet_ucase", fn_ucase, 1, 1},     {"jet_lcase", fn_lcase, 1, 1},
    {"jet_instr", fn_instr, 2, 4},      {"jet_replace", fn_replace, 3, 6}, {"jet_val", fn_val, 1, 1},
    {"jet_str", fn_str, 1, 1},          {"jet_cstr", fn_text, 1, 2},       {"jet_text", fn_text, 1, 2},
    {"jet_clng", fn_clng, 1, 1},        {"jet_cint", fn_cint, 1, 1},       {"jet_cdbl", fn_cdbl, 1, 1},
    {"jet_cdate", fn_cdate, 1, 1},      {"jet_ccur", fn_ccur, 1, 1},       {"jet_cbool", fn_cbool, 1, 1},
    {"jet_year", fn_year, 1, 1},        {"jet_month", fn_month, 1, 1},     {"jet_day", fn_day, 1, 1},
    {"jet_hour", fn_hour, 1, 1},        {"jet_minute", fn_minute, 1, 1},   {"jet_second", fn_second, 1, 1},
    {"jet_now", fn_now, 0, 0, false},   {"jet_date", fn_date, 0, 0, false},
    {"jet_dateadd", fn_dateadd, 3, 3},  {"jet_datediff", fn_datediff, 3, 5},
    {"jet_dateserial", fn_dateserial, 3, 3},
    {"jet_format", fn_format, 1, 3},    {"jet_abs", fn_abs, 1, 1},         {"jet_int", fn_int, 1, 1},
    {"jet_fix", fn_fix, 1, 1},          {"jet_round", fn_round, 1, 2},     {"jet_sgn", fn_sgn, 1, 1},
    {"jet_space", fn_space, 1, 1},      {"jet_string", fn_string, 2, 2},   {"jet_strcomp", fn_strcomp, 2, 3},
    {"jet_asc", fn_asc, 1, 1},          {"jet_chr", fn_chr, 1, 1},         {"jet_hex", fn_hex, 1, 1},
    {"jet_nz", fn_nz, 1, 2},            {"jet_isnumeric", fn_isnumeric, 1, 2},
    {"jet_isdate", fn_isdate, 1, 2},    {"jet_like", fn_like, 2, 2},
};

}  // namespace

void register_jet_functions(sqlite3* db) {
    for (const Entry& e : kScalars) {
        int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
        if (e.deterministic) flags |= SQLITE_DETERMINISTIC;
        for (int n = e.min_args; n <= e.max_args; ++n)
            sqlite3_create_function_v2(db, e.name, n, flags, nullptr, e.fn, nullptr, nullptr, nullptr);
    }
    const int agg_flags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "jet_first", 1, agg_flags, nullptr, nullptr, first_step, pick_final, nullptr);
    sqlite3_create_function_v2(db, "jet_last", 1, agg_flags, nullptr, nullptr, last_step, pick_final, nullptr);
}

}  // namespace tarnelo::engine::functions
