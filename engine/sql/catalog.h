// The catalog: the working database's tables (found case-blind, kept in creation order in kCatalog), their Jet
// columns as declared in SQLite, and their indexes under per-table names. It reads and writes the schema of the
// working database and nothing else; every stage that needs a table's columns or indexes asks it.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "engine/sql/engine.h"

namespace tarnelo::engine::sql {

inline constexpr const char* kCatalog = "_tarnelo_tables";
// Makes the catalog in a database: the order in which tables were made, which SQLite does not keep.
void create_catalog(sqlite3* db, bool if_missing);

// The engine's mark in the names it makes for itself: the unit separator, a control character that no name a
// statement gives may hold (check_column_names refuses it at the start of a column name). It serves three
// namespaces that never meet, so one mark serves them all:
//   - an index's SQLite name is its table + kEngineMark + its Jet name (schema objects, split by indexes_of);
//   - a dropped column whose values were not rewritten away keeps its place under a name that starts with
//     kEngineMark (a table's columns, skipped by columns_of);
//   - the translator's own columns of a select (TOP's ranks and keys) start with it (a select's outputs).
inline constexpr char kEngineMark = '\x1f';
bool hidden_column(const std::string& name);
// The declared type of an autonumber column that stores nothing: its value is the row id. Added to a table
// whose row ids are 1, 2, 3 ... it numbers the rows as a counter column would, without a rewrite of the table.
inline constexpr const char* kRowidCounterDecl = "JET_ROWID_COUNTER";

// Names the engine keeps for itself (its catalog, SQLite's own tables).
bool internal_name(const std::string& n);

// A column of a table as SQLite reads it, the table named `ref`: its row-id autonumber reads the row id.
std::string stored_column_sql(const std::string& ref, const std::string& rowid_counter, const ColumnInfo& c);

class Catalog {
public:
    explicit Catalog(sqlite3* db) : db_(db) {}

    bool table_exists(const std::string& name) const;
    // The name as the table was made (the case a statement writes it in may differ).
    std::string stored_name(const std::string& name) const;
    void require_table(const std::string& name) const;
    // The Jet columns of a table; rowid_counter, when given, receives the name of its row-id autonumber.
    std::vector<ColumnInfo> columns_of(const std::string& table, std::string* rowid_counter = nullptr) const;
    std::string rowid_counter(const std::string& table) const;
    // SELECT of every column of a table, by name.
    std::string table_select_sql(const std::string& table) const;
    // User tables in creation order.
    std::vector<std::string> tables() const;
    void add(const std::string& table);
    void remove(const std::string& table);

    struct IndexInfo {
        std::string jet_name, sqlite_name, sql;
        std::vector<std::string> cols;
    };
    std::vector<IndexInfo> indexes_of(const std::string& table) const;

    void check_new_table_name(const std::string& name) const;
    static void check_column_names(const std::vector<ColumnInfo>& cols);
    static std::string create_table_sql(const std::string& name, const std::vector<ColumnInfo>& cols);

private:
    sqlite3* db_;
};

}  // namespace tarnelo::engine::sql
