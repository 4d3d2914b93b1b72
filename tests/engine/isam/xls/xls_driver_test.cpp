// The Excel 8.0 driver against independent implementations: workbooks that xlwt writes are read by us,
// workbooks we write are read by xlrd, and a sheet added to a workbook keeps the sheets it had.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/isam/driver.h"
#include "test_util.h"

using namespace tarnelo;
using engine::Column;
using engine::Error;
using engine::JetType;
using engine::Value;
using xls_test::python;
using xls_test::quote;
using xls_test::TempDir;

namespace {

std::shared_ptr<isam::Driver> driver() {
    // The static initialiser runs install_builtin_drivers once, on the first call, however many
    // tests use driver().
    static bool installed = [] {
        isam::install_builtin_drivers();
        return true;
    }();
    (void)installed;
    return isam::find_driver(isam::parse_connect("Excel 8.0;DATABASE=x.xls"));
}

isam::ExternalRef ref(const std::string& connect, const std::string& object) {
    return {isam::parse_connect(connect), object};
}

// Reads until next() returns false; row is reused and copied into the result on each step.
std::vector<std::vector<Value>> read_all(isam::RowReader& r) {
    std::vector<std::vector<Value>> rows;
    std::vector<Value> row;
    while (r.next(row)) rows.push_back(row);
    return rows;
}

// xlwt script: a header row with a gap in column H and "数" twice, ten data rows, row 11 with only
// 'late' in column B, then a sheet holding one value and an empty one.
const char* kXlwtBook = R"(
import sys, datetime, xlwt
wb = xlwt.Workbook(encoding='utf-8')
s = wb.add_sheet('数据 表')
date = xlwt.easyxf(num_format_str='yyyy-mm-dd hh:mm')
money = xlwt.easyxf(num_format_str='"¥"#,##0.00')
for c, h in enumerate(['名字', '数', '日期', '真假', '钱', '混合', 'a.b', None, '数']):
    if h is not None: s.write(0, c, h)
for i in range(1, 11):
    s.write(i, 0, '张三%d' % i)
    s.write(i, 1, i * 1.5)
    s.write(i, 2, datetime.datetime(2009, 6, 8 + i, 10, 30), date)
    s.write(i, 3, i % 2 == 0)
    s.write(i, 4, i * 100.25, money)
    s.write(i, 5, 'x' if i == 3 else i)
    s.write(i, 6, 'v')
    s.write(i, 7, i)
    s.write(i, 8, i)
s.write(11, 1, 'late')
wb.add_sheet('Sheet2').write(0, 0, 'only')
wb.add_sheet('第三 张')
wb.save(sys.argv[1])
)";

}  // namespace

TEST(isam_xls_driver, IsInstalledForExcel8) {
    // The name comes back lower-cased.
    EXPECT_EQ(driver()->name(), "excel 8.0");
    // No driver answers to Excel 5.5, so the lookup throws.
    EXPECT_THROW(isam::find_driver(isam::parse_connect("Excel 5.5;DATABASE=x.xls")), Error);
}

