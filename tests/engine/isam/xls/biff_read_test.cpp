// Reading workbooks cell by cell: Excel-made files, hand-made record streams for the record kinds Excel
// writes, BIFF5 text in a code page, and broken or encrypted input.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/isam/xls/biff_reader.h"
#include "engine/isam/xls/biff_records.h"
#include "engine/isam/xls/ole_file.h"
#include "platform/text/text.h"
#include "test_util.h"

using namespace tarnelo::isam::xls;
using tarnelo::engine::Error;
using tarnelo::isam::sheet::Cell;
using Kind = Cell::Kind;
namespace rec = tarnelo::isam::xls::rec;

// Builds a string from a literal with its embedded NUL bytes kept; sizeof counts the terminating
// NUL, so subtracting one drops only that, e.g. B("\x01\x00S") is three bytes where
// std::string("\x01\x00S") would stop after one.
#define B(lit) std::string(lit, sizeof(lit) - 1)

namespace {
// Folder of the Excel-made fixture workbooks, with the trailing slash so a file name can be
// appended directly.
const std::string kReal = TARNELO_REAL_FIXTURES "/";

// Drains the sheet's row iterator into memory; the one buffer r is reused and copied into out on
// each step, and a row without values arrives as an empty vector (see the ÖÄÜ sheet below).
std::vector<std::vector<Cell>> all_rows(const Workbook& wb, int sheet) {
    auto rows = wb.rows(sheet);
    std::vector<std::vector<Cell>> out;
    std::vector<Cell> r;
    while (rows->next_row(r)) out.push_back(r);
    return out;
}
// Goes through find_worksheet, so the name is matched by its case rules before the rows are read.
std::vector<std::vector<Cell>> all_rows(const Workbook& wb, const std::string& name) {
    return all_rows(wb, wb.find_worksheet(name));
}

// A record stream put together by hand.
struct Stream {
    std::string s;
    // Appends one record of the given type and data to s and returns the stream, so calls chain.
    Stream& add(uint16_t type, const std::string& data) {
        rec::put_record(s, type, data);
        return *this;
    }
};
// The six bytes every cell record starts with: row, column and XF index.
std::string cell(uint16_t row, uint16_t col, uint16_t xf) {
    std::string d;
    rec::put16(d, row);
    rec::put16(d, col);
    rec::put16(d, xf);
    return d;
}
// Version 0x600 is BIFF8 and 0x500 BIFF5; kind 5 marks the workbook globals and 0x10 a worksheet.
// The zero padding makes the data 16 bytes for BIFF8 and 8 for BIFF5.
std::string bof(uint16_t version, uint16_t kind) {
    std::string d;
    rec::put16(d, version);
    rec::put16(d, kind);
    d.append(version >= 0x600 ? 12 : 4, '\0');
    return d;
}
std::string u16(uint32_t v) {
    std::string d;
    rec::put16(d, v);
    return d;
}
std::string u32(uint32_t v) {
    std::string d;
    rec::put32(d, v);
    return d;
}
std::string f64(double v) {
    std::string d;
    rec::put_f64(d, v);
    return d;
}
// XF data whose second field is the number-format index; the other 16 bytes stay zero.
std::string xf_rec(uint16_t fmt) { return u16(0) + u16(fmt) + std::string(16, '\0'); }
// BIFF8 string: a 16-bit character count, then option byte 0, meaning one byte per character, so
// only ASCII text fits.
std::string ascii_u(const std::string& s) { return u16(static_cast<uint32_t>(s.size())) + std::string(1, '\0') + s; }

// A BIFF8 workbook of one sheet "S" whose sheet part is given; the SST holds "a" and "bb".
std::string biff8_with(const std::string& sheet_records, const std::string& extra_globals = {}) {
    Stream g;
    // Code page 1200 is UTF-16, the value BIFF8 workbooks carry.
    g.add(rec::kBof, bof(0x600, 5)).add(rec::kCodePage, u16(1200));
    // Raw records go in before the formats, so a test can add a global record such as the one
    // RowsOutOfOrderAndDate1904 passes.
    g.s += extra_globals;
    g.add(rec::kFormat, u16(164) + ascii_u("yyyy-mm-dd"));
    // XFs are counted from 0 in cell records: XF 0 uses format 0 (General), XF 1 the custom date
    // format 164, XF 2 built-in 7 (money) and XF 3 built-in 10 (percent); the tests pick one
    // through the third argument of cell().
    g.add(rec::kXf, xf_rec(0)).add(rec::kXf, xf_rec(164)).add(rec::kXf, xf_rec(7)).add(rec::kXf, xf_rec(10));
    // The sheet offset is the first data field of the BOUNDSHEET, just past its 4-byte record
    // header; it is filled in once the size of the globals is known.
    size_t bound_at = g.s.size() + 4;
    // Offset placeholder, 16-bit sheet flags, then the name "S" as count 1, option byte 0 and one
    // character.
    g.add(rec::kBoundSheet, u32(0) + u16(0) + B("\x01\x00S"));
    // Total and unique string counts, then "a" and "bb", so LABELSST index 0 is "a" and index 1 is
    // "bb".
    g.add(rec::kSst, u32(2) + u32(2) +
                         B("\x01\x00\x00"
                           "a"
                           "\x02\x00\x00"
                           "bb"));
    g.add(rec::kEof, "");
    // The sheet's BOF follows the globals directly, so the length of the globals is the offset the
    // reader seeks to.
    rec::set32(g.s, bound_at, static_cast<uint32_t>(g.s.size()));
    Stream sh;
    sh.add(rec::kBof, bof(0x600, 0x10));
    sh.s += sheet_records;
    sh.add(rec::kEof, "");
    return g.s + sh.s;
}

}  // namespace

