// The working database's catalog (catalog.h).
#include "engine/sql/catalog.h"

#include <cctype>
#include <set>

#include "engine/sql/engine_impl.h"
#include "engine/sql/sqlite_util.h"
#include "engine/sql/types.h"
#include "platform/text/ascii.h"

namespace tarnelo::engine::sql {

// The whole name is lowered before the prefix tests, so _TARNELO_x and SQLITE_x are both caught.
// kCatalog, _tarnelo_rebuild and _tarnelo_update all start with _tarnelo, so none of them is ever
// listed or accepted as a user table.
bool internal_name(const std::string& n) {
    return text::ascii_lower(n).rfind("_tarnelo", 0) == 0 || text::ascii_lower(n).rfind("sqlite_", 0) == 0;
}

// name is the primary key under NOCASE, so each table has one entry whatever its case; seq is the
// creation rank that tables() sorts by. With if_missing false, the statement fails if the catalog
// already exists.
void create_catalog(sqlite3* db, bool if_missing) {
    exec_sql(db, std::string("CREATE TABLE ") + (if_missing ? "IF NOT EXISTS " : "") + "main." + kCatalog +
                     " (name TEXT PRIMARY KEY COLLATE NOCASE, seq INTEGER)");
}

// Internal names report false even when such a table exists, so statements cannot reach the
// engine's or SQLite's tables by name. The lookup is case-blind.
bool Catalog::table_exists(const std::string& name) const {
    if (internal_name(name)) return false;
    Stmt st(db_, "SELECT 1 FROM main.sqlite_master WHERE type='table' AND name = ?1 COLLATE NOCASE");
    st.bind_text(1, name);
    return st.step();
}

// When no table matches, the input comes back unchanged, so callers get a usable name even for a
// table not yet made.
std::string Catalog::stored_name(const std::string& name) const {
    Stmt st(db_, "SELECT name FROM main.sqlite_master WHERE type='table' AND name = ?1 COLLATE NOCASE");
    st.bind_text(1, name);
    return st.step() ? st.text(0) : name;
}

void Catalog::require_table(const std::string& name) const {
    if (!table_exists(name))
        throw Error("Microsoft Jet 数据库引擎找不到输入表或查询“" + name +
                    "”。确定它是否存在，以及它的名称的拼写是否正确。");
}

std::vector<ColumnInfo> Catalog::columns_of(const std::string& table, std::string* rowid_counter) const {
    require_table(table);
    std::vector<ColumnInfo> out;
    if (rowid_counter) rowid_counter->clear();
    Stmt st(db_, "SELECT name, type FROM pragma_table_info(?1, 'main')");
    st.bind_text(1, stored_name(table));
    while (st.step()) {
        ColumnInfo c;
        c.name = st.text(0);
        if (hidden_column(c.name)) continue;
        const std::string decl = st.text(1);
        jet_type_from_decl(decl, c.type, c.size);
        // The row-id autonumber is recognized only by its exact declared type; the out-parameter
        // stays empty when there is none.
        if (rowid_counter && decl == kRowidCounterDecl) *rowid_counter = c.name;
        out.push_back(c);
    }
    return out;
}

std::string Catalog::rowid_counter(const std::string& table) const {
    std::string name;
    columns_of(table, &name);
    return name;
}

// The row-id autonumber is read as ref.rowid, because its stored column holds nothing. Every other
// column is read by its quoted name.
std::string stored_column_sql(const std::string& ref, const std::string& rowid_counter, const ColumnInfo& c) {
    if (!rowid_counter.empty() && text::ascii_iequals(c.name, rowid_counter)) return ref + ".rowid";
    return ref + "." + quote_ident(c.name);
}

// For a table with a row-id autonumber ID and a column Name, this gives SELECT ref.rowid AS ID,
// ref.Name AS Name FROM ref, with names quoted and ref being main. plus the stored name.
std::string Catalog::table_select_sql(const std::string& table) const {
    std::string counter;
    auto cols = columns_of(table, &counter);
    const std::string ref = "main." + quote_ident(stored_name(table));
    std::string list;
    for (auto& c : cols)
        list += (list.empty() ? "" : ", ") + stored_column_sql(ref, counter, c) + " AS " + quote_ident(c.name);
    return "SELECT " + list + " FROM " + ref;
}

// INSERT OR REPLACE with seq = max + 1 moves a re-added name to the end. On an empty catalog,
// coalesce makes the first seq 1.
void Catalog::add(const std::string& table) {
    Stmt st(db_, std::string("INSERT OR REPLACE INTO main.") + kCatalog +
                     "(name, seq) VALUES (?1, (SELECT coalesce(max(seq), 0) + 1 FROM main." + kCatalog + "))");
    st.bind_text(1, table);
    st.step();
}

// The name column's NOCASE collation lets any case remove the entry; removing a name that is not
// there does nothing.
void Catalog::remove(const std::string& table) {
    Stmt st(db_, std::string("DELETE FROM main.") + kCatalog + " WHERE name = ?1");
    st.bind_text(1, table);
    st.step();
}

// An empty name is not hidden.
bool hidden_column(const std::string& name) { return !name.empty() && name[0] == kEngineMark; }

// The table name matches case-blind. sql IS NOT NULL leaves out the indexes SQLite makes by itself
// for constraints, and ORDER BY rowid gives creation order.
std::vector<Catalog::IndexInfo> Catalog::indexes_of(const std::string& table) const {
    std::vector<IndexInfo> out;
    Stmt st(db_,
            "SELECT name, sql FROM main.sqlite_master WHERE type='index' AND tbl_name = ?1 COLLATE NOCASE "
            "AND sql IS NOT NULL ORDER BY rowid");
    st.bind_text(1, table);
    while (st.step()) {
        IndexInfo ix;
        ix.sqlite_name = st.text(0);
        ix.sql = st.text(1);
        auto p = ix.sqlite_name.find(kEngineMark);
        // The Jet name is everything after the first kEngineMark, so Orders + mark + ByDate gives
        // ByDate. An index name without the mark is shown as its SQLite name.
        ix.jet_name = p == std::string::npos ? ix.sqlite_name : ix.sqlite_name.substr(p + 1);
        Stmt ci(db_, "SELECT name FROM pragma_index_info(?1, 'main')");
        ci.bind_text(1, ix.sqlite_name);
        while (ci.step()) ix.cols.push_back(ci.text(0));
        out.push_back(ix);
    }
    return out;
}

// The checks run in order: empty, reserved, then existing (case-blind).
void Catalog::check_new_table_name(const std::string& name) const {
    if (name.empty()) throw Error("表名不能为空。");
    if (internal_name(name)) throw Error("表名“" + name + "”是保留名称。");
    if (table_exists(name)) throw Error("表“" + name + "”已存在。");
}

// Duplicates are found case-blind, so Name and NAME clash. A column name starting with kEngineMark
// is refused, and the message leaves out that first character.
void Catalog::check_column_names(const std::vector<ColumnInfo>& cols) {
    std::set<std::string> seen;
    for (auto& c : cols) {
        if (c.name.empty()) throw Error("字段名不能为空。");
        if (hidden_column(c.name)) throw Error("字段名“" + c.name.substr(1) + "”无效。");
        if (!seen.insert(text::ascii_lower(c.name)).second) throw Error("字段“" + c.name + "”在表中定义了多次。");
    }
}

// Declares only the names and Jet declarations, with no NOT NULL or keys; rebuild_table and select
// ... into use it.
std::string Catalog::create_table_sql(const std::string& name, const std::vector<ColumnInfo>& cols) {
    std::string sql = "CREATE TABLE main." + quote_ident(name) + " (";
    for (size_t i = 0; i < cols.size(); ++i) {
        if (i) sql += ", ";
        sql += quote_ident(cols[i].name) + " " + sqlite_column_decl(cols[i].type, cols[i].size);
    }
    return sql + ")";
}

// ---- the engine's catalog interface

std::vector<std::string> Catalog::tables() const {
    std::vector<std::string> out;
    // Tables missing from the catalog have a NULL seq and sort after the listed ones, among
    // themselves by sqlite_master rowid. The join compares under the catalog column's NOCASE
    // collation.
    Stmt st(db_, std::string("SELECT m.name FROM main.sqlite_master m LEFT JOIN main.") + kCatalog +
                     " c ON c.name = m.name WHERE m.type = 'table' ORDER BY c.seq IS NULL, c.seq, m.rowid");
    while (st.step()) {
        std::string n = st.text(0);
        if (!internal_name(n)) out.push_back(n);
    }
    return out;
}

std::vector<std::string> Engine::tables() { return impl_->catalog.tables(); }

bool Engine::has_table(const std::string& table) { return impl_->catalog.table_exists(table); }

std::vector<ColumnInfo> Engine::table_columns(const std::string& table) { return impl_->catalog.columns_of(table); }

// Only the Jet names are returned; SQLite names and key columns stay inside the catalog.
std::vector<std::string> Engine::table_indexes(const std::string& table) {
    std::vector<std::string> out;
    for (auto& ix : impl_->catalog.indexes_of(table)) out.push_back(ix.jet_name);
    return out;
}

}  // namespace tarnelo::engine::sql
