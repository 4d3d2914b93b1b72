// Binding: every table reference of a statement bound to what it names, before anything is read. A name of the
// working database becomes its table with its Jet columns (from the catalog); an external table (or, on a folder
// connection, every name) becomes the external source to read, with the way the statement reads it. Binding
// does no I/O on external files: a statement that names a missing file and a missing table fails on the table,
// and a file is opened only by the read stage (external_reader.h).
//
// Column names are bound by the translator, against the scopes it builds from these tables: an external
// table's columns are known only once its file is read.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/isam/driver.h"
#include "engine/sql/ast.h"
#include "engine/sql/catalog.h"

namespace tarnelo::engine::sql {

struct BoundTable {
    enum Kind { Stored, External } kind = Stored;
    std::string alias;  // the name columns are qualified with
    // Stored: the working-database table (its name as made), its columns and its row-id autonumber, if any.
    std::string table;
    std::vector<ColumnInfo> cols;  // External: filled by the read stage
    std::string rowid_counter;
    // External: what to read and how.
    isam::ExternalRef ref;
    enum class Read {
        Copy,        // into a temporary table before the statement runs
        ScanOnce,    // the statement scans it once: a text file may be read straight (source_table.h)
        IntoTarget,  // its rows go straight into the table a make-table statement makes (fast_paths.h)
    } read = Read::Copy;
    // Filled by the read stage: the temporary table that holds (or reads) the rows.
    std::string temp;
};

struct BoundStatement {
    std::unordered_map<const TableRef*, BoundTable> tables;  // Named and External references
    std::vector<const TableRef*> externals;                  // the external sources, in the statement's order
    const BoundTable& operator[](const TableRef& t) const { return tables.at(&t); }
};

class Binder {
public:
    // `folder`: the connection's folder, whose files every name of a table names.
    Binder(const Catalog& catalog, const std::optional<isam::ConnectInfo>& folder)
        : catalog_(catalog), folder_(folder) {}

    // The statement's own select (a row select, the select of select ... into or of insert ... select).
    BoundStatement bind(const Select& s);
    BoundStatement bind(const Insert& ins);  // its values and its select; the target is the executor's
    BoundStatement bind(const Update& u);
    BoundStatement bind(const Delete& d);

private:
    void select(const Select& s, bool outermost);
    void from(const std::vector<std::unique_ptr<TableRef>>& from, bool outermost);
    void table(const TableRef& t, std::vector<std::string>& aliases, BoundTable::Read read);
    void expr(const Expr* e);
    void external(const TableRef& t, isam::ExternalRef ref, std::string alias, BoundTable::Read read);

    const Catalog& catalog_;
    const std::optional<isam::ConnectInfo>& folder_;
    BoundStatement out_;
};

// The external reference of a file of a folder connection: "[a#txt]" names the file "a.txt".
isam::ExternalRef folder_ref(const isam::ConnectInfo& folder, const std::string& name);

}  // namespace tarnelo::engine::sql
