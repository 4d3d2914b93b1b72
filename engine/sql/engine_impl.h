// Inside the Jet-SQL engine: what its files share. The work is split as SQLite splits it:
//   catalog.cpp          the working database's tables, columns and indexes; names that may be made
//   binder.cpp           FROM sources into a scope, names bound to their columns, Jet types of operands
//   expr_translator.cpp  expressions to SQLite SQL
//   call_translator.cpp  function calls and aggregates
//   select_translator.cpp  select, TOP, UNION
//   ddl.cpp              create, drop and alter
//   dml.cpp              insert, update, delete and select ... into
//   engine.cpp           opening, statement dispatch, each statement in its savepoint, cursors
#pragma once

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/sql/ast.h"
#include "engine/sql/engine.h"
#include "engine/sql/types.h"

namespace tarnelo::engine::sql {

inline constexpr const char* kCatalog = "_tarnelo_tables";
// Makes the catalog in a database: the order in which tables were made, which SQLite does not keep.
void create_catalog(sqlite3* db, bool if_missing);
// Index names are kept per table: the SQLite name is table + kIndexSep + the Jet name.
inline constexpr char kIndexSep = '\x1f';
// A dropped column whose values were not rewritten away keeps its place in SQLite under a name that starts with
// kHiddenMark, which no name a statement gives can start with; the engine shows it nowhere.
inline constexpr char kHiddenMark = '\x1f';
bool hidden_column(const std::string& name);
// The declared type of an autonumber column that stores nothing: its value is the row id. Added to a table
// whose row ids are 1, 2, 3 ... it numbers the rows as a counter column would, without a rewrite of the table.
inline constexpr const char* kRowidCounterDecl = "JET_ROWID_COUNTER";

std::string lower(std::string s);
// Names the engine keeps for itself (its catalog, SQLite's own tables).
bool internal_name(const std::string& n);
// An SQLite real literal that stays real ("2.0", not "2").
std::string real_literal(double d);

// What an operand is, for Jet's rules on mixing types.
enum class Cls { Null, Text, Num, Date, Bool, Bin };
Cls cls_of(JetType t);

// A translated expression: its SQLite text and its Jet type.
struct TExpr {
    std::string sql;
    Cls cls = Cls::Null;
    JetType type = JetType::Text;
    int size = 255;
    bool cond = false;    // sql gives 1/0/NULL rather than a Jet value
    bool column = false;  // a plain column reference
    // Of SimilarKey over a column of a working-database table: the table and the expression an index takes.
    std::string index_table, index_expr;
    std::string qualifier;  // of a column reference: the source's name
    std::string name;       // of a column reference
};

TExpr typed(std::string sql, JetType t, int size = 0);
TExpr null_expr(JetType t = JetType::Text);
// A condition (1/0/NULL), typed Yes/No.
TExpr as_cond(std::string sql);
// The expression as a Jet value (True is -1) and as an SQLite condition.
std::string value_sql(const TExpr& e);
std::string cond_sql(const TExpr& e);
// Operand of arithmetic: text read as a number; binary refused.
std::string numeric_operand(const TExpr& e);
// Operand of &: the text Jet gives the value.
std::string text_operand(const TExpr& e);
TExpr number_literal(const std::string& text);
// Numeric types from narrow to wide: Byte 1, Yes/No and Integer 2, Long 3, Currency 4, Single 5, Double 6.
int numeric_rank(JetType t);
// The type of + - * over two operands.
JetType arith_type(const TExpr& a, const TExpr& b);

[[noreturn]] void type_mismatch();

// Text comparison rules, attached in one place (binder.cpp). Every comparison of two operands (=, <, Between,
// In, a join's ON) takes compare_collation; every key that rows are grouped or made distinct by (DISTINCT,
// GROUP BY, UNION), every Min / Max argument and every item of a select list (so that a sub-select hands its
// computed texts on with their comparison) is written by key_sql; every ORDER BY key (also TOP's ties) by
// sort_key_sql. A plain text column compares by the collation it is declared with (types.cpp), Jet's
// (functions::kTextCollation).
std::string compare_collation(const TExpr& a, const TExpr& b);
std::string key_sql(const TExpr& e);
std::string sort_key_sql(const TExpr& e);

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

const ColumnInfo* find_column(const std::vector<ColumnInfo>& cols, const std::string& name);
// Whether "rowid" names SQLite's row id in a table of these columns (no column takes one of its names).
bool rowid_usable(const std::vector<ColumnInfo>& cols);

// The hash tables of the running statement and the SQL functions that probe them (hash_paths.cpp).
struct HashPaths;
std::shared_ptr<HashPaths> make_hash_paths(sqlite3* db);
void clear_hash_paths(HashPaths& paths);
// How many hash tables the running statement has made.
size_t hash_paths_made(const HashPaths& paths);
// Off while TARNELO_NO_FAST_PATHS is set (for the tests that compare both ways, and the benches).
bool hash_paths_on();

struct Engine::Impl {
    Engine& eng;
    sqlite3* db;
    int temp_counter = 0;
    std::vector<std::string> temps;  // temporary tables of the running statement
    bool in_aggregate = false;       // translating an aggregate's argument
    // While a make-table statement that copies one external table is translated, the external rows are kept
    // here instead of being loaded, to go straight into the new table.
    bool defer_external = false;
    std::unique_ptr<isam::RowReader> deferred_rows;
    // The external table load_external is about to read is scanned once by the statement (the only table of an
    // outermost FROM): it is read straight instead of copied (source_table.h).
    bool scanned_once = false;
    int derived_depth = 0;  // translating a subquery of a FROM clause
    // The conjuncts of the WHERE being translated, and the value a NOT IN among them tests (for select_core).
    std::set<const Expr*> where_conjuncts;
    std::string not_in_value;
    // The running statement was built by the program (Engine::Caller::Program).
    bool program_statement = false;
    // Indexes made for the running statement alone.
    struct StatementIndex {
        std::string table, expr, name;
    };
    std::vector<StatementIndex> statement_indexes;

