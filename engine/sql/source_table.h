// An external table that a statement reads straight, as an SQLite virtual table over the driver's rows, instead
// of a copy in a temporary table made before the statement runs. Meant for a source the statement scans once
// (the only table of its FROM); a scan that starts again opens the source anew. Asked for the rows grouped by
// one text column, the table gives them sorted by that column's text key (functions::jet_text_key), the rows of
// one group in the source's order, so SQLite groups them without a sort of its own.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/isam/driver.h"

namespace tarnelo::engine::sql {

struct SourceTable {
    std::vector<Column> columns;
    std::unique_ptr<isam::RowReader> reader;                   // the first scan's rows
    std::function<std::unique_ptr<isam::RowReader>()> reopen;  // the rows of every later scan
};

// Registers the module on a connection (once, when it is opened).
void register_source_module(sqlite3* db);

// Creates the virtual table temp.name over the source; DROP TABLE takes it away. Throws Error.
void create_source_table(sqlite3* db, const std::string& name, SourceTable source);

}  // namespace tarnelo::engine::sql
