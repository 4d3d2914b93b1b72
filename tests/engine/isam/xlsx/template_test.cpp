/*
 * Checks the bundled starter workbook. The first test rebuilds it with write_package from the
 * template parts and requires byte equality with the embedded copy, so the copy and its builder
 * cannot drift apart. The second test copies the embedded bytes to disk and exports a two-column
 * table into that file through the xlsx driver. It then uses openpyxl to confirm that the note
 * sheet keeps its value, merged range, fill, font, alignment, named style and theme colours, and
 * that the exported sheet follows it. Finally it checks that the driver lists both sheets, each
 * with a trailing dollar sign.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/isam/xlsx/package.h"
#include "engine/isam/xlsx/xlsx_driver.h"
#include "resources/xlsx/embedded_workbook.h"
#include "resources/xlsx/template_parts.h"
#include "test_util.h"

using namespace tarnelo;
using namespace xlsx_test;

TEST(XlsxTemplate, EmbeddedBytesAreWhatOurWriterMakes) {
    TempDir dir;
    std::string f = dir.file("again.xlsx");
    isam::xlsx::write_package(f, {}, resources::xlsx_template_parts(), true);
    const auto& embedded = resources::embedded_workbook();
    EXPECT_EQ(file_bytes(f), std::string(embedded.begin(), embedded.end()))
        << "rebuild resources/xlsx/template.xlsx with make_xlsx_template";
}

TEST(XlsxTemplate, NoteSheetThenTheExportedSheet) {
    TempDir dir;
    std::string f = dir.file("result.xlsx");
    const auto& bytes = resources::embedded_workbook();
    // The embedded workbook is written first, so create_target appends the exported sheet after
    // the note sheet instead of making a new file.
    std::ofstream(f, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    auto driver = isam::xlsx::make_driver();
    auto w = driver->create_target({isam::parse_connect("Excel 12.0;DATABASE=" + f), "1_1"},
                                   {{"名称", engine::JetType::Text}, {"日期", engine::JetType::DateTime}});
    w->write({std::string("甲"), engine::date_serial(2009, 6, 8)});
    w->commit();
    std::string out = run_python(dir, R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
c = ws["A1"]
print(wb.sheetnames, c.value, [str(r) for r in ws.merged_cells.ranges])
print(c.fill.patternType, c.fill.fgColor.theme, c.font.name, c.font.sz, c.font.color.theme, c.font.b)
print(c.alignment.horizontal, c.alignment.vertical, c.style)
print(b'<a:accent1><a:srgbClr val="4F81BD"/>' in wb.loaded_theme, b'<a:lt1><a:sysClr val="window" lastClr="FFFFFF"/>' in wb.loaded_theme)
r = wb["1_1"]
print(r["A1"].value, r["B1"].value, r["A2"].value, r["B2"].value)
)PY",
                                 {f});
    // Each output line comes from one print in the script: sheet names, A1 and merges; fill and
    // font; alignment and style; two theme-colour checks; the exported header and first row.
    EXPECT_EQ(out,
              "['结果见表二', '1_1'] 结果请见表二 ['A1:E4']\n"
              "solid 4 宋体 11.0 0 False\n"
              "center center 强调文字颜色 1\n"
              "True True\n"
              "名称 日期 甲 2009-06-08 00:00:00\n");
    EXPECT_EQ(driver->list_tables(isam::parse_connect("Excel 12.0;DATABASE=" + f)),
              (std::vector<std::string>{"结果见表二$", "1_1$"}));
}
