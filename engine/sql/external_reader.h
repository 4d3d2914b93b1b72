// The read stage: the external sources a bound statement names (binder.h), each opened through its driver and
// checked (at most 255 columns, each name once), then made a temporary table of the statement: a copy of its
// rows, a straight reader of a text file that the statement scans once (source_table.h), or, for a make-table
// statement that copies one external table, an empty table while the reader waits in the context to fill the
// new table. Fills each bound source's columns and temporary table.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

#include "engine/isam/driver.h"
#include "engine/sql/binder.h"
#include "engine/sql/statement_context.h"

namespace tarnelo::engine::sql {

void read_externals(BoundStatement& bound, StatementContext& ctx);

// Stores every row of reader into table (quoted, with its schema) as it is; gives the row count.
long long insert_rows(sqlite3* db, std::unique_ptr<isam::RowReader> reader, const std::string& table, size_t n);

}  // namespace tarnelo::engine::sql
