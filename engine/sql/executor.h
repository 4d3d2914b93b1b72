// Execution: one statement in its savepoint, all of it or nothing, with its context (statement_context.h) for
// its temporaries; the statement kinds run on the working database. A statement that reads rows is bound
// (binder.h), its external sources read (external_reader.h) and translated (translator.h) here, after what
// must change first (a row-id autonumber that the statement sets is stored before it is bound). Its files:
//   executor.cpp  the savepoint, dispatch by kind, the select pipeline
//   ddl.cpp       create, drop and alter
//   dml.cpp       insert, update, delete and select ... into
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/isam/driver.h"
#include "engine/sql/ast.h"
#include "engine/sql/binder.h"
#include "engine/sql/catalog.h"
#include "engine/sql/statement_context.h"
#include "engine/sql/external_reader.h"
#include "engine/sql/translator.h"

namespace tarnelo::engine::sql {

// Value for a column of type `c`: converted unless it already has the column's kind.
std::string stored(const TExpr& v, const ColumnInfo& c);

class Executor {
public:
    Executor(Catalog& catalog, StatementContext& ctx, const std::optional<isam::ConnectInfo>& folder)
        : db_(ctx.db), catalog_(catalog), ctx_(ctx), folder_(folder) {}

    // Runs a statement in its savepoint; returns the rows affected. The context's temporaries are gone after.
    long long run(const Statement& st);
    // A select bound, its external sources read and translated: the SQL of its rows.
    TSelect translate_select(const Select& s);

private:
    long long dispatch(const Statement& st);
    long long changes() { return sqlite3_changes64(db_); }
    template <class S>
    BoundStatement bind_and_read(const S& st) {
        BoundStatement bound = Binder(catalog_, folder_).bind(st);
        read_externals(bound, ctx_);
        return bound;
    }

    // ---- DDL (ddl.cpp)
    long long run_create_table(const CreateTable& ct);
    long long run_create_index(const CreateIndex& ci);
    long long run_drop_index(const DropIndex& di);
    long long run_drop_table(const DropTable& dt);
    long long run_alter(const AlterTable& a);
    void number_rows(const std::string& table, const std::string& col);
    // Whether the rows' ids are 1, 2, 3 ... in row order.
    bool numbered_by_rowid(const std::string& table);
    // The table made anew with the columns cols, each filled by the expression of sel (over the old table),
    // its rows in row order and its indexes as they were.
    void rebuild_table(const std::string& table, const std::vector<ColumnInfo>& cols,
                       const std::vector<std::string>& sel);
    // A row-id autonumber of the table becomes a stored counter (before a statement writes it).
    void store_rowid_counter(const std::string& table);
    // A dropped column: hidden unless it must be rewritten away.
    void drop_column(const std::string& table, const std::string& column);

    // ---- DML (dml.cpp)
    long long run_select_into(const Select& s);
    long long run_insert(const Insert& ins);
    long long run_update(const Update& u);
    long long run_delete(const Delete& d);
    // The comma items of an update's or delete's FROM list, each with the sources it brought into the scope.
    struct FromItems {
        std::vector<std::string> sql;
        std::vector<std::pair<size_t, size_t>> sources;  // [first, last) in the scope
    };
    FromItems from_items(Translator& tr, const std::vector<std::unique_ptr<TableRef>>& from, Scope& sc);
    // Once the statement is bound: a working table of the list that no column names only has to hold a row
    // for the cross join to give any, so it is tested once ("EXISTS") instead of being joined. Returns the
    // FROM text of the items kept and appends the tests to `where`; `kept` receives the kept items.
    std::string join_named_items(const std::vector<std::unique_ptr<TableRef>>& from, const FromItems& f,
                                 const Scope& sc, std::string& where, std::vector<size_t>& kept);

    sqlite3* db_;
    Catalog& catalog_;
    StatementContext& ctx_;
    const std::optional<isam::ConnectInfo>& folder_;
};

}  // namespace tarnelo::engine::sql
