// Jet's math functions. Abs, Int, Fix, Sgn, Round, Hex and Oct pass a Null through; the functions the Basic
// runtime declares over Double (Sqr, Exp, Log and the trigonometry) refuse it.
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/functions/sqlite_args.h"

namespace tarnelo::engine::functions::detail {

// Rounds the magnitude as decimal digits with round_decimal, joins the whole and fractional digits
// into text such as "2.35" and reads that back with strtod, so the result is the double nearest
// the rounded decimal rather than one carrying binary error from arithmetic. The sign is put back
// only at the end, so -2.5 and 2.5 round alike.
double round_half_even(double v, int decimals) {
    const Decimal d = round_decimal(std::fabs(v), decimals, true);
    std::string text = d.int_digits;
    if (!d.frac_digits.empty()) text += "." + d.frac_digits;
    const double r = std::strtod(text.c_str(), nullptr);
    return v < 0 ? -r : r;
}

namespace {

enum class Unary { Abs, Int, Fix, Sgn };

// Integer inputs stay integers. Only the other types go through number_of, which turns numeric
// text into a Double and reports a type mismatch for a blob or for text that is not a number.
void unary_number(sqlite3_context* ctx, sqlite3_value* v, Unary op) {
    if (is_null(v)) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
        const long long i = sqlite3_value_int64(v);
        switch (op) {
        case Unary::Abs:
            // The smallest long long has no positive counterpart, so its absolute value is
            // reported as an overflow instead of wrapping.
            if (i == std::numeric_limits<long long>::min()) return fail(ctx, kOverflow);
            return sqlite3_result_int64(ctx, i < 0 ? -i : i);
        case Unary::Int:
        case Unary::Fix: return sqlite3_result_int64(ctx, i);
        case Unary::Sgn: return sqlite3_result_int(ctx, i < 0 ? -1 : i > 0 ? 1 : 0);
        }
    }
    const auto n = number_of(ctx, v);
    if (!n) return;
    switch (op) {
    case Unary::Abs: return sqlite3_result_double(ctx, std::fabs(*n));
    // Int floors and Fix truncates, so they differ only for negatives: -2.5 gives -3 from Int and
    // -2 from Fix.
    case Unary::Int: return sqlite3_result_double(ctx, std::floor(*n));
    case Unary::Fix: return sqlite3_result_double(ctx, std::trunc(*n));
    case Unary::Sgn: return sqlite3_result_int(ctx, *n < 0 ? -1 : *n > 0 ? 1 : 0);
    }
}
void fn_abs(sqlite3_context* c, int, sqlite3_value** v) { unary_number(c, v[0], Unary::Abs); }
void fn_int(sqlite3_context* c, int, sqlite3_value** v) { unary_number(c, v[0], Unary::Int); }
void fn_fix(sqlite3_context* c, int, sqlite3_value** v) { unary_number(c, v[0], Unary::Fix); }
void fn_sgn(sqlite3_context* c, int, sqlite3_value** v) { unary_number(c, v[0], Unary::Sgn); }

// Round(number [, decimals]): banker's rounding on the value's 15 significant digits.
void fn_round(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // The decimals argument is read before the number. A Null decimals is therefore an invalid use
    // of Null even when the number is Null, and a value outside 0..22 is an invalid call.
    long long decimals = 0;
    if (argc > 1) {
        const auto d = whole_of(ctx, argv[1]);
        if (!d) return;
        if (*d < 0 || *d > 22) return fail(ctx, kInvalidCall);
        decimals = *d;
    }
    if (is_null(argv[0])) return sqlite3_result_null(ctx);
    // An integer has no fractional digits, so it comes back unchanged whatever the decimals.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    const auto n = number_of(ctx, argv[0]);
    if (!n) return;
    // Infinities and NaN have no decimal digits to round and are returned as given.
    if (!std::isfinite(*n)) return sqlite3_result_double(ctx, *n);
    sqlite3_result_double(ctx, round_half_even(*n, static_cast<int>(decimals)));
}

enum class Math { Sqr, Exp, Log, Sin, Cos, Tan, Atn };

// There is no Null check here. A Null reaches number_of, which reports an invalid use of Null, so
// these functions refuse Null instead of passing it through.
void math(sqlite3_context* ctx, sqlite3_value* v, Math op) {
    const auto n = number_of(ctx, v);
    if (!n) return;
    double r = 0;
    switch (op) {
    case Math::Sqr:
        if (*n < 0) return fail(ctx, kInvalidCall);
        r = std::sqrt(*n);
        break;
    case Math::Log:
        if (*n <= 0) return fail(ctx, kInvalidCall);
        r = std::log(*n);
        break;
    case Math::Exp: r = std::exp(*n); break;
    case Math::Sin: r = std::sin(*n); break;
    case Math::Cos: r = std::cos(*n); break;
    case Math::Tan: r = std::tan(*n); break;
    case Math::Atn: r = std::atan(*n); break;
    }
    // A result that is not finite, such as Exp(1000), is reported as an overflow instead of being
    // returned.
    if (!std::isfinite(r)) return fail(ctx, kOverflow);
    sqlite3_result_double(ctx, r);
}
void fn_sqr(sqlite3_context* c, int, sqlite3_value** v) { math(c, v[0], Math::Sqr); }
void fn_exp(sqlite3_context* c, int, sqlite3_value** v) { math(c, v[0], Math::Exp); }
void fn_log(sqlite3_context* c, int, sqlite3_value** v) { math(c, v[0], Math::Log); }
void fn_sin(sqlite3_context* c, int, sqlite3_value** v) { math(c, v[0], Math::Sin); }
void fn_cos(sqlite3_context* c, int, sqlite3_value** v) { math(c, v[0], Math::Cos); }
void fn_tan(sqlite3_context* c, int, sqlite3_value** v) { math(c, v[0], Math::Tan); }
void fn_atn(sqlite3_context* c, int, sqlite3_value** v) { math(c, v[0], Math::Atn); }

// Hex / Oct of the value rounded to a Long (negative values in two's complement).
void radix_text(sqlite3_context* ctx, sqlite3_value* v, bool hex) {
    // whole_of rounds with nearbyint, so 2.5 gives 2 in the default rounding mode. The value must
    // then fit a 32-bit Long.
    if (is_null(v)) return sqlite3_result_null(ctx);
    const auto n = whole_of(ctx, v);
    if (!n) return;
    if (*n < -2147483648LL || *n > 2147483647LL) return fail(ctx, kOverflow);
    char buf[16];
    // Casting through int32 to unsigned gives the two's-complement bits, so -1 prints as FFFFFFFF
    // in hex and 37777777777 in octal. Eleven octal digits at most fit in the 16-byte buffer.
    std::snprintf(buf, sizeof buf, hex ? "%X" : "%o", static_cast<unsigned>(static_cast<std::int32_t>(*n)));
    result_text(ctx, buf);
}
void fn_hex(sqlite3_context* c, int, sqlite3_value** v) { radix_text(c, v[0], true); }
void fn_oct(sqlite3_context* c, int, sqlite3_value** v) { radix_text(c, v[0], false); }

// Rnd([n]): the Basic runtime's 24-bit generator; n < 0 reseeds from n, 0 repeats the last number.
struct RndState {
    std::uint32_t seed = 0x50000;
};
// thread_local gives each thread its own sequence without locking.
thread_local RndState rnd_state;

// With no argument n is 1, so the call advances the generator. For n < 0 the state is reseeded and
// then advanced once, because n is also nonzero. For n == 0 both steps are skipped, so the last
// number is returned again.
void fn_rnd(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    double n = 1;
    if (argc > 0) {
        const auto v = number_of(ctx, argv[0]);
        if (!v) return;
        n = *v;
    }
    std::uint32_t& x = rnd_state.seed;
    if (n < 0) {
        const float f = static_cast<float>(n);
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        // The reseed takes the bits of n as a float, adds the float's top byte to them and keeps
        // the low 24 bits.
        x = (bits + (bits >> 24)) & 0xFFFFFF;
    }
    // A linear congruential step kept to 24 bits. The multiply may wrap in 32 bits, but the low 24
    // bits of the result do not depend on that wrap, so the mask gives the exact value modulo
    // 2^24.
    if (n != 0) x = (x * 1140671485u + 12820163u) & 0xFFFFFF;
    // Dividing by 2^24 gives a value in [0, 1). Passing it through float returns it at single
    // precision.
    sqlite3_result_double(ctx, static_cast<double>(static_cast<float>(x / 16777216.0)));
}

// Each entry is registered once for every argument count from min_args to max_args. jet_rnd is
// marked non-deterministic because it reads and changes the per-thread state.
const Entry kNumberEntries[] = {
    {"jet_abs", fn_abs, 1, 1}, {"jet_int", fn_int, 1, 1},     {"jet_fix", fn_fix, 1, 1},
    {"jet_sgn", fn_sgn, 1, 1}, {"jet_round", fn_round, 1, 2}, {"jet_sqr", fn_sqr, 1, 1},
    {"jet_exp", fn_exp, 1, 1}, {"jet_log", fn_log, 1, 1},     {"jet_sin", fn_sin, 1, 1},
    {"jet_cos", fn_cos, 1, 1}, {"jet_tan", fn_tan, 1, 1},     {"jet_atn", fn_atn, 1, 1},
    {"jet_hex", fn_hex, 1, 1}, {"jet_oct", fn_oct, 1, 1},     {"jet_rnd", fn_rnd, 0, 1, false},
};

}  // namespace

void register_number_functions(sqlite3* db) { register_entries(db, kNumberEntries); }

}  // namespace tarnelo::engine::functions::detail
