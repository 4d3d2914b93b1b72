// The financial functions of Jet's expression service (those without an array argument), and RGB / QBColor.
// Every argument is a number the Basic runtime declares as Double: a Null is an invalid use of Null.
#include <cmath>

#include "engine/functions/sqlite_args.h"

namespace tarnelo::engine::functions::detail {

namespace {

// The arguments as numbers, the optional ones (from `required` on) defaulting to 0.
template <int N>
bool numbers(sqlite3_context* ctx, int argc, sqlite3_value** argv, double (&out)[N]) {
    for (int i = 0; i < N; ++i) {
        out[i] = 0;
        if (i >= argc) continue;
        const auto v = number_of(ctx, argv[i]);
        if (!v) return false;
        out[i] = *v;
    }
    return true;
}

void result_number(sqlite3_context* ctx, double v) {
    if (!std::isfinite(v)) return fail(ctx, kInvalidCall);
    sqlite3_result_double(ctx, v);
}

// The annuity identity: pv (1 + r)^n + pmt (1 + r t) ((1 + r)^n - 1) / r + fv = 0.
double future_value(double rate, double nper, double pmt, double pv, double type) {
    if (rate == 0) return -(pv + pmt * nper);
    const double g = std::pow(1 + rate, nper);
    return -(pv * g + pmt * (1 + rate * type) * (g - 1) / rate);
}

double payment(double rate, double nper, double pv, double fv, double type) {
    if (rate == 0) return -(pv + fv) / nper;
    const double g = std::pow(1 + rate, nper);
    return -(fv + pv * g) * rate / ((1 + rate * type) * (g - 1));
}

double interest_payment(double rate, double per, double nper, double pv, double fv, double type) {
    const double pmt = payment(rate, nper, pv, fv, type);
    if (type != 0 && per == 1) return 0;
    double ipmt = future_value(rate, per - 1, pmt, pv, type) * rate;
    if (type != 0) ipmt /= 1 + rate;
    return ipmt;
}

void fn_fv(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    double a[5];
    if (!numbers(ctx, argc, argv, a)) return;
    result_number(ctx, future_value(a[0], a[1], a[2], a[3], a[4]));
}

void fn_pv(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    double a[5];  // rate, nper, pmt, fv, type
    if (!numbers(ctx, argc, argv, a)) return;
    const double rate = a[0], nper = a[1], pmt = a[2], fv = a[3], type = a[4];
    if (rate == 0) return result_number(ctx, -(fv + pmt * nper));
    const double g = std::pow(1 + rate, nper);
    result_number(ctx, -(fv + pmt * (1 + rate * type) * (g - 1) / rate) / g);
}

void fn_pmt(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    double a[5];  // rate, nper, pv, fv, type
    if (!numbers(ctx, argc, argv, a)) return;
    if (a[1] == 0) return fail(ctx, kInvalidCall);
    result_number(ctx, payment(a[0], a[1], a[2], a[3], a[4]));
}

// IPmt / PPmt(rate, per, nper, pv [, fv [, type]]): the interest and the principal of period per.
void period_payment(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool interest) {
    double a[6];
    if (!numbers(ctx, argc, argv, a)) return;
    const double rate = a[0], per = a[1], nper = a[2], pv = a[3], fv = a[4], type = a[5];
    if (per < 1 || per >= nper + 1 || nper == 0) return fail(ctx, kInvalidCall);
    const double ipmt = interest_payment(rate, per, nper, pv, fv, type);
    result_number(ctx, interest ? ipmt : payment(rate, nper, pv, fv, type) - ipmt);
}
void fn_ipmt(sqlite3_context* c, int n, sqlite3_value** v) { period_payment(c, n, v, true); }
void fn_ppmt(sqlite3_context* c, int n, sqlite3_value** v) { period_payment(c, n, v, false); }

void fn_nper(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    double a[5];  // rate, pmt, pv, fv, type
    if (!numbers(ctx, argc, argv, a)) return;
    const double rate = a[0], pmt = a[1], pv = a[2], fv = a[3], type = a[4];
    if (rate == 0) {
        if (pmt == 0) return fail(ctx, kInvalidCall);
        return result_number(ctx, -(pv + fv) / pmt);
    }
    const double k = pmt * (1 + rate * type) / rate;
    const double ratio = (k - fv) / (k + pv);
    if (!(ratio > 0) || rate <= -1) return fail(ctx, kInvalidCall);
    result_number(ctx, std::log(ratio) / std::log(1 + rate));
}

// Rate(nper, pmt, pv [, fv [, type [, guess]]]): Newton's method from the guess (0.1), as the runtime does;
// no answer within 40 steps is an invalid call.
void fn_rate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    double a[6];
    if (!numbers(ctx, argc, argv, a)) return;
    const double nper = a[0], pmt = a[1], pv = a[2], fv = a[3], type = a[4];
    double r = argc > 5 ? a[5] : 0.1;
    if (nper <= 0) return fail(ctx, kInvalidCall);
    auto f = [&](double x) {
        if (x == 0) return pv + pmt * nper + fv;
        const double g = std::pow(1 + x, nper);
        return pv * g + pmt * (1 + x * type) * (g - 1) / x + fv;
    };
    for (int i = 0; i < 40; ++i) {
        const double h = std::max(1e-7, std::fabs(r) * 1e-7);
        const double y = f(r), dy = (f(r + h) - f(r - h)) / (2 * h);
        if (!std::isfinite(y) || !std::isfinite(dy) || dy == 0) break;
        const double next = r - y / dy;
        if (std::fabs(next - r) < 1e-7) return result_number(ctx, next);
        r = next;
        if (r <= -1) break;
    }
    fail(ctx, kInvalidCall);
}

void fn_sln(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    double a[3];  // cost, salvage, life
    if (!numbers(ctx, argc, argv, a)) return;
    if (a[2] == 0) return fail(ctx, kInvalidCall);
    result_number(ctx, (a[0] - a[1]) / a[2]);
}

void fn_syd(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    double a[4];  // cost, salvage, life, period
    if (!numbers(ctx, argc, argv, a)) return;
    const double cost = a[0], salvage = a[1], life = a[2], period = a[3];
    if (life <= 0 || period <= 0 || period > life) return fail(ctx, kInvalidCall);
    result_number(ctx, (cost - salvage) * (life - period + 1) * 2 / (life * (life + 1)));
}

// DDB(cost, salvage, life, period [, factor]): declining balance, never below the salvage value.
void fn_ddb(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    double a[5];
    if (!numbers(ctx, argc, argv, a)) return;
    const double cost = a[0], salvage = a[1], life = a[2], period = a[3], factor = argc > 4 ? a[4] : 2;
    if (cost < 0 || salvage < 0 || life <= 0 || period <= 0 || period > life || factor <= 0)
        return fail(ctx, kInvalidCall);
    double book = cost, dep = 0;
    for (int p = 1; p <= static_cast<int>(std::ceil(period)); ++p) {
        dep = std::min(book * factor / life, std::max(0.0, book - salvage));
        book -= dep;
    }
    result_number(ctx, dep);
}

// RGB(red, green, blue): each part rounded and capped at 255; QBColor(0 .. 15): the sixteen Basic colours.
void fn_rgb(sqlite3_context* ctx, int, sqlite3_value** argv) {
    long long parts[3];
    for (int i = 0; i < 3; ++i) {
        const auto p = whole_of(ctx, argv[i]);
        if (!p) return;
        if (*p < 0) return fail(ctx, kInvalidCall);
        parts[i] = std::min(*p, 255LL);
    }
    sqlite3_result_int64(ctx, parts[0] + parts[1] * 256 + parts[2] * 65536);
}

void fn_qbcolor(sqlite3_context* ctx, int, sqlite3_value** argv) {
    static const long long kColors[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    const auto c = whole_in(ctx, argv[0], 0, 15);
    if (c) sqlite3_result_int64(ctx, kColors[*c]);
}

const Entry kFinanceEntries[] = {
    {"jet_fv", fn_fv, 3, 5},     {"jet_pv", fn_pv, 3, 5},     {"jet_pmt", fn_pmt, 3, 5},
    {"jet_ipmt", fn_ipmt, 4, 6}, {"jet_ppmt", fn_ppmt, 4, 6}, {"jet_nper", fn_nper, 3, 5},
    {"jet_rate", fn_rate, 3, 6}, {"jet_sln", fn_sln, 3, 3},   {"jet_syd", fn_syd, 4, 4},
    {"jet_ddb", fn_ddb, 4, 5},   {"jet_rgb", fn_rgb, 3, 3},   {"jet_qbcolor", fn_qbcolor, 1, 1},
};

}  // namespace

void register_finance_functions(sqlite3* db) { register_entries(db, kFinanceEntries); }

}  // namespace tarnelo::engine::functions::detail
