#pragma once

#include <string>
#include <vector>

#include "engine/isam/driver.h"

namespace xlsx_test {

// A fresh folder for one test, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
private:
    std::string dir_;
};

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
