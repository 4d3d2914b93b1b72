// Jet's conversion and formatting functions. The C… conversions, Val and the Format… family refuse a Null (an
// invalid use of Null), as the Basic runtime does; CVar, CVDate, Str and Format pass it through.
#include <cmath>
#include <cstdio>

#include "engine/functions/sqlite_args.h"

namespace tarnelo::engine::functions::detail {

namespace {

void fn_val(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Only Null is refused here. Integers and reals come back as their double value, while texts
    // and blobs go through text_of and val_number.
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return fail(ctx, kInvalidUseOfNull);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
    default: return sqlite3_result_double(ctx, val_number(text_of(argv[0])));
    }
}

void fn_str(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    JET_NULL_IN_NULL_OUT
    std::string text;
    // Integers use to_string so that all 64-bit digits stay exact, and other numbers use
    // number_text. A non-negative number gets a leading space where the sign would go, so 5 gives
    // " 5" and -5 gives "-5".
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

// The text of a value (Jet's &): Null stays Null.
void fn_text(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (is_null(argv[0])) return sqlite3_result_null(ctx);
    // The optional second argument is read as a flag and handed on to text_of unchanged.
    result_text(ctx, text_of(argv[0], flag_arg(argc, argv, 1)));
}

void fn_cstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // string_of reports its own failure on the context, so a result is set only when it yields
    // text.
    const auto s = string_of(ctx, argv[0], flag_arg(argc, argv, 1));
    if (s) result_text(ctx, *s);
}

void whole_conversion(sqlite3_context* ctx, sqlite3_value* v, double lo, double hi) {
    const auto n = number_of(ctx, v);
    if (!n) return;
    // nearbyint follows the current rounding mode, which by default rounds ties to even: 2.5 gives
    // 2 and 3.5 gives 4.
    const double r = std::nearbyint(*n);
    // The comparison is written negated so that NaN also fails and reports Overflow.
    if (!(r >= lo && r <= hi)) return fail(ctx, kOverflow);
    sqlite3_result_int64(ctx, static_cast<long long>(r));
}
// Long takes the full signed 32-bit range, Integer takes the 16-bit range, and Byte takes 0 ..
// 255.
void fn_clng(sqlite3_context* c, int, sqlite3_value** v) { whole_conversion(c, v[0], -2147483648.0, 2147483647.0); }
void fn_cint(sqlite3_context* c, int, sqlite3_value** v) { whole_conversion(c, v[0], -32768.0, 32767.0); }
void fn_cbyte(sqlite3_context* c, int, sqlite3_value** v) { whole_conversion(c, v[0], 0.0, 255.0); }

void fn_cdbl(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto n = number_of(ctx, argv[0]);
    if (n) sqlite3_result_double(ctx, *n);
}

void fn_csng(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto n = number_of(ctx, argv[0]);
    if (!n) return;
    // The largest finite float. A larger magnitude reports Overflow instead of becoming infinity.
    if (std::fabs(*n) > 3.402823466e38) return fail(ctx, kOverflow);
    // The value is narrowed to single precision and widened back. CSng(0.1) therefore returns
    // 0.100000001490116…, not 0.1.
    sqlite3_result_double(ctx, static_cast<double>(static_cast<float>(*n)));
}

void fn_cdec(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto n = number_of(ctx, argv[0]);
    if (!n) return;
    // The bound is the Decimal type's largest magnitude, and NaN fails the negated test as well. A
    // value in range is returned unchanged as a double.
    if (!(std::fabs(*n) < 7.9228162514264337593543950335e28)) return fail(ctx, kOverflow);
    sqlite3_result_double(ctx, *n);
}

void fn_ccur(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto n = number_of(ctx, argv[0]);
    if (!n) return;
    // Currency's range. A value in range is then rounded to four decimals, with ties going to the
    // even digit.
    if (!(std::fabs(*n) < 922337203685477.5807)) return fail(ctx, kOverflow);
    sqlite3_result_double(ctx, round_half_even(*n, 4));
}

void fn_cbool(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The texts "true" and "false", in any ASCII case, are matched before any number is tried.
    // They give -1 and 0, the Yes/No encoding.
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const std::string_view t = raw_text(argv[0]);
        if (equal_ascii_nocase(t, "true")) return sqlite3_result_int(ctx, -1);
        if (equal_ascii_nocase(t, "false")) return sqlite3_result_int(ctx, 0);
    }
    // Any other value goes through number_of, which reports its own failure. Every non-zero number
    // becomes -1.
    const auto n = number_of(ctx, argv[0]);
    if (n) sqlite3_result_int(ctx, *n != 0 ? -1 : 0);
}