TEST(isam_xls_read, ExcelMadeFormate) {
    // Sheet names come back as UTF-8, non-ASCII letters included.
    auto wb = Workbook::open(kReal + "Formate.xls");
    EXPECT_EQ(wb->worksheet_names(), (std::vector<std::string>{"Blätt1", "ÖÄÜ", "Blätt3", "Formate"}));
    EXPECT_EQ(wb->find_worksheet("BLäTT1"), 0);  // ASCII letters match without regard to case
    auto rows = all_rows(*wb, "blätt1");
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[1][0].kind, Kind::Text);
    EXPECT_EQ(rows[1][0].text, "Äcker");
    // Dates in Excel's 1900 system become Jet serials; before March 1900 Excel counts one day more.
    EXPECT_EQ(rows[0][1].kind, Kind::Date);
    // 2741 is a Jet serial, counted from 1899-12-30, which date_text shows as 1907/7/3.
    EXPECT_DOUBLE_EQ(rows[0][1].number, 2741);
    EXPECT_EQ(tarnelo::isam::sheet::date_text(rows[0][1].number), "1907/7/3");
    EXPECT_DOUBLE_EQ(rows[1][1].number, 38406);
    EXPECT_EQ(rows[3][1].kind, Kind::Date);  // a time of day
    EXPECT_EQ(tarnelo::isam::sheet::date_text(rows[3][1].number), "6:34:00");
    EXPECT_EQ(rows[6][1].kind, Kind::Number);
    EXPECT_DOUBLE_EQ(rows[6][1].number, 0.974);
    // number keeps the raw fraction while shown holds the text the cell's percent format gives.
    EXPECT_EQ(rows[6][1].shown, "97.4%");
    EXPECT_EQ(rows[8][1].kind, Kind::Currency);
    EXPECT_DOUBLE_EQ(rows[8][1].number, 1000.3);
    EXPECT_EQ(rows[9][1].kind, Kind::Currency);  // "[$€-407]"
    for (auto& r : rows)
        if (r.size() > 2) { EXPECT_EQ(r[2].kind, Kind::Empty); }  // blank cells hold no value

    auto merged = all_rows(*wb, "ÖÄÜ");
    ASSERT_EQ(merged.size(), 3u);  // the used range ends with the last value, not with formatted blanks
    EXPECT_DOUBLE_EQ(merged[0][0].number, -100);
    EXPECT_EQ(merged[1].size(), 0u);
    EXPECT_EQ(merged[2][2].text, "MERGED CELLS");

    auto third = all_rows(*wb, "Blätt3");
    ASSERT_EQ(third.size(), 12u);
    // Column A of Blätt3 runs 100, 200, … 1200.
    for (int i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(third[i][0].number, 100.0 * (i + 1));
    auto last = all_rows(*wb, "Formate");
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[2][1].text, "BLUE");
}

