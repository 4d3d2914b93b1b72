// The parts of the workbook that every .xlsx result starts from: one sheet "结果见表二" whose merged cell
// A1:E4 says "结果请见表二" (white 11-point 宋体 on the theme's first accent colour, centred both ways).
// make_xlsx_template writes them into template.xlsx, which the program embeds byte for byte.
#pragma once

#include <vector>

#include "engine/isam/xlsx/package.h"

namespace tarnelo::resources {

std::vector<isam::xlsx::PartData> xlsx_template_parts();

}  // namespace tarnelo::resources
