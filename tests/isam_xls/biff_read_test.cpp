// Reading Excel-made and xlwt-made workbooks cell by cell.
#include <gtest/gtest.h>

#include "engine/isam/xls/biff_reader.h"

using namespace tarnelo::isam::xls;
using tarnelo::isam::sheet::Cell;

namespace {
const std::string kReal = "/work/shared/fixtures/real/";

// Reads every row of the named worksheet until next_row reports no more.
std::vector<std::vector<Cell>> all_rows(const Workbook& wb, const std::string& name) {
    auto rows = wb.rows(wb.find_worksheet(name));
    std::vector<std::vector<Cell>> out;
    std::vector<Cell> r;
    while (rows->next_row(r)) out.push_back(r);
    return out;
}
}  // namespace

TEST(BiffRead, FormateSheetsAndCells) {
    auto wb = Workbook::open(kReal + "Formate.xls");
    EXPECT_EQ(wb->worksheet_names(), (std::vector<std::string>{"Blätt1", "ÖÄÜ", "Blätt3", "Formate"}));
    // The lower-case name finds "Blätt1", so the lookup ignores that letter case.
    auto rows = all_rows(*wb, "blätt1");
    ASSERT_EQ(rows.size(), 10u);
    // Each cell's kind, number, text and shown text are printed; only the row count is checked.
    for (auto& r : rows) {
        for (auto& c : r) std::printf("[%d %g '%s' '%s'] ", (int)c.kind, c.number, c.text.c_str(), c.shown.c_str());
        std::printf("\n");
    }
}
