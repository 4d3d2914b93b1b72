// Statement forms that have a faster way than their plain translation: the one place where the engine looks at
// a bound statement's shape and picks another form for it, with the same rows as the plain form gives. The
// translator asks here at its two junctions (a select's core, an In over a select), the binder for the way an
// external source is read. A fast path that needs rows prepared before the statement runs (a set of a
// subquery's keys, as the list table of a long In list holds an In list's keys) makes them as the statement's
// temporaries through its context (statement_context.h).
#pragma once

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/sql/ast.h"
#include "engine/sql/catalog.h"
#include "engine/sql/translator.h"

namespace tarnelo::engine::sql {

// SELECT * INTO t FROM one external table, nothing else: its rows go into t as they are read.
bool plain_copy(const Select& s);

// x NOT IN (SELECT y FROM ...) as a conjunct of a WHERE (where a Null is as good as False), its select plain and
// none of its tables named as one of the outer ones: written NOT EXISTS (SELECT 1 ... AND (y = x OR ...)),
// so that each outer row is one search instead of a list built anew.
bool not_in_as_exists(const Expr& in_select, const Scope& sc, const std::set<const Expr*>& where_conjuncts);
// The select of that NOT EXISTS: `rest` is the subquery's FROM and WHERE, y its one item, x the tested value.
std::string not_exists_select(const TExpr& y, const std::string& x, const std::string& rest, bool has_where);

// A DISTINCT select over plain columns of one working-database table and nothing else, no index holding all
// of them: the first row of every distinct set of values, found by grouping.
bool first_rows_form(const Select& s, const Scope& sc, const std::vector<TExpr>& items, const Catalog& catalog);
std::string first_rows_sql(const Scope& sc, const std::vector<TExpr>& items, const std::vector<std::string>& names,
                           const std::string& from);

// ---- Hash paths (hash_paths.cpp): the same condition or select through hash tables of collation keys
// (hash_keys.h) instead of SQLite's index walks and sorts. The tables are the statement's, made through its
// context's hash_paths (none for a select a cursor reads, which outlives its statement). TARNELO_NO_FAST_PATHS
// in the environment turns them off (for the tests that compare both ways, and for the benches).
struct HashPaths;
// The connection's: its SQL functions and virtual table registered on db.
std::shared_ptr<HashPaths> make_hash_paths(sqlite3* db);
// The statement ended: its tables go.
void clear_hash_paths(HashPaths& paths);
// How many tables the running statement has made.
size_t hash_paths_made(const HashPaths& paths);
bool hash_paths_on();
// Whether the select has a form the hash paths serve (its tables' pending indexes may then wait).
bool may_take_hash_path(const Select& s, const Scope* parent, const StatementContext& ctx);
// x [NOT] IN (SELECT t.c FROM t [WHERE x = t.c]) over plain text columns of working tables.
std::optional<TExpr> hashed_in_select(const Expr& e, const TExpr& x, const Scope& sc, const Catalog& catalog,
                                      StatementContext& ctx);
// x [NOT] IN (a long list of text literals).
std::optional<TExpr> hashed_in_list(const Expr& e, const TExpr& x, StatementContext& ctx);
// SELECT DISTINCT of plain columns (or *) of one working table and nothing else: the first row of each distinct
// set of values, in row order, as SQLite's DISTINCT gives them; `from` is the FROM text, `names` the outputs'.
std::optional<std::string> hashed_distinct(const Select& s, const Scope& sc, const std::string& from,
                                           const std::vector<TExpr>& items, const std::vector<std::string>& names,
                                           const Catalog& catalog, StatementContext& ctx);
// FROM t1, t2 WHERE t1.a = t2.b over two working tables' text columns, translated to `where`: the FROM and WHERE
// text of the same rows through a hash of t2's keys, t1's rows in row order, the matches of each in t2's.
std::optional<std::string> hashed_join(const Select& s, const Scope& sc, const std::string& where,
                                       StatementContext& ctx);

// ---- Indexes built when a statement first needs them (pending_index.cpp). CREATE INDEX of a plain index makes
// it at once in the schema, with its name, table and columns, as a partial index of no rows; it is built whole
// before the first statement that reads its table the plain way. The hash paths read no index.
std::string pending_index_sql(const std::string& create_index);
void build_pending_indexes(sqlite3* db, const Catalog& catalog, const std::string& table);

}  // namespace tarnelo::engine::sql