TEST(isam_xls_driver, ReadsWorkbookWrittenByXlwt) {
    TempDir dir;
    std::string f = dir.file("xlwt.xls");
    python(dir, kXlwtBook, quote(f));
    // Each sheet becomes a table named with a "$" suffix, in workbook order, the empty third sheet
    // included.
    EXPECT_EQ(driver()->list_tables(isam::parse_connect("Excel 8.0;DATABASE=" + f)),
              (std::vector<std::string>{"数据 表$", "Sheet2$", "第三 张$"}));

    auto reader = driver()->open_source(ref("Excel 8.0;DATABASE=" + f, "数据 表$"));
    const auto& cols = reader->columns();
    // Column B holds numbers and then 'late', so it is Text; the empty header of column H becomes
    // F8 from its 1-based position; "a.b" has its dot turned into "#"; the second "数" gets the
    // suffix 1.
    std::vector<std::pair<std::string, JetType>> want = {
        {"名字", JetType::Text}, {"数", JetType::Text},     {"日期", JetType::DateTime},
        {"真假", JetType::Bit},  {"钱", JetType::Currency}, {"混合", JetType::Text},
        {"a#b", JetType::Text},  {"F8", JetType::Double},   {"数1", JetType::Double}};
    ASSERT_EQ(cols.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(cols[i].name, want[i].first) << i;
        EXPECT_EQ(cols[i].type, want[i].second) << i;
    }
    auto rows = read_all(*reader);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(std::get<std::string>(rows[0][0]), "张三1");
    EXPECT_EQ(std::get<std::string>(rows[0][1]), "1.5");  // the column became text; nothing became Null
    EXPECT_DOUBLE_EQ(std::get<double>(rows[0][2]), engine::date_serial(2009, 6, 9, 10, 30));
    // Jet booleans: false is 0 and true is -1; rows[0] is i = 1, odd, so false.
    EXPECT_EQ(std::get<std::int64_t>(rows[0][3]), 0);
    EXPECT_EQ(std::get<std::int64_t>(rows[1][3]), -1);
    EXPECT_DOUBLE_EQ(std::get<double>(rows[0][4]), 100.25);
    // The mixed column is Text and its numbers keep their text form.
    EXPECT_EQ(std::get<std::string>(rows[0][5]), "1");
    EXPECT_EQ(std::get<std::string>(rows[2][5]), "x");
    EXPECT_DOUBLE_EQ(std::get<double>(rows[9][8]), 10);
    EXPECT_EQ(std::get<std::string>(rows[10][1]), "late");
    // Row 11 has a value only in column B, so the others are Null.
    EXPECT_TRUE(engine::is_null(rows[10][0]));

    // HDR=NO: the names are F1..F9 and the header row is data.
    auto raw = driver()->open_source(ref("Excel 8.0;HDR=NO;IMEX=1;DATABASE=" + f, "数据 表$"));
    ASSERT_EQ(raw->columns().size(), 9u);
    EXPECT_EQ(raw->columns()[0].name, "F1");
    // With the header row as data, column C has text above dates, which makes it Text; the dates
    // then come back as text.
    EXPECT_EQ(raw->columns()[2].type, JetType::Text);  // a header text above dates
    auto raw_rows = read_all(*raw);
    // 12 rows: the header row plus the 11 data rows.
    ASSERT_EQ(raw_rows.size(), 12u);
    EXPECT_EQ(std::get<std::string>(raw_rows[0][2]), "日期");
    EXPECT_EQ(std::get<std::string>(raw_rows[1][2]), "2009/6/9 10:30:00");

    EXPECT_THROW(driver()->open_source(ref("Excel 8.0;DATABASE=" + f, "无此表$")), Error);
    EXPECT_THROW(driver()->open_source(ref("Excel 8.0;DATABASE=" + dir.file("none.xls"), "Sheet1$")), Error);
}

TEST(isam_xls_driver, ReadsExcelMadeFixtures) {
    const std::string f = TARNELO_REAL_FIXTURES "/Formate.xls";
    EXPECT_EQ(driver()->list_tables(isam::parse_connect("Excel 8.0;DATABASE=" + f)),
              (std::vector<std::string>{"Blätt1$", "ÖÄÜ$", "Blätt3$", "Formate$"}));
    auto r = driver()->open_source(ref("Excel 8.0;HDR=NO;IMEX=1;DATABASE=" + f, "Blätt1$"));
    // Blank third cells of Blätt1 add no column.
    ASSERT_EQ(r->columns().size(), 2u);
    EXPECT_EQ(r->columns()[1].type, JetType::Text);  // dates, then percentages and money: mixed
    auto rows = read_all(*r);
    ASSERT_EQ(rows.size(), 10u);
    // 2005/2/23 is the Jet serial 38406 seen in the reader test, now as text.
    EXPECT_EQ(std::get<std::string>(rows[1][1]), "2005/2/23");
    EXPECT_EQ(std::get<std::string>(rows[6][1]), "97.4%");

    auto ragged = driver()->open_source(ref("Excel 8.0;DATABASE=" TARNELO_REAL_FIXTURES "/ragged.xls", "Sheet1$"));
    // Four columns though the header row "abc" fills three, since a later row reaches column D;
    // the header row is consumed, leaving four data rows.
    EXPECT_EQ(ragged->columns().size(), 4u);
    auto rr = read_all(*ragged);
    ASSERT_EQ(rr.size(), 4u);
    EXPECT_TRUE(engine::is_null(rr[0][2]));
    EXPECT_EQ(std::get<std::string>(rr[3][3]), "l");
}

