// A Jet 4 (Access 2000) database file written by the program itself: the empty database and new tables in it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/isam/driver.h"

namespace tarnelo::isam::jet4 {

// The bytes of an empty Jet 4 database with no user table.
const std::vector<unsigned char>& empty_database();

// Writes empty_database() to path, replacing a file that is there. False when the file cannot be written.
bool write_empty_database(const std::string& path);

// Adds a table to an existing Jet 4 file written by this writer. Throws Error when the table exists already, a
// name is not allowed, or the file is no such database (a file made by Access keeps indexes on its catalog that
// this writer does not maintain, so it is refused). The table is built in a copy beside the file; commit() puts
// the copy in its place, and a writer destroyed without commit leaves the file byte for byte as it was.
std::unique_ptr<RowWriter> create_table(const std::string& path, const std::string& table,
                                        const std::vector<Column>& columns);

// True when Jet allows name as a table or column name: 1 to 64 characters, no leading blank, none of
// . ! ` [ ] and no control characters.
bool is_valid_object_name(const std::string& name);

}  // namespace tarnelo::isam::jet4
