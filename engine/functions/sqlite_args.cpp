/*
 * Reads SQLite argument values by their storage class and converts them as sqlite_args.h
 * describes. On failure each reader sets the error result through fail and returns nothing, so its
 * caller only has to return. number_of is the base: whole_of rounds its result, and whole_in and
 * text_compare_of range-check whole_of's. date_of tries a date parse before the numeric one and
 * then checks the serial's range. text_of turns any value into text for functions that pass Null
 * through, while string_of refuses Null first.
 */
#include "engine/functions/sqlite_args.h"

#include <cmath>

namespace tarnelo::engine::functions::detail {

bool any_null(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (is_null(argv[i])) return true;
    return false;
}

std::string_view raw_text(sqlite3_value* v) {
    // sqlite3_value_text is called before sqlite3_value_bytes so that the byte count is that of
    // the converted UTF-8 text. A null pointer becomes an empty view.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, sqlite3_value_bytes(v)) : std::string_view();
}

bool flag_arg(int argc, sqlite3_value** argv, int index) {
    // A missing or Null argument is false, and any nonzero number is true. Text goes through
    // sqlite3_value_double's own conversion.
    return index < argc && !is_null(argv[index]) && sqlite3_value_double(argv[index]) != 0;
}

// Numbers are written as a date when is_date is set and as number text otherwise. Blob bytes are
// copied unchanged. A Null falls to the default case and gives an empty string.
std::string text_of(sqlite3_value* v, bool is_date) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        if (is_date) return date_text(static_cast<double>(sqlite3_value_int64(v)));
        return std::to_string(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return is_date ? date_text(sqlite3_value_double(v)) : number_text(sqlite3_value_double(v));
    case SQLITE_TEXT: return std::string(raw_text(v));
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
        return p ? std::string(p, sqlite3_value_bytes(v)) : std::string();
    }
    default: return {};
    }
}

void result_text(sqlite3_context* ctx, const std::string& s) {
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// The byte count is taken as a double so that callers can pass products such as a unit size times
// a repeat count without integer overflow. The limit is read with -1, which queries it without
// changing it.
bool fits(sqlite3_context* ctx, double bytes) {
    const int limit = sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1);
    if (bytes <= limit) return true;
    fail(ctx, kOutOfStringSpace);
    // The result carries both the out-of-string-space message and the SQLITE_TOOBIG code.
    sqlite3_result_error_code(ctx, SQLITE_TOOBIG);
    return false;
}

std::optional<double> number_of(sqlite3_context* ctx, sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return static_cast<double>(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_TEXT:
        if (auto n = text_to_number(raw_text(v))) return n;
        break;
    case SQLITE_NULL: fail(ctx, kInvalidUseOfNull); return std::nullopt;
    default: break;
    }
    // Reached for blobs and for text that text_to_number rejects.
    fail(ctx, kTypeMismatch);
    return std::nullopt;
}

std::optional<long long> whole_of(sqlite3_context* ctx, sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_INTEGER) return sqlite3_value_int64(v);
    const auto n = number_of(ctx, v);
    if (!n) return std::nullopt;
    // nearbyint follows the current rounding mode, which by default is to nearest even, so 2.5
    // gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(*n);
    // The bound is 2^53. Written as a negated <=, the test also rejects NaN, since every
    // comparison with NaN is false; infinities fail it as well.
    if (!(std::fabs(r) <= 9007199254740992.0)) {
        fail(ctx, kOverflow);
        return std::nullopt;
    }
    return static_cast<long long>(r);
}

std::optional<long long> whole_in(sqlite3_context* ctx, sqlite3_value* v, long long lo, long long hi) {
    const auto n = whole_of(ctx, v);
    // A failure from whole_of passes through with its error already set. Only a value that was
    // read but lies outside lo..hi becomes an invalid call.
    if (n && (*n < lo || *n > hi)) {
        fail(ctx, kInvalidCall);
        return std::nullopt;
    }
    return n;
}

std::optional<double> date_of(sqlite3_context* ctx, sqlite3_value* v) {
    std::optional<double> d;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: d = static_cast<double>(sqlite3_value_int64(v)); break;
    case SQLITE_FLOAT: d = sqlite3_value_double(v); break;
    case SQLITE_TEXT:
        d = text_to_date(raw_text(v));
        // Text is first tried as a date and only then as a number. Whichever parse succeeds, the
        // serial must still pass serial_in_range.
        if (!d) d = text_to_number(raw_text(v));
        break;
    case SQLITE_NULL: fail(ctx, kInvalidUseOfNull); return std::nullopt;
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

std::optional<std::string> string_of(sqlite3_context* ctx, sqlite3_value* v, bool is_date) {
    if (is_null(v)) {
        fail(ctx, kInvalidUseOfNull);
        return std::nullopt;
    }
    return text_of(v, is_date);
}

std::optional<bool> text_compare_of(sqlite3_context* ctx, sqlite3_value* v) {
    const auto n = whole_of(ctx, v);
    if (!n) return std::nullopt;
    // Only -1, 0, 1 and 2 are accepted, and every one of them except 0 means a case-blind compare:
    // 1 gives true and 0 gives false.
    if (*n != 0 && *n != 1 && *n != 2 && *n != -1) {
        fail(ctx, kInvalidCall);
        return std::nullopt;
    }
    return *n != 0;
}

// Integer division in C++ truncates toward zero. When a remainder exists and the signs differ, the
// quotient is lowered by one: -7 / 2 gives -3 with remainder -1, so the result is -4. b must not
// be 0.
long long floor_div(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace tarnelo::engine::functions::detail