TEST(isam_xls_read, ExcelMadeRagged) {
    auto wb = Workbook::open(kReal + "ragged.xls");
    EXPECT_EQ(wb->worksheet_names(), (std::vector<std::string>{"Sheet1", "Sheet2", "Sheet3"}));
    auto rows = all_rows(*wb, "Sheet1");
    std::vector<std::string> want = {"abc", "de", "f", "ghIj", "k__l"};
    ASSERT_EQ(rows.size(), want.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        std::string got;
        // Each row becomes one string with "_" for each empty cell, so "k__l" is k in column A,
        // two empty cells, then l in column D.
        for (auto& c : rows[r]) got += c.kind == Kind::Empty ? "_" : c.text;
        EXPECT_EQ(got, want[r]) << r;
    }
    // A sheet without values yields no rows at all.
    EXPECT_EQ(all_rows(*wb, "Sheet2").size(), 0u);
}

TEST(isam_xls_read, RecordKinds) {
    // An RK keeps flags in its low two bits: bit 1 means the upper 30 bits are a signed integer,
    // bit 0 means divide by 100; flags 2 here give the integer -7.
    std::string rk_int = u32((static_cast<uint32_t>(-7) << 2) | 2);
    // Flags 3: the integer 1234 divided by 100.
    std::string rk_cent = u32((1234u << 2) | 3);  // 12.34
    uint64_t bits;
    double one_half = 1.5;
    std::memcpy(&bits, &one_half, 8);
    // With both flags clear the 30 bits are the top of a double whose low 32 bits are zero; 1.5's
    // high word has its two lowest bits clear, so nothing is lost.
    std::string rk_double = u32(static_cast<uint32_t>(bits >> 32));  // 1.5 in the high 30 bits
    Stream s;
    s.add(rec::kLabelSst, cell(0, 0, 0) + u32(1));
    s.add(rec::kRk, cell(0, 1, 0) + rk_int);
    // MULRK: row and first column, then XF and RK pairs; the first pair gets XF 0 from cell(), the
    // second XF 1, the date format, which makes D1 a date.
    s.add(rec::kMulRk, cell(0, 2, 0) + rk_cent + u16(1) + rk_double + u16(4));  // C1 = 12.34, D1 = 1.5 dated
    // Value 1 with the error flag clear gives a Bool of 1; the next record sets the flag with code
    // 7, read as #DIV/0!.
    s.add(rec::kBoolErr, cell(1, 0, 0) + B("\x01\x00"));
    s.add(rec::kBoolErr, cell(1, 1, 0) + std::string("\x07\x01", 2));
    // XF 2 points at built-in format 7, which the reader classifies as currency.
    s.add(rec::kNumber, cell(1, 2, 2) + f64(12.5));                                            // built-in money format
    // Two characters with option byte 1, so the four bytes are two UTF-16 code units.
    s.add(rec::kLabel, cell(1, 3, 0) + u16(2) + "\x01" + std::string("\x2d\x4e\x87\x65", 4));  // 中文
    // An 8-byte formula result whose last two bytes are 0xFFFF is not a number; its first byte
    // gives the type: 0 a string held by the STRING record that follows, 2 an error code, 3 an
    // empty string. The 8 zero bytes after it fill the remaining fixed fields.
    s.add(rec::kFormula, cell(2, 0, 0) + std::string(6, '\0') + "\xff\xff" + std::string(8, '\0'));
    s.add(rec::kString, ascii_u("from formula"));
    // A plain double in the result field gives a Number cell of 42.
    s.add(rec::kFormula, cell(2, 1, 0) + f64(42) + std::string(8, '\0'));
    // Type 2 with error code 0x2a, which the test expects to read as #N/A.
    s.add(rec::kFormula, cell(2, 2, 0) + std::string("\x02\x00\x2a\x00\x00\x00\xff\xff", 8) + std::string(8, '\0'));
    // Type 3, an empty string, so column D of this row stays empty.
    s.add(rec::kFormula, cell(2, 3, 0) + std::string("\x03\x00\x00\x00\x00\x00\xff\xff", 8) + std::string(8, '\0'));
    s.add(rec::kBlank, cell(5, 0, 0));  // formatted but empty: not part of the used range
    // The constructor takes the bare record stream, with no compound file around it.
    Workbook wb(biff8_with(s.s));
    auto rows = all_rows(wb, "S");
    // The BLANK in row 6 does not extend the used range, so only three rows.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0].text, "bb");
    EXPECT_DOUBLE_EQ(rows[0][1].number, -7);
    EXPECT_DOUBLE_EQ(rows[0][2].number, 12.34);
    EXPECT_EQ(rows[0][3].kind, Kind::Date);
    EXPECT_DOUBLE_EQ(rows[0][3].number, 2.5);  // Excel's day 1.5 is Jet's 1900-1-1 12:00
    EXPECT_EQ(rows[1][0].kind, Kind::Bool);
    EXPECT_EQ(rows[1][0].number, 1);
    EXPECT_EQ(rows[1][1].kind, Kind::Error);
    EXPECT_EQ(rows[1][1].text, "#DIV/0!");
    EXPECT_EQ(rows[1][2].kind, Kind::Currency);
    EXPECT_EQ(rows[1][3].text, "中文");
    EXPECT_EQ(rows[2][0].text, "from formula");
    EXPECT_DOUBLE_EQ(rows[2][1].number, 42);
    EXPECT_EQ(rows[2][2].text, "#N/A");
    // a formula giving "" is an empty cell, and a row ends at its last cell that holds something
    EXPECT_EQ(rows[2].size(), 3u);
}