namespace {

// One column for each Jet type written here, plus a last Text column that only ever gets Nulls.
std::vector<Column> all_type_columns() {
    return {{"文本", JetType::Text}, {"数", JetType::Double},    {"日期", JetType::DateTime},
            {"是否", JetType::Bit},  {"钱", JetType::Currency},  {"长", JetType::Long},
            {"备注", JetType::Memo}, {"小数", JetType::Decimal}, {"空", JetType::Text}};
}

// Writes the header and three fixed rows, then extra_unique_strings rows, each with a distinct
// string whose length varies with i % 50, to grow the shared string table.
void write_sample(const std::string& file, const std::string& sheet, int extra_unique_strings) {
    auto w = driver()->create_target(ref("Excel 8.0;DATABASE=" + file, sheet), all_type_columns());
    // The memo is 10000 'm' plus 尾, three bytes in UTF-8, so it reads back as 10003 bytes; the
    // Decimal "12.5" is expected by xlrd as the number 12.5, while "abc" stays text.
    w->write({std::string("中文 ü 😀"), 1.25, engine::date_serial(2009, 6, 8), std::int64_t{-1}, 12.3456,
              std::int64_t{2000000000}, std::string(10000, 'm') + "尾", std::string("12.5"), Value{}});
    w->write({std::string(""), -0.1, engine::date_serial(2009, 6, 8, 13, 45, 30), std::int64_t{0}, 0.0,
              std::int64_t{-5}, std::string("短"), std::string("abc"), Value{}});
    // 1900-1-1 as a date is Excel's day 1, which kCheckSample checks.
    w->write({Value{}, Value{}, engine::date_serial(1900, 1, 1), Value{}, Value{}, Value{}, Value{}, Value{}, Value{}});
    for (int i = 0; i < extra_unique_strings; ++i)
        w->write({std::string("串") + std::to_string(i) + std::string(i % 50, 'z'), double(i), Value{}, Value{},
                  Value{}, Value{}, Value{}, Value{}, Value{}});
    w->commit();
}

// Arguments: the file, sheet names joined by "|", the number of extra rows n, and optionally the
// sheet to check (the last by default); nrows must be 4 + n, the header plus three fixed rows.
const char* kCheckSample = R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
names = sys.argv[2].split('|')
assert b.sheet_names() == names, b.sheet_names()
s = b.sheet_by_name(sys.argv[4] if len(sys.argv) > 4 else names[-1])
n = int(sys.argv[3])
assert s.nrows == 4 + n and s.ncols == 9, (s.nrows, s.ncols)
fmt = lambda c: b.format_map[b.xf_list[c.xf_index].format_key].format_str
assert [c.value for c in s.row(0)] == ['文本','数','日期','是否','钱','长','备注','小数','空'], s.row(0)
r = s.row(1)
assert r[0].value == '中文 ü 😀', r[0]
assert r[1].ctype == xlrd.XL_CELL_NUMBER and r[1].value == 1.25
assert r[2].ctype == xlrd.XL_CELL_DATE and xlrd.xldate_as_tuple(r[2].value, b.datemode) == (2009,6,8,0,0,0)
assert r[3].ctype == xlrd.XL_CELL_BOOLEAN and r[3].value == 1
assert r[4].value == 12.3456 and '¥' in fmt(r[4]), fmt(r[4])
assert r[5].value == 2000000000.0
assert r[6].value == 'm' * 10000 + '尾'
assert r[7].ctype == xlrd.XL_CELL_NUMBER and r[7].value == 12.5
r = s.row(2)
assert r[0].ctype == xlrd.XL_CELL_EMPTY
assert r[1].value == -0.1
assert xlrd.xldate_as_tuple(r[2].value, b.datemode) == (2009,6,8,13,45,30), r[2]
assert r[3].ctype == xlrd.XL_CELL_BOOLEAN and r[3].value == 0
assert r[5].value == -5.0 and r[7].value == 'abc'
assert s.cell(3, 2).value == 1.0  # Excel's day 1 is 1900-1-1 (xlrd declines days before March 1900)
assert s.cell(3, 0).ctype == xlrd.XL_CELL_EMPTY
for i in range(n):
    assert s.cell(4 + i, 0).value == '串%d' % i + 'z' * (i % 50), i
    assert s.cell(4 + i, 1).value == float(i)
print('OK')
)";

}  // namespace

