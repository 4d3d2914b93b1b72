// Translation: a bound statement's selects and expressions to SQLite SQL with Jet's types. The translator
// builds the scopes of the statement from its bound tables (binder.h, read by external_reader.h), binds each
// column name to its source (inner scopes first) and writes every expression with Jet's rules (texpr.h). It
// runs nothing but what a translation makes for itself: the list table of a long In list and the index of a
// SimilarKey equality, both the statement's temporaries (statement_context.h). Its files:
//   scope.cpp              FROM sources into a scope, column names bound to their source
//   expr_translator.cpp    expressions
//   call_translator.cpp    function calls and aggregates
//   select_translator.cpp  select, TOP, UNION
// The forms with a faster way than the plain translation are decided in fast_paths.h.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/sql/ast.h"
#include "engine/sql/binder.h"
#include "engine/sql/catalog.h"
#include "engine/sql/statement_context.h"
#include "engine/sql/texpr.h"

namespace tarnelo::engine::sql {

// A table of a FROM clause, as the names of the statement see it.
struct Source {
    std::string alias;  // the name columns are qualified with
    std::string ref;    // quoted, as the SQL names it
    std::vector<ColumnInfo> cols;
    std::string table;          // a working-database table, empty for subqueries and external sources
    std::string rowid_counter;  // of a table: its autonumber column valued by the row id, if any
    mutable bool used = false;  // a column of the statement names it
};

// A column of a source as SQLite reads it.
std::string column_sql(const Source& s, const ColumnInfo& c);

struct Scope {
    std::vector<Source> sources;
    const Scope* parent = nullptr;
    // Output names of the select, for ORDER BY.
    const std::vector<std::pair<std::string, TExpr>>* outputs = nullptr;
    // Outputs named in ORDER BY give their expression rather than their name.
    bool inline_outputs = false;
};

struct TSelect {
    std::string sql;
    std::vector<ColumnInfo> cols;
    std::vector<bool> untyped;  // per column: a bare Null, which takes its type from the other parts of a union
};

class Translator {
public:
    Translator(const Catalog& catalog, StatementContext& ctx, const BoundStatement& bound)
        : catalog_(catalog), ctx_(ctx), bound_(bound) {}

    TSelect select_sql(const Select& s, const Scope* parent);
    TExpr expr(const Expr& e, const Scope& sc);
    // One table reference of a FROM into the scope; gives its FROM text.
    std::string table_ref(const TableRef& t, Scope& sc);
    // Column of an assignment: the source it belongs to and its column.
    std::pair<size_t, const ColumnInfo*> target_column(const Expr& e, const Scope& sc);

private:
    // ---- scope.cpp
    std::string from_sql(const std::vector<std::unique_ptr<TableRef>>& from, Scope& sc);
    TExpr column(const Expr& e, const Scope& sc);

    // ---- expressions (expr_translator.cpp, call_translator.cpp)
    TExpr unary(const Expr& e, const Scope& sc);
    TExpr binary(const Expr& e, const Scope& sc);
    TExpr comparison(const std::string& op, const Expr& e, const Scope& sc);
    TExpr like(const Expr& e, const Scope& sc);
    TExpr between(const Expr& e, const Scope& sc);
    TExpr in_list(const Expr& e, const Scope& sc);
    TExpr in_select(const Expr& e, const Scope& sc);
    // A temporary table holding the text keys of the literals (functions::jet_text_key), as the select that
    // gives them.
    std::string list_table(const LiteralList& literals);
    TExpr call(const Expr& e, const Scope& sc);
    TExpr aggregate(const std::string& n, const Expr& e, const Scope& sc);
    TExpr similar_key(const Expr& e, const Scope& sc);

    // ---- select (select_translator.cpp)
    // One SELECT ... HAVING; with `ordered`, also the select's ORDER BY and TOP's ties.
    TSelect select_core(const Select& s, const Scope* parent, bool ordered);
    TSelect union_sql(const Select& s, const Scope* parent);
    struct Items;
    Items select_items(const Select& s, const Scope& sc);
    std::string where_sql(const Expr& where, const Scope& sc);
    void order_and_top(const Select& s, const Scope& sc, const Items& items, const std::string& rest, bool ordered,
                       TSelect& out);

    const Catalog& catalog_;
    StatementContext& ctx_;
    const BoundStatement& bound_;
};

}  // namespace tarnelo::engine::sql