TEST(isam_xls_read, RowsOutOfOrderAndDate1904) {
    Stream s;
    // Row 2 comes first in the stream and uses XF 1, the date format, with value 0.
    s.add(rec::kNumber, cell(2, 0, 1) + f64(0));
    s.add(rec::kNumber, cell(0, 0, 0) + f64(1));
    s.add(rec::kFormula, cell(1, 1, 0) + std::string(6, '\0') + "\xff\xff" + std::string(8, '\0'));
    s.add(rec::kString, ascii_u("late"));
    // The extra global record switches on the 1904 date system, which date1904() then reports.
    Workbook wb(biff8_with(s.s, std::string("\x22\x00\x02\x00\x01\x00", 6)));
    EXPECT_TRUE(wb.date1904());
    auto rows = all_rows(wb, "S");
    ASSERT_EQ(rows.size(), 3u);
    // Rows come out by row number, not in record order.
    EXPECT_DOUBLE_EQ(rows[0][0].number, 1);
    EXPECT_EQ(rows[1][1].text, "late");
    EXPECT_EQ(rows[2][0].kind, Kind::Date);
    // Day 0 of the 1904 system is 1904-1-1; from Jet's day 0, 1899-12-30, that is 2 days to
    // 1900-1-1 plus 4 × 365 for 1900 to 1903 (1900 is not a leap year): 1462.
    EXPECT_DOUBLE_EQ(rows[2][0].number, 1462);  // 1904-1-1
    EXPECT_EQ(tarnelo::isam::sheet::date_text(rows[2][0].number), "1904/1/1");
}

TEST(isam_xls_read, SharedStringsAcrossContinue) {
    // "xyz" split after "x": the CONTINUE starts with a fresh option byte and switches to UTF-16.
    Stream g;
    g.add(rec::kBof, bof(0x600, 5));
    size_t bound_at = g.s.size() + 4;
    g.add(rec::kBoundSheet, u32(0) + u16(0) + B("\x01\x00S"));
    // "xyz" announces 3 characters but only "x" fits before the record ends.
    g.add(rec::kSst, u32(1) + u32(2) +
                         B("\x03\x00\x00"
                           "x"));
    // Option byte 1 makes "y" and "z" two-byte characters; then "w" follows as a complete string
    // with its own header.
    g.add(rec::kContinue, std::string("\x01y\x00z\x00", 5) + B("\x01\x00\x00"
                                                               "w"));
    g.add(rec::kEof, "");
    rec::set32(g.s, bound_at, static_cast<uint32_t>(g.s.size()));
    // The sheet part starts here, at the offset just patched in.
    g.add(rec::kBof, bof(0x600, 0x10)).add(rec::kLabelSst, cell(0, 0, 0) + u32(0));
    g.add(rec::kLabelSst, cell(0, 1, 0) + u32(1)).add(rec::kEof, "");
    Workbook wb(g.s);
    auto rows = all_rows(wb, "S");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].text, "xyz");
    EXPECT_EQ(rows[0][1].text, "w");
}

