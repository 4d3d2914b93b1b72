// The dBASE III driver: .dbf files with their .dbt memo file and .cpg code-page mark, as sources
// ("[dBASE III;DATABASE=d].a.dbf") and targets ("[DBASE III;DATABASE=d].b.dbf").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/isam/driver.h"

namespace tarnelo::isam::dbase {

// The registered factory.
std::unique_ptr<Driver> make_dbase_driver();

// Reads the .dbf at `path` (memo from the .dbt beside it), streaming. Throws Error on a damaged file.
std::unique_ptr<RowReader> open_dbf(const std::string& path);

// Creates the .dbf at `path` (an existing file is an error), with a .dbt when a column holds memo text and a .cpg
// naming the code page written. Nothing stands at `path` until commit.
std::unique_ptr<RowWriter> create_dbf(const std::string& path, const std::vector<Column>& columns);

// Windows code page of a dBASE language driver byte (0 when unknown), and the byte for a code page.
int code_page_of_language_id(unsigned char id);
unsigned char language_id_of_code_page(int code_page);

// The encoding named by a .cpg file's text ("936", "UTF-8", "CP1252", ...), empty when unknown.
std::string encoding_of_cpg(const std::string& cpg_text);

}  // namespace tarnelo::isam::dbase
