#pragma once

#include <string>
#include <vector>

#include "engine/isam/driver.h"
#include "tests/support/temp_dir.h"

namespace xlsx_test {

using tarnelo::test::TempDir;

// Runs a script with the system's python3 (which has openpyxl); returns its standard output. Fails the
// test on a non-zero exit.
std::string run_python(const TempDir& dir, const std::string& script, const std::vector<std::string>& args = {});

struct Table {
    std::vector<tarnelo::isam::Column> columns;
    std::vector<std::vector<tarnelo::isam::Value>> rows;
};
Table read_all(tarnelo::isam::RowReader& reader);

std::string file_bytes(const std::string& path);

}  // namespace xlsx_test