TEST(isam_xls_read, Biff5TextInItsCodePage) {
    // Sheet name and cell text are stored as GB18030 bytes; code page 936 tells the reader how to
    // turn them back into UTF-8.
    std::string name = tarnelo::text::from_utf8("表甲", "GB18030");
    std::string value = tarnelo::text::from_utf8("数据", "GB18030");
    Stream g;
    g.add(rec::kBof, bof(0x500, 5)).add(rec::kCodePage, u16(936));
    size_t bound_at = g.s.size() + 4;
    // A BIFF5 sheet name has a one-byte length and no option byte.
    g.add(rec::kBoundSheet, u32(0) + u16(0) + std::string(1, static_cast<char>(name.size())) + name);
    g.add(rec::kEof, "");
    rec::set32(g.s, bound_at, static_cast<uint32_t>(g.s.size()));
    g.add(rec::kBof, bof(0x500, 0x10));
    // A BIFF5 LABEL has a 16-bit byte count, then the bytes in the code page, with no option byte.
    g.add(rec::kLabel, cell(0, 0, 0) + u16(static_cast<uint32_t>(value.size())) + value);
    g.add(rec::kNumber, cell(0, 1, 0) + f64(3.25)).add(rec::kEof, "");
    xls_test::TempDir dir;
    OleFile f;
    f.root.storage = true;
    // The stream is named "Book", the name BIFF5 files use, where BIFF8 uses "Workbook".
    f.root.children.push_back({"Book", false, g.s, {}});
    write_ole(dir.file("old.xls"), f);
    auto wb = Workbook::open(dir.file("old.xls"));
    EXPECT_EQ(wb->biff(), 5);
    EXPECT_EQ(wb->worksheet_names(), std::vector<std::string>{"表甲"});
    auto rows = all_rows(*wb, "表甲");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].text, "数据");
    EXPECT_DOUBLE_EQ(rows[0][1].number, 3.25);
}

TEST(isam_xls_read, FormatsClassifiedAndShown) {
    using K = NumberFormat::Kind;
    struct Case {
        int index;
        std::string code;
        K kind;
        double value;
        std::string shown;
    };
    // Values are Jet serials, so 1.25 under "[h]:mm" shows as 1899/12/31 6:00:00 (one day after
    // 1899-12-30 plus a quarter day); locale prefixes such as [$-409] and colour tags such as
    // [Red] leave the kind alone, and "@" counts as General.
    const Case cases[] = {
        {0, "", K::General, 1.5, "1.5"},
        {14, "", K::Date, 39972, "2009/6/8"},
        {164, "yyyy\"年\"m\"月\"d\"日\"", K::Date, 39972.5, "2009/6/8 12:00:00"},
        {164, "[h]:mm", K::Date, 1.25, "1899/12/31 6:00:00"},
        {164, "0.00\" days\"", K::Other, 3, "3.00 days"},
        {164, "#,##0.00", K::Other, 1234567.891, "1,234,567.89"},
        {10, "", K::Other, 0.125, "12.50%"},
        {7, "", K::Currency, -5, "(5.00)"},
        {164, "\"\xC2\xA5\"#,##0.00;\\-\"\xC2\xA5\"#,##0.00", K::Currency, -1234.5,
         "-\xC2\xA5"
         "1,234.50"},
        {164, "[$-409]General", K::General, 2, "2"},
        {164, "[$-409]d-mmm-yy", K::Date, 39972, "2009/6/8"},
        {164, "[Red]0.0", K::Other, 2.25, "2.3"},
        {164, "0.00E+00", K::Other, 12345, "12345"},
        {164, "@", K::General, 7, "7"},
    };
    for (const auto& c : cases) {
        // With an empty code the index picks a built-in format (14 date, 10 percent, 7 money);
        // custom formats use index 164 and their code.
        NumberFormat f = classify_format(c.index, c.code);
        EXPECT_EQ(f.kind, c.kind) << c.code;
        EXPECT_EQ(format_number(c.value, f, false), c.shown) << c.code;
    }
}

