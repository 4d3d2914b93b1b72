// The glue between SQLite values and Jet's rules, shared by the function sources: reading arguments the way the
// Basic runtime coerces them, reporting its errors, and the table each source registers its functions from.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

#include "engine/functions/internal.h"
#include "engine/functions/jet_functions.h"

namespace tarnelo::engine::functions::detail {

inline bool is_null(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }
bool any_null(int argc, sqlite3_value** argv);

std::string_view raw_text(sqlite3_value* v);
bool flag_arg(int argc, sqlite3_value** argv, int index);

// The text Jet gives a value when it is used as text.
std::string text_of(sqlite3_value* v, bool is_date = false);

void result_text(sqlite3_context* ctx, const std::string& s);
inline void fail(sqlite3_context* ctx, const char* message) { sqlite3_result_error(ctx, message, -1); }
// Whether a result of this many bytes passes the connection's length limit; reports it when not.
bool fits(sqlite3_context* ctx, double bytes);

// Arguments as the Basic runtime reads them; each reports its error and gives nothing when it fails. A Null
// given where the runtime wants a number, a text or a date is its "invalid use of Null".
std::optional<double> number_of(sqlite3_context* ctx, sqlite3_value* v);
// A whole number (banker's rounding, as the runtime converts to Long) within +-2^53.
std::optional<long long> whole_of(sqlite3_context* ctx, sqlite3_value* v);
// A whole number within lo .. hi, else an invalid procedure call.
std::optional<long long> whole_in(sqlite3_context* ctx, sqlite3_value* v, long long lo, long long hi);
// A date serial: numbers are serials, text goes through CDate's rule.
std::optional<double> date_of(sqlite3_context* ctx, sqlite3_value* v);
// A text argument declared as String: Null is an invalid use of Null.
std::optional<std::string> string_of(sqlite3_context* ctx, sqlite3_value* v, bool is_date = false);
// A compare argument: true for a text (case-blind) compare, false for binary.
std::optional<bool> text_compare_of(sqlite3_context* ctx, sqlite3_value* v);

long long floor_div(long long a, long long b);

using ScalarFn = void (*)(sqlite3_context*, int, sqlite3_value**);

struct Entry {
    const char* name;
    ScalarFn fn;
    int min_args, max_args;  // max_args -1: any number from min_args on
    bool deterministic = true;
};

template <std::size_t N>
void register_entries(sqlite3* db, const Entry (&entries)[N]) {
    for (const Entry& e : entries) {
        int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
        if (e.deterministic) flags |= SQLITE_DETERMINISTIC;
        if (e.max_args < 0) {
            sqlite3_create_function_v2(db, e.name, -1, flags, nullptr, e.fn, nullptr, nullptr, nullptr);
            continue;
        }
        for (int n = e.min_args; n <= e.max_args; ++n)
            sqlite3_create_function_v2(db, e.name, n, flags, nullptr, e.fn, nullptr, nullptr, nullptr);
    }
}

void register_text_functions(sqlite3* db);
void register_number_functions(sqlite3* db);
void register_date_functions(sqlite3* db);
void register_conversion_functions(sqlite3* db);
void register_choice_functions(sqlite3* db);
void register_finance_functions(sqlite3* db);

}  // namespace tarnelo::engine::functions::detail

// Null in, Null out: the body of a function whose every argument passes a Null through.
#define JET_NULL_IN_NULL_OUT      \
    if (any_null(argc, argv)) {   \
        sqlite3_result_null(ctx); \
        return;                   \
    }