    // The hash tables of the running statement; none are made for a select that a cursor reads, which outlives
    // its statement.
    std::shared_ptr<HashPaths> hash_paths;
    bool hash_paths_allowed = true;

    explicit Impl(Engine& e) : eng(e), db(e.db_), hash_paths(make_hash_paths(e.db_)) {}

    // ---- catalog (catalog.cpp)
    bool table_exists(const std::string& name);
    std::string stored_name(const std::string& name);
    void require_table(const std::string& name);
    // The Jet columns of a table; rowid_counter, when given, receives the name of its row-id autonumber.
    std::vector<ColumnInfo> columns_of(const std::string& table, std::string* rowid_counter = nullptr);
    std::string rowid_counter(const std::string& table);
    // SELECT of every column of a table, by name.
    std::string table_select_sql(const std::string& table);
    void catalog_add(const std::string& table);
    void catalog_remove(const std::string& table);
    struct IndexInfo {
        std::string jet_name, sqlite_name, sql;
        std::vector<std::string> cols;
    };
    std::vector<IndexInfo> indexes_of(const std::string& table);
    void check_new_table_name(const std::string& name);
    void check_column_names(const std::vector<ColumnInfo>& cols);
    std::string create_table_sql(const std::string& name, const std::vector<ColumnInfo>& cols);

    // ---- statement lifetime (engine.cpp)
    void drop_temps();
    // An index on expr over table, for the running statement; dropped with its temporary tables.
    void statement_index(const std::string& table, const std::string& expr);
    long long changes() { return sqlite3_changes64(db); }
    long long dispatch(const Statement& st);
    long long execute(const Statement& st);

    // ---- sources and names (binder.cpp)
    isam::ExternalRef folder_ref(const std::string& name);
    // Stores every row of reader into table (quoted, with its schema) as it is; gives the row count.
    long long insert_rows(std::unique_ptr<isam::RowReader> reader, const std::string& table, size_t n);
    // Reads an external table into a temporary table; adds its source to sc and gives its FROM text.
    std::string load_external(const isam::ExternalRef& ref, const std::string& alias, Scope& sc);
    std::string table_ref(const TableRef& t, Scope& sc);
    std::string from_sql(const std::vector<std::unique_ptr<TableRef>>& from, Scope& sc);
    TExpr column(const Expr& e, const Scope& sc);
    // Column of an assignment: the source it belongs to and its column.
    std::pair<size_t, const ColumnInfo*> target_column(const Expr& e, const Scope& sc);
    // Two operands of a comparison: text against a number is Jet's type mismatch; a text literal against a
    // date is read as a date.
    void check_comparable(TExpr& a, TExpr& b, const Expr& ea, const Expr& eb);

