// The "Excel 8.0" external database: sheets of an .xls workbook as sources ("[Excel 8.0;DATABASE=f].[Sheet1$]",
// also with "HDR=NO;IMEX=1;") and as targets ("[Excel 8.0;DATABASE=f].[R]").
#pragma once

#include <memory>

#include "engine/isam/driver.h"

namespace tarnelo::isam::xls {

std::unique_ptr<Driver> make_driver();

}  // namespace tarnelo::isam::xls
