// The two embedded working databases: empty SQLite files (application id "TJET" and "TACE"), written byte
// for byte to 结果表.mdb and 结果表.accdb when an import finds the file missing.
#pragma once

#include <string_view>

namespace tarnelo::resources {

std::string_view embedded_jet_work_database();
std::string_view embedded_ace_work_database();

}  // namespace tarnelo::resources
