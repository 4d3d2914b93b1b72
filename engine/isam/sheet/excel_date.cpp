#include "engine/isam/sheet/excel_date.h"

namespace tarnelo::isam::sheet {

namespace {
constexpr double k1904Offset = 1462;  // 1904-01-01 as a Jet day
constexpr double kPhantomDay = 60;    // Excel's 29 February 1900
constexpr double kMarch1900 = 61;     // the first day on which both count alike
}  // namespace

double jet_from_excel(double excel, bool date1904) {
    if (date1904) return excel + k1904Offset;
    if (excel >= 1 && excel < kPhantomDay) return excel + 1;
    return excel;  // the phantom day stays 60: 1900-02-28 in Jet's count
}

double excel_from_jet(double jet, bool date1904) {
    if (date1904) return jet - k1904Offset;
    if (jet >= 1 && jet < kMarch1900) return jet - 1;
    return jet;
}

}  // namespace tarnelo::isam::sheet
