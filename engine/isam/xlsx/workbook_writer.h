// Writing a sheet into an .xlsx workbook: a new workbook, or a new sheet added to an existing one by
// editing its package. Rows stream to a scratch file; the package is written under a temporary name and
// renamed over the target on commit, so a failed export leaves the target as it was.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/isam/driver.h"

namespace tarnelo::isam::xlsx {

// Throws Error when the sheet name cannot be used, the workbook holds a sheet of that name already,
// an existing file is no readable workbook, or the columns are more than a sheet holds.
std::unique_ptr<RowWriter> create_sheet_writer(const std::string& path, const std::string& sheet_name,
                                               const std::vector<Column>& columns);

// Column letters of a 0-based column: 0 -> "A", 26 -> "AA".
std::string column_letters(size_t col);

}  // namespace tarnelo::isam::xlsx