TEST(isam_xls_driver, WritesWorkbookThatXlrdReads) {
    TempDir dir;
    std::string f = dir.file("out.xls");
    write_sample(f, "结果 1", 3000);  // enough strings for several CONTINUE records
    EXPECT_EQ(python(dir, kCheckSample, quote(f) + " '结果 1' 3000"), "OK\n");
    // No temporary file is left beside the workbook after commit.
    EXPECT_FALSE(fs::exists(f + ".tmp"));

    // Read back by ourselves: the guessed types and the values.
    auto r = driver()->open_source(ref("Excel 8.0;DATABASE=" + f, "结果 1$"));
    const auto& cols = r->columns();
    // The empty last column still counts because its header has a name.
    ASSERT_EQ(cols.size(), 9u);  // the last column has a name and no values
    EXPECT_EQ(cols[0].type, JetType::Text);
    EXPECT_EQ(cols[1].type, JetType::Double);
    EXPECT_EQ(cols[2].type, JetType::DateTime);
    EXPECT_EQ(cols[3].type, JetType::Bit);
    EXPECT_EQ(cols[4].type, JetType::Currency);
    EXPECT_EQ(cols[6].type, JetType::Memo);
    auto rows = read_all(*r);
    // 3003 = 3 fixed rows + 3000 extra.
    ASSERT_EQ(rows.size(), 3003u);
    EXPECT_EQ(std::get<std::string>(rows[0][0]), "中文 ü 😀");
    EXPECT_DOUBLE_EQ(std::get<double>(rows[1][2]), engine::date_serial(2009, 6, 8, 13, 45, 30));
    EXPECT_DOUBLE_EQ(std::get<double>(rows[2][2]), engine::date_serial(1900, 1, 1));
    EXPECT_EQ(std::get<std::int64_t>(rows[0][3]), -1);
    EXPECT_DOUBLE_EQ(std::get<double>(rows[0][4]), 12.3456);
    EXPECT_EQ(std::get<std::string>(rows[0][6]).size(), 10000u + 3);
    // 2999 % 50 = 49, so 49 'z' follow.
    EXPECT_EQ(std::get<std::string>(rows[3002][0]), "串2999" + std::string(2999 % 50, 'z'));
}

TEST(isam_xls_driver, AddsSheetBesideTheSheetsOfAWorkbook) {
    TempDir dir;
    const char* compare = R"(
import sys, xlrd
a = xlrd.open_workbook(sys.argv[1], formatting_info=True)
b = xlrd.open_workbook(sys.argv[2], formatting_info=True)
assert b.sheet_names()[:a.nsheets] == a.sheet_names(), b.sheet_names()
def dump(bk, s):
    out = []
    for r in range(s.nrows):
        for c in range(s.ncols):
            x = s.cell(r, c)
            xf = bk.xf_list[x.xf_index]
            f = bk.font_list[xf.font_index]
            out.append((r, c, x.ctype, x.value, bk.format_map[xf.format_key].format_str, f.bold, f.name,
                        xf.background.pattern_colour_index))
    return out, s.merged_cells, sorted((k, v.width) for k, v in s.colinfo_map.items())
for i in range(a.nsheets):
    assert dump(a, a.sheet_by_index(i)) == dump(b, b.sheet_by_index(i)), a.sheet_names()[i]
print(b.nsheets)
)";
    // A workbook of xlwt with formats, a merged cell and a column width, and the Excel-made Formate.xls.
    std::string xlwt_file = dir.file("old.xls");
    // The script first saves kXlwtBook's workbook, then overwrites it with one of 旧表 and Sheet2: a
    // merged bold cell on yellow, a 0.000 format and a column width.
    python(dir, std::string(kXlwtBook) + R"(
wb = xlwt.Workbook(encoding='utf-8')
s = wb.add_sheet('旧表')
s.write_merge(0, 1, 0, 2, '合并', xlwt.easyxf('font: bold on; pattern: pattern solid, fore_colour yellow'))
s.write(2, 0, 3.5, xlwt.easyxf(num_format_str='0.000'))
s.col(1).width = 6000
wb.add_sheet('Sheet2').write(0, 0, 'x')
wb.save(sys.argv[1])
)",
           quote(xlwt_file));
    std::string formate = dir.file("Formate.xls");
    ASSERT_TRUE(fs::copy_file(TARNELO_REAL_FIXTURES "/Formate.xls", formate));
    // Each workbook gets two new sheets; the compare script then requires its old sheets to match
    // in values, formats, fonts, fill colour, merges and column widths.
    for (const auto& [file, sheets] : {std::pair{xlwt_file, std::string("旧表|Sheet2")},
                                       std::pair{formate, std::string("Blätt1|ÖÄÜ|Blätt3|Formate")}}) {
        std::string before = dir.file("before.xls");
        ASSERT_TRUE(fs::copy_file(file, before));
        write_sample(file, "新1", 20);
        write_sample(file, "新2", 5);
        EXPECT_EQ(python(dir, compare, quote(before) + " " + quote(file)),
                  std::to_string(std::count(sheets.begin(), sheets.end(), '|') + 3) + "\n");
        // Without a sheet argument the last sheet, 新2 with 5 extra rows, is checked; the next line
        // checks 新1 with 20.
        EXPECT_EQ(python(dir, kCheckSample, quote(file) + " " + quote(sheets + "|新1|新2") + " 5"), "OK\n");
        EXPECT_EQ(python(dir, kCheckSample, quote(file) + " " + quote(sheets + "|新1|新2") + " 20 新1"), "OK\n");
        auto r = driver()->open_source(ref("Excel 8.0;DATABASE=" + file, "新1$"));
        // 23 = 3 fixed rows + 20 extra.
        EXPECT_EQ(read_all(*r).size(), 23u);

        // A sheet of that name exists already (names match without regard to case): nothing changes.
        std::string bytes_before, bytes_after;
        fs::read_file(file, bytes_before);
        EXPECT_THROW(driver()->create_target(ref("Excel 8.0;DATABASE=" + file, "新1"), all_type_columns()), Error);
        if (sheets.find("Sheet2") != std::string::npos) {
            EXPECT_THROW(driver()->create_target(ref("Excel 8.0;DATABASE=" + file, "SHEET2"), all_type_columns()),
                         Error);
        }
        if (sheets.find("ÖÄÜ") != std::string::npos) {  // letters beyond ASCII have their case too
            EXPECT_THROW(driver()->create_target(ref("Excel 8.0;DATABASE=" + file, "öäü"), all_type_columns()), Error);
        }
        fs::read_file(file, bytes_after);
        // A refused create must leave the file unchanged byte for byte.
        EXPECT_EQ(bytes_before, bytes_after);
    }
}