// CDate refuses a Null; CVDate passes it through.
void date_conversion(sqlite3_context* ctx, sqlite3_value* v, bool null_passes) {
    std::optional<double> d;
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        if (null_passes) return sqlite3_result_null(ctx);
        return fail(ctx, kInvalidUseOfNull);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        // Numbers are already serials, so they are only checked against the date range.
        d = sqlite3_value_double(v);
        if (!serial_in_range(*d)) return fail(ctx, kOverflow);
        break;
    // A text that does not parse as a date leaves d empty. Such a text, and any blob from the
    // default case, ends in a type mismatch.
    case SQLITE_TEXT: d = text_to_date(raw_text(v)); break;
    default: break;
    }
    if (!d) return fail(ctx, kTypeMismatch);
    sqlite3_result_double(ctx, *d);
}
void fn_cdate(sqlite3_context* c, int, sqlite3_value** v) { date_conversion(c, v[0], false); }
void fn_cvdate(sqlite3_context* c, int, sqlite3_value** v) { date_conversion(c, v[0], true); }

// Returns the argument untouched, including a Null.
void fn_cvar(sqlite3_context* ctx, int, sqlite3_value** argv) { sqlite3_result_value(ctx, argv[0]); }

void fn_format(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    FormatArg arg;
    std::string text_storage;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    // The comma operator sets both the kind and the matching field in one statement.
    case SQLITE_INTEGER: arg.kind = FormatArg::Integer, arg.i = sqlite3_value_int64(argv[0]); break;
    case SQLITE_FLOAT: arg.kind = FormatArg::Real, arg.d = sqlite3_value_double(argv[0]); break;
    default:
        // text_storage is a local that lives until format_value has returned, and arg.text is set
        // from it.
        text_storage = text_of(argv[0]);
        arg.kind = FormatArg::Text;
        arg.text = text_storage;
        break;
    }
    // A format that is absent or Null becomes an empty format string.
    const std::string fmt = argc > 1 && !is_null(argv[1]) ? text_of(argv[1]) : std::string();
    const auto out = format_value(arg, fmt, flag_arg(argc, argv, 2));
    // When format_value yields no text, the result is Null rather than an error.
    if (!out) return sqlite3_result_null(ctx);
    result_text(ctx, *out);
}

// A tristate argument of the Format… functions: -1 true, 0 false, -2 the system's choice.
std::optional<bool> tristate_arg(sqlite3_context* ctx, int argc, sqlite3_value** argv, int index, bool system) {
    // A missing argument takes the system's choice. whole_in limits the value to -2 .. 1 and
    // reports any other value. Among those, -1 and 1 mean true, 0 means false and -2 means the
    // system's choice.
    if (index >= argc) return system;
    const auto t = whole_in(ctx, argv[index], -2, 1);
    if (!t) return std::nullopt;
    return *t == -2 ? system : *t != 0;
}

// FormatNumber, FormatCurrency and FormatPercent: (value [, decimals [, leading zero [, parentheses [, groups]]]]),
// with a Chinese system's choices: two decimals, a leading zero, a minus sign, groups of three.
enum class NumberStyle { Number, Currency, Percent };

