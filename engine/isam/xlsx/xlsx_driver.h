// The "Excel 12.0" external database: sheets of an .xlsx workbook as sources ("[Excel 12.0;DATABASE=f].[S$]",
// with HDR=NO;IMEX=1 the first row is data) and as targets ("[Excel 12.0;DATABASE=f].[R]").
#pragma once

#include <memory>

#include "engine/isam/driver.h"

namespace tarnelo::isam::xlsx {

std::unique_ptr<Driver> make_driver();

}  // namespace tarnelo::isam::xlsx