TEST(isam_xls_driver, TablesOverTheFormatsLimitsWriteNothing) {
    TempDir dir;
    std::string f = dir.file("big.xls");
    // 257 columns, one more than the 256 a BIFF8 sheet holds.
    std::vector<Column> wide(257, Column{"c", JetType::Double});
    for (size_t i = 0; i < wide.size(); ++i) wide[i].name = "c" + std::to_string(i);
    EXPECT_THROW(driver()->create_target(ref("Excel 8.0;DATABASE=" + f, "宽"), wide), Error);
    wide.pop_back();
    driver()->create_target(ref("Excel 8.0;DATABASE=" + f, "宽"), wide)->commit();  // 256 columns fit
    std::string before;
    ASSERT_TRUE(fs::read_file(f, before));

    std::vector<Column> one = {{"n", JetType::Long}};
    {
        auto w = driver()->create_target(ref("Excel 8.0;DATABASE=" + f, "长"), one);
        // The next write would be row 65537, past the 65536 rows a BIFF8 sheet holds, and must
        // throw with that limit in the message.
        for (int i = 0; i < 65535; ++i) w->write({std::int64_t{i}});  // the header makes 65536 rows
        try {
            w->write({std::int64_t{65535}});
            FAIL() << "no error at row 65537";
        } catch (const Error& e) { EXPECT_NE(std::string(e.what()).find("65536"), std::string::npos) << e.what(); }
    }  // destroyed without commit
    std::string after;
    ASSERT_TRUE(fs::read_file(f, after));
    // Dropping the writer without commit leaves big.xls as it was.
    EXPECT_EQ(before, after);
    // The folder holds only big.xls: the aborted writer left no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left

    auto w = driver()->create_target(ref("Excel 8.0;DATABASE=" + dir.file("full.xls"), "满"), one);
    for (int i = 0; i < 65535; ++i) w->write({std::int64_t{i}});
    w->commit();
    auto r = driver()->open_source(ref("Excel 8.0;DATABASE=" + dir.file("full.xls"), "满$"));
    auto rows = read_all(*r);
    ASSERT_EQ(rows.size(), 65535u);
    // The Long column's values come back as doubles.
    EXPECT_DOUBLE_EQ(std::get<double>(rows.back()[0]), 65534);

    // Refused names: one with "/", one with brackets, one with "?", an empty one and one of 32
    // characters, one more than Excel's 31.
    for (const char* bad : {"a/b", "x[1]", "问?", "", "1234567890123456789012345678901x"})
        EXPECT_THROW(driver()->create_target(ref("Excel 8.0;DATABASE=" + dir.file("n.xls"), bad), one), Error) << bad;
    // The refused creates leave no file behind.
    EXPECT_FALSE(fs::exists(dir.file("n.xls")));
}
