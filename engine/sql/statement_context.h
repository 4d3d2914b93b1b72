// What one statement carries from its binding to its end, and nothing longer: the temporary tables and indexes
// it made (dropped when it ends, undone with it when it fails, or handed to the cursor that reads its rows), the
// rows a make-table statement copies straight, and the translator's state while it walks the statement. Each
// statement gets a context of its own; nothing of one statement reaches the next.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/isam/driver.h"
#include "engine/sql/ast.h"

namespace tarnelo::engine::sql {

struct HashPaths;

class StatementContext {
public:
    // `names` is the connection's sequence for the names of temporary objects: a cursor keeps its statement's
    // temporary tables after the statement, so the names stay apart across statements.
    StatementContext(sqlite3* db, int& names, bool program_statement)
        : db(db), program_statement(program_statement), names_(names) {}
    // Drops what is left (a select that failed before its cursor took its tables).
    ~StatementContext();
    StatementContext(const StatementContext&) = delete;
    StatementContext& operator=(const StatementContext&) = delete;

    sqlite3* const db;
    // The statement was built by the program (Engine::Caller::Program): it may call the engine's own functions.
    const bool program_statement;

    // A name for a temporary object of the statement: prefix + a number of the connection's sequence.
    std::string new_name(std::string_view prefix);
    // A temporary table of the statement, dropped when it ends.
    void add_temp(std::string name) { temps_.push_back(std::move(name)); }
    // An index on expr over table, for the running statement; dropped with its temporary tables.
    void statement_index(const std::string& table, const std::string& expr);
    // The statement ended: its temporary tables and indexes go.
    void drop_temps();
    // The statement was rolled back, which took its temporary objects with it.
    void forget_temps();
    // The temporary tables go to the cursor that reads the statement's rows; it drops them when it closes.
    std::vector<std::string> take_temps();
    bool has_temps() const { return !temps_.empty() || !indexes_.empty(); }

    // Read stage: the rows of the one external table that a make-table statement copies as they are, kept here
    // to go straight into the new table (fast_paths.h, plain_copy).
    std::unique_ptr<isam::RowReader> deferred_rows;

    // Translator: an aggregate's argument is being translated.
    bool in_aggregate = false;
    // Translator: the conjuncts of the WHERE being translated, and the value a NOT IN among them tests (set by
    // the NOT IN for the select_core of its subquery).
    std::set<const Expr*> where_conjuncts;
    std::string not_in_value;

    // The connection's hash tables (fast_paths.h), for a statement that may make some; cleared at its end.
    HashPaths* hash_paths = nullptr;
    // Translator: while the FROM of a select that may run through hash tables is bound into its scope, its
    // tables' pending indexes wait; the tables are kept here to build them should the select not take that way.
    bool defer_indexes = false;
    std::vector<std::string> deferred_index_tables;

private:
    struct StatementIndex {
        std::string table, expr, name;
    };
    std::vector<std::string> temps_;
    std::vector<StatementIndex> indexes_;
    int& names_;
};

}  // namespace tarnelo::engine::sql