TEST(isam_xls_read, BrokenAndEncryptedInputGiveErrors) {
    xls_test::TempDir dir;
    // Not a compound file at all, an empty file, a missing one.
    tarnelo::fs::write_file(dir.file("garbage.xls"), std::string(3000, 'x'));
    tarnelo::fs::write_file(dir.file("empty.xls"), "");
    for (const char* f : {"garbage.xls", "empty.xls", "missing.xls"})
        EXPECT_THROW(Workbook::open(dir.file(f)), Error) << f;

    // An encrypted BIFF8 workbook: FILEPASS right after the BOF.
    Stream enc;
    // FILEPASS right after the BOF marks the workbook as encrypted; the 52 bytes fill its data.
    enc.add(rec::kBof, bof(0x600, 5)).add(rec::kFilePass, u16(1) + std::string(52, '\x11')).add(rec::kEof, "");
    OleFile f;
    f.root.storage = true;
    f.root.children.push_back({"Workbook", false, enc.s, {}});
    write_ole(dir.file("enc.xls"), f);
    // Opening must fail, and its message must contain 加密.
    try {
        Workbook::open(dir.file("enc.xls"));
        FAIL() << "no error";
    } catch (const Error& e) { EXPECT_NE(std::string(e.what()).find("加密"), std::string::npos) << e.what(); }
    // An encrypted Office 2007 package, which is a compound file too.
    OleFile pkg;
    pkg.root.storage = true;
    pkg.root.children.push_back({"EncryptionInfo", false, std::string(100, '\1'), {}});
    pkg.root.children.push_back({"EncryptedPackage", false, std::string(100, '\2'), {}});
    write_ole(dir.file("enc2.xls"), pkg);
    // The compound file has no workbook stream, only the two streams of an encrypted package.
    EXPECT_THROW(Workbook::open(dir.file("enc2.xls")), Error);

    // Every cut of a workbook stream reads or fails with an Error; nothing else escapes.
    Stream s;
    s.add(rec::kLabelSst, cell(0, 0, 0) + u32(1)).add(rec::kNumber, cell(1, 0, 1) + f64(5));
    std::string whole = biff8_with(s.s);
    int failed = 0;
    // Every prefix from zero bytes to one short of the whole is tried; only Error is caught, so
    // any other exception or a crash fails the test.
    for (size_t n = 0; n < whole.size(); ++n) {
        try {
            Workbook wb(whole.substr(0, n));
            // Reading the rows of every sheet makes the sheet parts be parsed as well, not just
            // the globals.
            for (int i = 0; i < static_cast<int>(wb.sheets().size()); ++i) all_rows(wb, i);
        } catch (const Error&) { ++failed; }
    }
    // At least one cut must be rejected, so the loop cannot pass by accepting every input.
    EXPECT_GT(failed, 0);
    // A cut file: the compound file itself is broken.
    std::string bytes;
    ASSERT_TRUE(tarnelo::fs::read_file(kReal + "Formate.xls", bytes));
    // 512 bytes is just the compound file header; the other lengths cut into the sectors. Whether
    // a cut opens or throws Error is not checked, only that nothing else escapes.
    for (size_t n : {size_t{512}, size_t{1000}, bytes.size() / 2, bytes.size() - 100}) {
        tarnelo::fs::write_file(dir.file("cut.xls"), bytes.substr(0, n));
        try {
            auto wb = Workbook::open(dir.file("cut.xls"));
            for (int i = 0; i < static_cast<int>(wb->sheets().size()); ++i) all_rows(*wb, i);
        } catch (const Error&) {}
    }
}
