// Access databases named in SQL as "[;DATABASE=f.mdb].t": tables read through mdbtools' libmdb (Jet 3, Jet 4 and
// unencrypted ACE files), new tables written by the Jet 4 writer.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/isam/driver.h"

namespace tarnelo::isam::access {

// The table name as it follows "].": trailing blanks and line breaks dropped (the table drop-down appends CR LF).
// Throws Error when nothing is left or the name holds a blank, which a bare name after "]." cannot.
std::string clean_table_name(std::string_view name);

// The user tables of an Access file (plain tables only: no system tables, queries or links), in the file's order.
// Throws Error when the file is missing or is no readable Access database.
std::vector<std::string> list_user_tables(const std::string& path);

// Reads one user table, its rows in the file's order. The name is matched without regard to letter case.
std::unique_ptr<RowReader> open_table(const std::string& path, const std::string& table);

std::unique_ptr<Driver> make_driver();

}  // namespace tarnelo::isam::access
