// The workbook written to every .xlsx export target before its sheet is added (template.xlsx, embedded).
#pragma once

#include <vector>

namespace tarnelo::resources {

const std::vector<unsigned char>& embedded_workbook();

}  // namespace tarnelo::resources
