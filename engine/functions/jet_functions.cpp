// Registration of Jet's functions, operators and aggregates on an SQLite connection; Like and First / Last.
#include "engine/functions/jet_functions.h"

#include <memory>

#include "engine/functions/like_pattern.h"
#include "engine/functions/sqlite_args.h"

namespace tarnelo::engine::functions {

using namespace detail;

namespace {

// ---- like -------------------------------------------------------------------------------------------------------

void fn_like(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    JET_NULL_IN_NULL_OUT
    auto* cached = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 1));
    std::unique_ptr<LikePattern> fresh;
    if (!cached) {
        auto compiled = LikePattern::compile(raw_text(argv[1]));
        // A pattern compile rejects, such as one with an unclosed "[", raises an SQL error with
        // kBadPattern.
        if (!compiled) return fail(ctx, kBadPattern);
        fresh = std::make_unique<LikePattern>(std::move(*compiled));
        cached = fresh.get();
    }
    bool hit;
    // Text values are matched on their bytes as stored; values of other types are first turned
    // into text by text_of.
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
    // A private copy made by sqlite3_value_dup and owned by the aggregate. The context SQLite
    // allocates is zero-filled, so a group starts with no value and seen false.
    sqlite3_value* value;
    bool seen;
};

void pick_step(sqlite3_context* ctx, sqlite3_value* v, bool last) {
    auto* st = static_cast<PickState*>(sqlite3_aggregate_context(ctx, sizeof(PickState)));
    if (!st) return sqlite3_result_error_nomem(ctx);
    // First keeps the first row's value and ignores the rest; Last replaces it on every row. A
    // Null row is copied like any other value.
    if (st->seen && !last) return;
    sqlite3_value* copy = sqlite3_value_dup(v);
    if (!copy) return sqlite3_result_error_nomem(ctx);
    // On the first row st->value is null, which sqlite3_value_free accepts.
    sqlite3_value_free(st->value);
    st->value = copy;
    st->seen = true;
}
void first_step(sqlite3_context* c, int, sqlite3_value** v) { pick_step(c, v[0], false); }
void last_step(sqlite3_context* c, int, sqlite3_value** v) { pick_step(c, v[0], true); }

void pick_final(sqlite3_context* ctx) {
    auto* st = static_cast<PickState*>(sqlite3_aggregate_context(ctx, 0));
    // With no rows the step never ran, so asking for size 0 returns null and the result is NULL.
    if (!st || !st->value) return sqlite3_result_null(ctx);
    // sqlite3_result_value copies the value, so freeing it right after is allowed, and resetting
    // the pointer prevents a second free.
    sqlite3_result_value(ctx, st->value);
    sqlite3_value_free(st->value);
    st->value = nullptr;
}

const Entry kLikeEntries[] = {
    {"jet_like", fn_like, 2, 2},
};

}  // namespace

void register_jet_functions(sqlite3* db) {
    register_text_collation(db);
    register_entries(db, kLikeEntries);
    register_text_functions(db);
    register_number_functions(db);
    register_date_functions(db);
    register_conversion_functions(db);
    register_choice_functions(db);
    register_finance_functions(db);
    // SQLITE_INNOCUOUS lets the aggregates be used in views and triggers when the connection does
    // not trust its schema.
    const int agg_flags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "jet_first", 1, agg_flags, nullptr, nullptr, first_step, pick_final, nullptr);
    sqlite3_create_function_v2(db, "jet_last", 1, agg_flags, nullptr, nullptr, last_step, pick_final, nullptr);
}

}  // namespace tarnelo::engine::functions