    // ---- expressions (expr_translator.cpp, call_translator.cpp)
    TExpr expr(const Expr& e, const Scope& sc);
    TExpr unary(const Expr& e, const Scope& sc);
    TExpr binary(const Expr& e, const Scope& sc);
    TExpr comparison(const std::string& op, const Expr& e, const Scope& sc);
    TExpr like(const Expr& e, const Scope& sc);
    TExpr in_list(const Expr& e, const Scope& sc);
    // A temporary table holding the text keys of the literals (functions::jet_text_key), as the select that
    // gives them.
    std::string list_table(const LiteralList& literals);
    TExpr call(const Expr& e, const Scope& sc);
    TExpr aggregate(const std::string& n, const Expr& e, const Scope& sc);
    TExpr similar_key(const Expr& e, const Scope& sc);

    // ---- select (select_translator.cpp)
    TSelect select_sql(const Select& s, const Scope* parent);
    // One SELECT ... HAVING; with `ordered`, also the select's ORDER BY and TOP's ties.
    TSelect select_core(const Select& s, const Scope* parent, bool ordered);
    TSelect union_sql(const Select& s, const Scope* parent);
    // A DISTINCT select over plain columns of one working-database table and nothing else.
    bool first_rows_form(const Select& s, const Scope& sc, const std::vector<TExpr>& items);

    // ---- hash paths (hash_paths.cpp): the same condition or select through hash tables, when it has a form
    // they serve. x [NOT] IN (SELECT t.c FROM t [WHERE x = t.c]) over plain text columns:
    std::optional<TExpr> hashed_in_select(const Expr& e, const TExpr& x, const Scope& sc);
    // Whether the select has a form those serve (its tables' pending indexes may then wait).
    bool may_take_hash_path(const Select& s, const Scope* parent) const;
    // x [NOT] IN (a long list of text literals):
    std::optional<TExpr> hashed_in_list(const Expr& e, const TExpr& x);
    // SELECT DISTINCT of plain columns (or *) of one working table and nothing else: the first row of each
    // distinct set of values, in row order, as SQLite's DISTINCT gives them; `from` is the FROM text, `names`
    // the outputs' names.
    std::optional<std::string> hashed_distinct(const Select& s, const Scope& sc, const std::string& from,
                                               const std::vector<TExpr>& items, const std::vector<std::string>& names);
    // FROM t1, t2 WHERE t1.a = t2.b over two working tables' text columns, translated to `where`: the FROM and
    // WHERE text of the same rows through a hash of t2's keys.
    std::optional<std::string> hashed_join(const Select& s, const Scope& sc, const std::string& where);

    // ---- indexes built when first needed (pending_index.cpp)
    // The CREATE INDEX statement of an index that stands in the schema before it is built.
    std::string pending_index_sql(const std::string& create_index);
    // Builds the table's pending indexes.
    void build_pending_indexes(const std::string& table);
    // While the FROM of a select that may run through hash tables is bound, its tables' pending indexes wait;
    // the tables are kept here to build them should the select not take that way.
    bool defer_indexes = false;
    std::vector<std::string> deferred_index_tables;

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
    FromItems from_items(const std::vector<std::unique_ptr<TableRef>>& from, Scope& sc);
    // Once the statement is bound: a working table of the list that no column names only has to hold a row
    // for the cross join to give any, so it is tested once ("EXISTS") instead of being joined. Returns the
    // FROM text of the items kept and appends the tests to `where`; `kept` receives the kept items.
    std::string join_named_items(const std::vector<std::unique_ptr<TableRef>>& from, const FromItems& f,
                                 const Scope& sc, std::string& where, std::vector<size_t>& kept);
    // Value for a column of type `c`: converted unless it already has the column's kind.
    std::string stored(const TExpr& v, const ColumnInfo& c);
};

}  // namespace tarnelo::engine::sql
