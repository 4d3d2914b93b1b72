// The per-statement context (statement_context.h).
#include "engine/sql/statement_context.h"

#include <utility>

#include "engine/sql/fast_paths.h"
#include "engine/sql/sqlite_util.h"
#include "engine/sql/types.h"

namespace tarnelo::engine::sql {

// Runs drop_temps, so a context that still holds tables or indexes removes them here. take_temps
// empties only the table list, so the statement's indexes are still dropped here.
StatementContext::~StatementContext() { drop_temps(); }

std::string StatementContext::new_name(std::string_view prefix) {
    // Pre-increments the counter the connection shares by reference, so the first name ends in 1
    // and no two names from one connection repeat.
    return std::string(prefix) + std::to_string(++names_);
}

void StatementContext::statement_index(const std::string& table, const std::string& expr) {
    // A second request for the same table and expression does nothing. The index is recorded only
    // after CREATE INDEX succeeds, so a failed CREATE leaves nothing to drop.
    for (auto& i : indexes_)
        if (i.table == table && i.expr == expr) return;
    StatementIndex i{table, expr, new_name("_tarnelo_statement_index")};
    exec_sql(db, "CREATE INDEX main." + quote_ident(i.name) + " ON " + quote_ident(table) + " (" + expr + ")");
    indexes_.push_back(i);
}

void StatementContext::drop_temps() {
    if (hash_paths) clear_hash_paths(*hash_paths);
    for (auto& t : temps_) {
        // Every DROP swallows its own error, so one failure does not stop the rest and the
        // destructor never throws.
        try {
            exec_sql(db, "DROP TABLE IF EXISTS temp." + quote_ident(t));
        } catch (...) {}
    }
    temps_.clear();
    for (auto& i : indexes_) {
        try {
            exec_sql(db, "DROP INDEX IF EXISTS main." + quote_ident(i.name));
        } catch (...) {}
    }
    indexes_.clear();
}

// Issues no SQL: the rollback already removed the objects, and only the names are forgotten.
void StatementContext::forget_temps() {
    if (hash_paths) clear_hash_paths(*hash_paths);
    temps_.clear();
    indexes_.clear();
}

std::vector<std::string> StatementContext::take_temps() { return std::exchange(temps_, {}); }

}  // namespace tarnelo::engine::sql