void format_number_style(sqlite3_context* ctx, int argc, sqlite3_value** argv, NumberStyle style) {
    const auto value = number_of(ctx, argv[0]);
    if (!value) return;
    long long decimals = 2;
    if (argc > 1) {
        const auto d = whole_in(ctx, argv[1], -1, 255);
        if (!d) return;
        // -1 means the system's number of decimals, so decimals stays at 2.
        if (*d >= 0) decimals = *d;
    }
    const auto leading = tristate_arg(ctx, argc, argv, 2, true);
    if (!leading) return;
    const auto parens = tristate_arg(ctx, argc, argv, 3, false);
    if (!parens) return;
    const auto groups = tristate_arg(ctx, argc, argv, 4, true);
    if (!groups) return;
    double v = *value;
    if (style == NumberStyle::Percent) v *= 100;
    // Only the magnitude is rounded. The sign is decided after rounding and is added by hand
    // below.
    const Decimal d = round_decimal(std::fabs(v), static_cast<int>(decimals), false);
    std::string digits = d.int_digits;
    if (*groups) {
        std::string grouped;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            // A comma goes before each digit that starts a group of three counting from the right,
            // so "1234567" becomes "1,234,567".
            if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
            grouped += digits[i];
        }
        digits = grouped;
    }
    // Without a leading zero, 0.5 with two decimals shows as ".50". A whole zero with no decimals
    // still shows "0".
    if (digits == "0" && !*leading && !d.frac_digits.empty()) digits.clear();
    std::string num = digits;
    if (!d.frac_digits.empty()) num += "." + d.frac_digits;
    if (style == NumberStyle::Percent) num += "%";
    // The value counts as negative only if some rounded digit is non-zero. So -0.001 with two
    // decimals shows "0.00", not "-0.00".
    const bool negative = v < 0 && (d.int_digits != "0" || d.frac_digits.find_first_not_of('0') != std::string::npos);
    const std::string sign = negative && !*parens ? "-" : "";
    // For currency the minus sign follows the yuan sign, as in "¥-1.00". Parentheses enclose the
    // whole text, as in "(¥1.00)".
    std::string body = style == NumberStyle::Currency ? "¥" + sign + num : sign + num;
    if (negative && *parens) body = "(" + body + ")";
    result_text(ctx, body);
}
void fn_formatnumber(sqlite3_context* c, int n, sqlite3_value** v) {
    format_number_style(c, n, v, NumberStyle::Number);
}
void fn_formatcurrency(sqlite3_context* c, int n, sqlite3_value** v) {
    format_number_style(c, n, v, NumberStyle::Currency);
}
void fn_formatpercent(sqlite3_context* c, int n, sqlite3_value** v) {
    format_number_style(c, n, v, NumberStyle::Percent);
}

// FormatDateTime(date [, named format]): 0 general, 1 long date, 2 short date, 3 long time, 4 short time.
void fn_formatdatetime(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto d = date_of(ctx, argv[0]);
    if (!d) return;
    long long named = 0;
    if (argc > 1) {
        const auto n = whole_in(ctx, argv[1], 0, 4);
        if (!n) return;
        named = *n;
    }
    // Slot 0 is never used, because named format 0 goes to date_text. Slots 1 .. 4 line up with
    // the values that whole_in allows.
    static const char* const kFormats[] = {nullptr, "yyyy年m月d日", "yyyy/m/d", "h:mm:ss", "hh:mm"};
    result_text(ctx, named == 0 ? date_text(*d) : format_date(*d, kFormats[named]));
}

const Entry kConversionEntries[] = {
    {"jet_val", fn_val, 1, 1},
    {"jet_str", fn_str, 1, 1},
    {"jet_text", fn_text, 1, 2},
    {"jet_cstr", fn_cstr, 1, 2},
    {"jet_clng", fn_clng, 1, 1},
    {"jet_cint", fn_cint, 1, 1},
    {"jet_cbyte", fn_cbyte, 1, 1},
    {"jet_cdbl", fn_cdbl, 1, 1},
    {"jet_csng", fn_csng, 1, 1},
    {"jet_cdec", fn_cdec, 1, 1},
    {"jet_ccur", fn_ccur, 1, 1},
    {"jet_cbool", fn_cbool, 1, 1},
    {"jet_cdate", fn_cdate, 1, 1},
    {"jet_cvdate", fn_cvdate, 1, 1},
    {"jet_cvar", fn_cvar, 1, 1},
    {"jet_format", fn_format, 1, 3},
    {"jet_formatnumber", fn_formatnumber, 1, 5},
    {"jet_formatcurrency", fn_formatcurrency, 1, 5},
    {"jet_formatpercent", fn_formatpercent, 1, 5},
    {"jet_formatdatetime", fn_formatdatetime, 1, 2},
};

}  // namespace

void register_conversion_functions(sqlite3* db) { register_entries(db, kConversionEntries); }

}  // namespace tarnelo::engine::functions::detail
