// The working database: 结果表.mdb (Jet mode) or 结果表.accdb (ACE mode) in the program's folder, an SQLite
// file created from the embedded image of its mode. No routine stores the mode: each decides it afresh from
// its deciding file name.
#pragma once

#include <string>
#include <vector>

namespace tarnelo::workspace {

// ACE mode when the lower-cased extension of the deciding file name is "xlsx"; Jet mode otherwise, also
// for an empty name.
bool is_ace_mode(const std::string& deciding_file_name);

// data folder + "/结果表.accdb" or "/结果表.mdb": the user's data folder plays the program folder's part.
std::string work_database_path(bool ace);
// "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + folder + "/结果表.accdb;Persist Security Info=False",
// or the Jet 4.0 form with 结果表.mdb.
std::string work_connection_string(bool ace);
std::string work_connection_string_for(const std::string& deciding_file_name);

// Writes the embedded database of the mode to the working database's path when that file is missing.
// False when it was missing and could not be written.
bool create_work_database_if_missing(bool ace);

// Drops the table from the working database when a table of exactly that name (case-sensitive) is there.
// selected_opened_file: the text of the opened-file list's selected entry (empty when none is selected),
// which decides the mode.
void drop_work_table_if_exists(const std::string& table, const std::string& selected_opened_file);

// Fills names with the user tables of an .mdb / .accdb file, in the file's order. False when the file could
// not be opened (the list is then empty).
bool list_access_tables(const std::string& file, std::vector<std::string>& names);

// Compacts the database at path: 0 done, 1 the compaction engine cannot be created, 2 the engine reported an
// error, 3 a file step failed. The progress window is shown meanwhile. The database file is never missing:
// the compacted copy is written beside it and renamed over it.
int compact_database(const std::string& path, const std::string& password = {});

}  // namespace tarnelo::workspace
