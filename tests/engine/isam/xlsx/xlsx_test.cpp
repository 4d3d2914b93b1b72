/*
 * Tests the xlsx driver end to end against openpyxl. The reading tests build workbooks with
 * openpyxl, or use real fixture files, and check the column names, inferred Jet types and values
 * the driver returns, with and without a header row. They also check the errors for missing,
 * damaged and non-workbook files, and test classify_number_format directly. The writing tests
 * export fixed rows of every column type into new and existing workbooks and read the result back
 * with both openpyxl and the driver. They also confirm that limits, name clashes and uncommitted
 * writers leave files untouched.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/isam/xlsx/workbook_reader.h"
#include "engine/isam/xlsx/workbook_writer.h"
#include "engine/isam/xlsx/xlsx_driver.h"
#include "test_util.h"

using namespace tarnelo::isam;
using namespace xlsx_test;
using tarnelo::engine::date_serial;

namespace {

const Value null{};
Value S(const char* s) { return std::string(s); }
Value I(std::int64_t i) { return i; }

ExternalRef ref(const std::string& connect, const std::string& object) { return {parse_connect(connect), object}; }

// With header false the connect string adds HDR=NO;IMEX=1, so the first row is read as data and
// columns are named F1, F2 and so on.
Table read_sheet(const std::string& file, const std::string& sheet, bool header = true) {
    auto driver = xlsx::make_driver();
    std::string c = header ? "Excel 12.0;DATABASE=" + file : "Excel 12.0;HDR=NO;IMEX=1;DATABASE=" + file;
    auto reader = driver->open_source(ref(c, sheet));
    return read_all(*reader);
}

std::vector<std::string> names(const Table& t) {
    std::vector<std::string> out;
    for (const auto& c : t.columns) out.push_back(c.name);
    return out;
}

// Only engine::Error is caught, so any other exception fails the test; the marker string makes a
// find on an expected message fail visibly when nothing was thrown.
std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const tarnelo::engine::Error& e) { return e.what(); }
    return "(no error)";
}

// The first workbook (argv[1]) has a sheet name with a space, an empty, a dotted and a repeated
// header, a blank fourth row, a formula-like string forced to type s, an error cell, and a Second
// sheet holding only B3; the second (argv[2]) uses the 1904 epoch.
const char* kOpenpyxlBook = R"PY(
import sys, datetime, openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "数据 表"
ws.append(["num", "text", "date", "flag", "money", "mixed", "cn_date", "", "a.b", "num"])
ws.append([1.5, "甲", datetime.datetime(2009, 6, 8), True, 12.34567, 1, datetime.datetime(2009, 6, 8, 12, 30), None, None, 7])
ws.append([-2, "乙" * 300, datetime.datetime(1900, 1, 1), False, 0, "x", datetime.datetime(2020, 2, 29), None, None, 8])
ws.append([])
ws.append([1e20, "=not a formula", datetime.datetime(2009, 6, 8, 0, 0, 1), True, 5, "#N/A", None, None, "z", 9])
for row in ws.iter_rows(min_row=2):
    row[2].number_format = "yyyy-mm-dd hh:mm:ss"
    row[4].number_format = '"¥"#,##0.00'
    row[6].number_format = 'yyyy"年"m"月"d"日"'
ws["F5"].data_type = "e"
ws["B5"].data_type = "s"
wb.create_sheet("Second")["B3"] = "only"
wb.save(sys.argv[1])
wb2 = openpyxl.Workbook()
wb2.epoch = CALENDAR_MAC_1904
ws2 = wb2.active
ws2.append(["d"])
ws2.append([datetime.datetime(2009, 6, 8, 6, 0)])
ws2["A2"].number_format = "yyyy-mm-dd hh:mm"
wb2.save(sys.argv[2])
)PY";

}  // namespace

TEST(XlsxRead, WorkbookWrittenByOpenpyxl) {
    TempDir dir;
    std::string f = dir.file("book.xlsx"), f1904 = dir.file("mac.xlsx");
    run_python(dir, kOpenpyxlBook, {f, f1904});

    auto driver = xlsx::make_driver();
    EXPECT_EQ(driver->list_tables(parse_connect("Excel 12.0;DATABASE=" + f)),
              (std::vector<std::string>{"数据 表$", "Second$"}));

    auto t = read_sheet(f, "数据 表$");
    // Header repairs: the empty eighth header becomes F8 after its position, the dot in a.b
    // becomes #, and the second num becomes num1.
    EXPECT_EQ(names(t), (std::vector<std::string>{"num", "text", "date", "flag", "money", "mixed", "cn_date", "F8",
                                                  "a#b", "num1"}));
    // The 300-character text makes Memo, the currency-formatted column is Currency, the column
    // holding 1, x and #N/A falls to Text, and the all-empty column H is Text.
    std::vector<JetType> types = {JetType::Double,   JetType::Memo,  JetType::DateTime, JetType::Bit,
                                  JetType::Currency, JetType::Text,  JetType::DateTime, JetType::Text,
                                  JetType::Text,     JetType::Double};
    for (size_t i = 0; i < types.size(); ++i) EXPECT_EQ(t.columns[i].type, types[i]) << t.columns[i].name;
    ASSERT_EQ(t.rows.size(), 4u);
    // The cn_date value is checked with a tolerance and then set to null, so the whole-row
    // comparison below needs no exact time serial.
    EXPECT_NEAR(std::get<double>(t.rows[0][6]), date_serial(2009, 6, 8, 12, 30), 1e-9);
    t.rows[0][6] = null;
    // Bit true reads as -1, 12.34567 in the Currency column comes back rounded to 12.3457, and the
    // number 1 in the Text column becomes the string 1.
    EXPECT_EQ(t.rows[0], (std::vector<Value>{1.5, S("甲"), date_serial(2009, 6, 8), I(-1), 12.3457, S("1"), null, null,
                                             null, 7.0}));
    std::string long_text;
    for (int i = 0; i < 300; ++i) long_text += "乙";
    EXPECT_EQ(t.rows[1][1], Value(long_text));
    EXPECT_EQ(t.rows[1][2], Value(date_serial(1900, 1, 1)));
    EXPECT_EQ(t.rows[1][5], S("x"));
    // The blank spreadsheet row is kept as ten nulls, not skipped.
    EXPECT_EQ(t.rows[2], (std::vector<Value>(10, null)));
    EXPECT_EQ(t.rows[3][0], Value(1e20));
    EXPECT_EQ(t.rows[3][1], S("=not a formula"));
    EXPECT_NEAR(std::get<double>(t.rows[3][2]), date_serial(2009, 6, 8, 0, 0, 1), 1e-9);
    EXPECT_EQ(t.rows[3][5], S("#N/A"));
    EXPECT_EQ(t.rows[3][8], S("z"));

    // Without a header the first row is data and every column holds mixed kinds.
    auto raw = read_sheet(f, "数据 表$", false);
    EXPECT_EQ(names(raw)[0], "F1");
    ASSERT_EQ(raw.rows.size(), 5u);
    EXPECT_EQ(raw.columns[0].type, JetType::Text);
    EXPECT_EQ(raw.rows[0][0], S("num"));
    // With HDR=NO every column is Text, so values become strings: 1.5 as 1.5, the date as 2009/6/8
    // and true as TRUE.
    EXPECT_EQ(raw.rows[1][0], S("1.5"));
    EXPECT_EQ(raw.rows[1][2], S("2009/6/8"));
    EXPECT_EQ(raw.rows[1][3], S("TRUE"));

    // The used range starts at A1 however far away the first value stands.
    auto second = read_sheet(f, "second$", false);
    // The lower-case name still finds Second. Only B3 holds a value, yet the range starts at A1,
    // which gives two columns and three rows.
    EXPECT_EQ(names(second), (std::vector<std::string>{"F1", "F2"}));
    ASSERT_EQ(second.rows.size(), 3u);
    EXPECT_EQ(second.rows[2], (std::vector<Value>{null, S("only")}));

    auto mac = read_sheet(f1904, "Sheet$");
    ASSERT_EQ(mac.rows.size(), 1u);
    EXPECT_EQ(mac.columns[0].type, JetType::DateTime);
    // A 1904-epoch date yields the same serial as in a 1900-epoch book, so the reader converts
    // between epochs.
    EXPECT_DOUBLE_EQ(std::get<double>(mac.rows[0][0]), date_serial(2009, 6, 8, 6, 0));

    // The error for an absent sheet names the sheet without its dollar sign.
    EXPECT_NE(error_of([&] { read_sheet(f, "Missing$"); }).find("没有工作表“Missing”"), std::string::npos);
}

TEST(XlsxRead, RealFiles) {
    // TARNELO_REAL_FIXTURES is a macro giving the directory of workbooks made by other programs.
    std::string real = std::string(TARNELO_REAL_FIXTURES) + "/";
    auto driver = xlsx::make_driver();

    auto merged = read_sheet(real + "merged_cells.xlsx", "Sheet1$");
    EXPECT_EQ(names(merged), (std::vector<std::string>{"Date", "Product", "Quantity"}));
    // The Date column holds the text 01.01.2016, so it stays Text; the merged area leaves its
    // lower cells null, as the second row shows.
    EXPECT_EQ(merged.columns[0].type, JetType::Text);
    EXPECT_EQ(merged.columns[2].type, JetType::Double);
    ASSERT_EQ(merged.rows.size(), 6u);
    EXPECT_EQ(merged.rows[0], (std::vector<Value>{S("01.01.2016"), S("A"), 4.0}));
    EXPECT_EQ(merged.rows[1], (std::vector<Value>{null, S("B"), 23.0}));

    std::string inl = real + "inlineStrings.xlsx";
    EXPECT_EQ(driver->list_tables(parse_connect("Excel 12.0;DATABASE=" + inl)),
              std::vector<std::string>{"Activity by Day$"});
    auto report = read_sheet(inl, "Activity by Day$", false);
    ASSERT_GE(report.rows.size(), 5u);
    EXPECT_EQ(report.columns.size(), 12u);  // A to L; M has a width but no value
    EXPECT_EQ(report.rows[0][1], S("HL Retail - North America - Activity by Day - MTD"));
    EXPECT_EQ(report.rows[4][1], S("Dates: 06/01/16 - 06/25/16"));
}

TEST(XlsxRead, BadFilesGiveClearErrors) {
    TempDir dir;
    std::string good = dir.file("good.xlsx");
    run_python(dir, "import sys, openpyxl\nwb = openpyxl.Workbook()\nwb.active.append([1, 2])\nwb.save(sys.argv[1])\n",
               {good});
    std::string bytes = file_bytes(good);
    // These eight leading bytes and a zero-filled body make the encrypted case, whose message must
    // mention encryption.
    std::string ole2 = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(4096, '\0');
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    std::vector<Case> cases = {
        {"empty file", "", "不是 Excel 2007 工作簿"},
        {"garbage", std::string(5000, 'x'), "不是 Excel 2007 工作簿"},
        {"truncated", bytes.substr(0, bytes.size() / 2), "Excel 2007"},
        {"encrypted (OLE2)", ole2, "加密"},
    };
    for (const auto& c : cases) {
        // The same path is reused for each case; the binary ofstream truncates it before writing.
        std::string f = dir.file("bad.xlsx");
        std::ofstream(f, std::ios::binary) << c.bytes;
        std::string msg = error_of([&] { read_sheet(f, "Sheet$"); });
        EXPECT_NE(msg.find(c.message), std::string::npos) << c.what << ": " << msg;
    }
    // A missing file gives a not-found message instead of the not-a-workbook one.
    EXPECT_NE(error_of([&] { read_sheet(dir.file("none.xlsx"), "Sheet$"); }).find("找不到"), std::string::npos);

    // A package whose sheet is broken XML, or that has no workbook part.
    std::string broken = dir.file("broken.xlsx"), nowb = dir.file("nowb.xlsx");
    // The good package is rewritten twice: once with sheet1.xml cut in half and ending in <<<, and
    // once without xl/workbook.xml.
    run_python(dir, R"PY(
import sys, zipfile
src = zipfile.ZipFile(sys.argv[1])
with zipfile.ZipFile(sys.argv[2], "w") as out:
    for i in src.infolist():
        data = src.read(i.filename)
        if i.filename == "xl/worksheets/sheet1.xml":
            data = data[: len(data) // 2] + b"<<<"
        out.writestr(i.filename, data)
with zipfile.ZipFile(sys.argv[3], "w") as out:
    for i in src.infolist():
        if i.filename != "xl/workbook.xml":
            out.writestr(i.filename, src.read(i.filename))
)PY",
               {good, broken, nowb});
    EXPECT_NE(error_of([&] { read_sheet(broken, "Sheet$"); }).find("不是有效的 XML"), std::string::npos);
    EXPECT_NE(error_of([&] { read_sheet(nowb, "Sheet$"); }).find("缺少"), std::string::npos);
}

TEST(XlsxRead, NumberFormats) {
    using xlsx::NumberStyle;
    struct Case {
        int id;
        const char* code;
        NumberStyle style;
    };
    // Built-in ids with no code are classified by id alone. From 164 onwards the code decides:
    // quoted text, colour tags, an escaped dollar and padding stay Plain, while a bracketed
    // currency tag or a leading ￥ gives Currency and date tokens give Date.
    std::vector<Case> cases = {
        {0, "", NumberStyle::Plain},
        {14, "", NumberStyle::Date},
        {22, "", NumberStyle::Date},
        {31, "", NumberStyle::Date},
        {7, "", NumberStyle::Currency},
        {10, "", NumberStyle::Plain},
        {164, "General", NumberStyle::Plain},
        {164, "0.00E+00", NumberStyle::Plain},
        {164, "yyyy\"年\"m\"月\"d\"日\"", NumberStyle::Date},
        {164, "[h]:mm", NumberStyle::Date},
        {164, "[Red]0.00", NumberStyle::Plain},
        {164, "\"day\"0", NumberStyle::Plain},
        {164, "[$¥-804]#,##0.00", NumberStyle::Currency},
        {164, "[$-F800]dddd", NumberStyle::Date},
        {164, "\\$0.00", NumberStyle::Plain},
        {164, "￥#,##0;￥-#,##0", NumberStyle::Currency},
        {164, "_-* #,##0_-", NumberStyle::Plain},
    };
    for (const auto& c : cases) EXPECT_EQ(xlsx::classify_number_format(c.id, c.code), c.style) << c.id << " " << c.code;
}

namespace {

// One column of each Jet type the writer handles, including a non-ASCII name; Text and Decimal
// carry extra size arguments.
std::vector<Column> all_columns() {
    return {{"长整", JetType::Long},      {"dbl", JetType::Double},           {"text", JetType::Text, 50},
            {"memo", JetType::Memo},      {"when", JetType::DateTime},        {"yes", JetType::Bit},
            {"money", JetType::Currency}, {"dec", JetType::Decimal, 0, 18, 2}};
}

// The sheet reaches the file only through commit; see the uncommitted writer below.
void write_rows(const std::string& file, const std::string& sheet, const std::vector<std::vector<Value>>& rows) {
    auto driver = xlsx::make_driver();
    auto w = driver->create_target(ref("Excel 12.0;DATABASE=" + file, sheet), all_columns());
    for (const auto& r : rows) w->write(r);
    w->commit();
}

// Row one covers XML-special characters, a leading space, a newline, a control character, Bit -1
// and a decimal given as a string; row two covers nulls, an empty string and a time with seconds.
const std::vector<std::vector<Value>> kRows = {
    {I(42), 1.25, S("表 & <b>"), S(" lead\nline\x01"), date_serial(2009, 6, 8), I(-1), 12.5, S("123.45")},
    {null, -0.1, S(""), null, date_serial(2009, 6, 8, 12, 30, 15), I(0), null, null},
};

// Prints the sheet names, then each non-empty cell as coordinate=repr/format, showing the format
// only for date cells.
const char* kDumpScript = R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print("|".join(wb.sheetnames))
for ws in wb.worksheets:
    for row in ws.iter_rows():
        print(ws.title + ":" + "|".join(
            "%s=%r/%s" % (c.coordinate, c.value, c.number_format if c.is_date else "") for c in row if c.value is not None))
)PY";

}  // namespace

TEST(XlsxWrite, NewWorkbookReadByOpenpyxl) {
    TempDir dir;
    std::string f = dir.file("out.xlsx");
    write_rows(f, "结果", kRows);
    std::string out = run_python(dir, kDumpScript, {f});
    // The header row is written as strings, the control character appears as its _x0001_ escape,
    // and dates get built-in formats with and without time. Bit -1 and 0 become True and False,
    // and the string 123.45 in the decimal column becomes a number; nulls and the empty string
    // leave no cell.
    EXPECT_EQ(
        out,
        "结果\n"
        "结果:A1='长整'/|B1='dbl'/|C1='text'/|D1='memo'/|E1='when'/|F1='yes'/|G1='money'/|H1='dec'/\n"
        "结果:A2=42/|B2=1.25/|C2='表 & <b>'/|D2=' lead\\nline_x0001_'/|E2=datetime.datetime(2009, 6, 8, 0, 0)/mm-dd-yy|"
        "F2=True/|G2=12.5/|H2=123.45/\n"
        "结果:B3=-0.1/|E3=datetime.datetime(2009, 6, 8, 12, 30, 15)/m/d/yy h:mm|F3=False/\n");

    // openpyxl leaves the escape of a control character as it stands; Excel and our reader decode it.
    // And our reader gets the values and types back.
    auto t = read_sheet(f, "结果$");
    EXPECT_EQ(names(t), (std::vector<std::string>{"长整", "dbl", "text", "memo", "when", "yes", "money", "dec"}));
    // Types are inferred from the cells, so Long and Decimal come back Double and Memo comes back
    // Text.
    std::vector<JetType> types = {JetType::Double,   JetType::Double, JetType::Text,     JetType::Text,
                                  JetType::DateTime, JetType::Bit,    JetType::Currency, JetType::Double};
    for (size_t i = 0; i < types.size(); ++i) EXPECT_EQ(t.columns[i].type, types[i]) << t.columns[i].name;
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0], (std::vector<Value>{42.0, 1.25, S("表 & <b>"), S(" lead\nline\x01"), date_serial(2009, 6, 8),
                                             I(-1), 12.5, 123.45}));
    // The empty string written to C3 reads back as null, the same as an absent cell.
    EXPECT_EQ(t.rows[1],
              (std::vector<Value>{null, -0.1, null, null, date_serial(2009, 6, 8, 12, 30, 15), I(0), null, null}));
}

TEST(XlsxWrite, AddsSheetToExistingWorkbook) {
    TempDir dir;
    std::string f = dir.file("book.xlsx");
    run_python(dir, R"PY(
import sys, openpyxl
wb = openpyxl.Workbook()
wb.active.title = "甲"
wb.active.append(["a", 1])
wb.create_sheet("乙 二").append(["b", 2])
wb.save(sys.argv[1])
)PY",
               {f});
    // New sheets are appended after the existing ones. S has only its header row, which gives
    // max_row 1 and H1 = dec.
    write_rows(f, "R", {kRows[0]});
    write_rows(f, "S", {});
    std::string out = run_python(dir, R"PY(
import sys, zipfile, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(wb.sheetnames)
print([[c.value for c in r] for r in wb["甲"].iter_rows()], [[c.value for c in r] for r in wb["乙 二"].iter_rows()])
print(wb["R"]["A2"].value, wb["R"]["E2"].value, wb["S"]["H1"].value, wb["S"].max_row)
app = zipfile.ZipFile(sys.argv[1]).read("docProps/app.xml").decode()
print("TitlesOfParts" in app)
)PY",
                                 {f});
    EXPECT_EQ(out,
              "['甲', '乙 二', 'R', 'S']\n"
              "[['a', 1]] [['b', 2]]\n"
              "42 2009-06-08 00:00:00 dec 1\n"
              "False\n");  // openpyxl's app.xml lists no titles, and is left so

    // A workbook whose app.xml lists its sheets gets the new title after the others.
    std::string g = dir.file("own.xlsx");
    // g does not exist yet, so the first call creates it and the second appends to it.
    write_rows(g, "R", {});
    write_rows(g, "S", {});
    out = run_python(dir, R"PY(
import sys, re, zipfile
app = zipfile.ZipFile(sys.argv[1]).read("docProps/app.xml").decode()
print(re.search(r"<vt:i4>(\d+)</vt:i4>", app).group(1), re.findall(r"<TitlesOfParts>.*</TitlesOfParts>", app))
)PY",
                     {g});
    // After two writes the count and the TitlesOfParts vector both hold 2, in write order.
    EXPECT_EQ(out,
              "2 ['<TitlesOfParts><vt:vector size=\"2\" baseType=\"lpstr\"><vt:lpstr>R</vt:lpstr><vt:lpstr>S</vt:lpstr>"
              "</vt:vector></TitlesOfParts>']\n");
    auto driver = xlsx::make_driver();
    EXPECT_EQ(driver->list_tables(parse_connect("Excel 12.0;DATABASE=" + f)),
              (std::vector<std::string>{"甲$", "乙 二$", "R$", "S$"}));

    // A sheet of that name is there already: refused, file unchanged.
    std::string before = file_bytes(f);
    // The clash check ignores case: r collides with R.
    EXPECT_NE(error_of([&] { write_rows(f, "r", {}); }).find("已有工作表"), std::string::npos);
    // A writer dropped before its commit leaves the workbook as it was.
    {
        // w leaves the block without commit, so the file must match before.
        auto w = driver->create_target(ref("Excel 12.0;DATABASE=" + f, "T"), all_columns());
        w->write(kRows[0]);
    }
    EXPECT_EQ(file_bytes(f), before);
    // The slash makes the name unusable as a sheet name.
    EXPECT_NE(error_of([&] { write_rows(f, "a/b", {}); }).find("不能用作 Excel 工作表名"), std::string::npos);
}

TEST(XlsxWrite, LimitsFailWithoutWriting) {
    TempDir dir;
    std::string f = dir.file("big.xlsx");
    auto driver = xlsx::make_driver();
    // 16385 columns is one more than the 16384 limit named in the error.
    std::vector<Column> wide(16385, Column{"c", JetType::Long});
    for (size_t i = 0; i < wide.size(); ++i) wide[i].name = "c" + std::to_string(i);
    EXPECT_NE(error_of([&] { driver->create_target(ref("Excel 12.0;DATABASE=" + f, "R"), wide); }).find("16384"),
              std::string::npos);
    // 32768 characters is one more than the 32767 limit named in the error; neither failure
    // creates the file.
    std::string huge(32768, 'x');
    EXPECT_NE(error_of([&] { write_rows(f, "R", {{null, null, S(huge.c_str())}}); }).find("32767"), std::string::npos);
    EXPECT_FALSE(std::ifstream(f).good());
}

TEST(XlsxWrite, IntoA1904WorkbookAndIntoAFileThatIsNone) {
    TempDir dir;
    std::string f = dir.file("mac.xlsx");
    run_python(dir, R"PY(
import sys, openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904
wb = openpyxl.Workbook()
wb.epoch = CALENDAR_MAC_1904
wb.save(sys.argv[1])
)PY",
               {f});
    // kRows[1] holds 2009-06-08 12:30:15, and both openpyxl and the driver must read that same
    // moment back from the 1904 workbook.
    write_rows(f, "R", {kRows[1]});
    EXPECT_EQ(
        run_python(dir, "import sys, openpyxl\nprint(openpyxl.load_workbook(sys.argv[1])['R']['E2'].value)\n", {f}),
        "2009-06-08 12:30:15\n");
    auto t = read_sheet(f, "R$");
    EXPECT_NEAR(std::get<double>(t.rows[0][4]), date_serial(2009, 6, 8, 12, 30, 15), 1e-9);

    std::string junk = dir.file("junk.xlsx");
    std::ofstream(junk, std::ios::binary) << "not a workbook";
    // A target that is not a workbook is refused, and its bytes stay as they were.
    EXPECT_NE(error_of([&] { write_rows(junk, "R", {}); }).find("不是 Excel 2007 工作簿"), std::string::npos);
    EXPECT_EQ(file_bytes(junk), "not a workbook");
}
