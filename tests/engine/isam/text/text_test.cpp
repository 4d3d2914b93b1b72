/*
 * Tests the text driver's reading and writing of delimited files. Cases cover quoting and line
 * breaks, byte order marks, GBK and UTF-16 bytes, schema.ini sections that declare columns or
 * switch to whole-line reading, and type guessing from the first rows with errors for later
 * misfits. Also tested are error cases, file name lookup, and output read and written by Python's
 * csv module. Readers are built with open_source from a connect string, folder and file name.
 * read_rows with show turns each row into strings so that whole tables compare at once.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>

#include "engine/isam/text/text_driver.h"
#include "platform/fs/fs.h"
#include "tests/support/driver_rows.h"
#include "tests/support/temp_dir.h"

using namespace tarnelo;
using namespace tarnelo::isam;

namespace {

using tarnelo::test::TempDir;

// An ASSERT inside a helper returns only from the helper; the calling test still records the
// failure.
void put(const std::string& path, const std::string& bytes) { ASSERT_TRUE(fs::write_file(path, bytes)); }
std::string get(const std::string& path) {
    std::string s;
    fs::read_file(path, s);
    return s;
}

// A value as the tests compare it: ∅ for Null, i:5, d:1.5, text as it is.
std::string show(const engine::Value& v) {
    if (engine::is_null(v)) return "∅";
    if (auto i = std::get_if<std::int64_t>(&v)) return "i:" + std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) return "d:" + text::format_number(*d);
    if (auto s = std::get_if<std::string>(&v)) return *s;
    // Any other kind of value is shown as "blob".
    return "blob";
}

using tarnelo::test::read_rows;
using tarnelo::test::ref;
using tarnelo::test::Rows;


std::string names(const std::vector<engine::Column>& cols) {
    std::string s;
    for (const auto& c : cols) s += (s.empty() ? "" : "|") + c.name;
    return s;
}

// Runs a Python program with the Debian interpreter, which carries the independent readers and writers.
std::string python(const std::string& program) {
    TempDir d;
    put(d.file("p.py"), program);
    // stdout and stderr both go to out, so a failing program's message appears in the
    // expectation's output; the output is returned even when the exit code is not zero.
    std::string cmd = "/usr/bin/python3 '" + d.file("p.py") + "' > '" + d.file("out") + "' 2>&1";
    int rc = std::system(cmd.c_str());
    std::string out = get(d.file("out"));
    EXPECT_EQ(rc, 0) << out;
    return out;
}

struct ParseCase {
    const char* name;
    std::string file;    // bytes of a.csv / a.txt
    std::string schema;  // section body for schema.ini, empty: no schema.ini
    Rows rows;
    std::string columns;  // expected names, '|'-separated; empty: not checked
};

class isam_text_Parse : public ::testing::TestWithParam<ParseCase> {};

// Each case writes a.txt and, when it has a schema body, a schema.ini whose section is headed
// [a.txt].
TEST_P(isam_text_Parse, ReadsRows) {
    const auto& c = GetParam();
    TempDir d;
    put(d.file("a.txt"), c.file);
    if (!c.schema.empty()) put(d.file("schema.ini"), "[a.txt]\r\n" + c.schema);
    auto driver = text::make_text_driver();
    auto reader = driver->open_source(ref("Text;FMT=Delimited", d.path() + "/", "a.txt"));
    if (!c.columns.empty()) {
        EXPECT_EQ(names(reader->columns()), c.columns);
    }
    EXPECT_EQ(read_rows(*reader, show), c.rows);
}

// No header, ANSI characters, comma delimited, and two text columns named F1 and F2.
const std::string kImport2 =
    "ColNameHeader=False\r\nCharacterSet=ANSI\r\nFormat=CSVDelimited\r\nCol1=F1 text\r\nCol2=F2 text\r\n";
// A single Text column named text1 without a header, the shape that the parser marks as a line
// schema.
const std::string kLine = "ColNameHeader=false\r\nCol1=\"text1\" Text\r\nDestTableName=a.\r\n";

// Notable cases: with kImport2, a one-field row gets null for F2 and a three-field row is cut to
// two; an empty quoted field is empty text, while an empty unquoted field is null. The GBK trail
// byte 0x7C is not taken for the '|' delimiter. Bit True reads as -1 and 2009/6/8 as 39972. The
// line schema keeps quotes and blanks, and a final line break opens no further line.
INSTANTIATE_TEST_SUITE_P(
    Cases, isam_text_Parse,
    ::testing::Values(
        ParseCase{"quotes_doubled", "h1,h2\r\n\"x \"\"y\"\"\",z\r\n", "", {{"x \"y\"", "z"}}, "h1|h2"},
        ParseCase{"quoted_line_break", "h1,h2\n\"l1\r\nl2\",b\n\"c,d\",e", "", {{"l1\r\nl2", "b"}, {"c,d", "e"}}, ""},
        ParseCase{"lf_and_no_final_break", "h\nx\ny", "", {{"x"}, {"y"}}, "h"},
        ParseCase{"utf8_bom", "\xEF\xBB\xBF名,值\r\n甲,乙\r\n", "", {{"甲", "乙"}}, "名|值"},
        ParseCase{"gbk_bytes", "\xD6\xD0,\xCE\xC4\r\n", kImport2, {{"中", "文"}}, "F1|F2"},
        ParseCase{"import_schema_header_is_data", "a,b\r\n1,2\r\n", kImport2, {{"a", "b"}, {"1", "2"}}, "F1|F2"},
        ParseCase{"short_row_null_long_row_cut", "1\r\n1,2,3\r\n", kImport2, {{"1", "∅"}, {"1", "2"}}, ""},
        ParseCase{"empty_quoted_is_text", "\"\",\r\n", kImport2, {{"", "∅"}}, ""},
        ParseCase{"delimited_semicolon",
                  "a;\"b;c\"\r\n",
                  "ColNameHeader=False\r\nFormat=Delimited(;)\r\nCol1=F1 text\r\nCol2=F2 text\r\n",
                  {{"a", "b;c"}},
                  ""},
        ParseCase{"delimited_bar_gbk_trail_byte",
                  "\x81\x7c|x\r\n",  // 亅 ends in the byte of '|'
                  "ColNameHeader=False\r\nFormat=Delimited(|)\r\nCol1=F1 text\r\nCol2=F2 text\r\n",
                  {{"亅", "x"}},
                  ""},
        ParseCase{"delimited_chinese_comma",
                  "甲，乙\r\n",
                  "ColNameHeader=False\r\nFormat=Delimited(，)\r\nCol1=F1 text\r\nCol2=F2 text\r\n",
                  {{"甲", "乙"}},
                  ""},
        ParseCase{"tab_delimited",
                  "a\tb\r\n",
                  "ColNameHeader=False\r\nFormat=TabDelimited\r\nCol1=x text\r\nCol2=y text\r\n",
                  {{"a", "b"}},
                  "x|y"},
        ParseCase{
            "declared_types",
            "5,1.5,2009/6/8,True\r\n,,,\r\n",
            "ColNameHeader=False\r\nFormat=CSVDelimited\r\nCol1=a Long\r\nCol2=b Double\r\nCol3=c DateTime\r\nCol4=d Bit\r\n",
            {{"i:5", "d:1.5", "d:39972", "i:-1"}, {"∅", "∅", "∅", "∅"}},
            "a|b|c|d"},
        ParseCase{"header_with_declared_columns",
                  "x,y\r\n1,2\r\n",
                  "ColNameHeader=True\r\nCol1=a Text\r\nCol2=b Text\r\n",
                  {{"1", "2"}},
                  "a|b"},
        ParseCase{
            "utf16_unicode",
            std::string("\xFF\xFE"
                        "a\0,\0b\0\r\0\n\0",
                        12),
            "ColNameHeader=False\r\nCharacterSet=Unicode\r\nFormat=CSVDelimited\r\nCol1=F1 text\r\nCol2=F2 text\r\n",
            {{"a", "b"}},
            ""},
        ParseCase{"line_schema_keeps_lines_whole",
                  "a,b\r\n\"q\"\r\n\r\n  x  \r\nlast",
                  kLine,
                  {{"a,b"}, {"\"q\""}, {""}, {"  x  "}, {"last"}},
                  "text1"},
        ParseCase{"line_schema_final_break_opens_no_line", "a\r\n\r\n", kLine, {{"a"}, {""}}, ""},
        ParseCase{"line_schema_gbk", "\xD6\xD0\xCE\xC4,1\r\n", kLine, {{"中文,1"}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a schema, types come from the data rows: n Long, r Double (1.5 and 3), and dt DateTime
// for both slash and dash forms. code stays Text so 00123 keeps its zeros, the 18-digit id stays
// Text, and e, empty in every row, is Text.
TEST(isam_text_TextGuess, TypesFromTheFirstRowsWithoutSchema) {
    TempDir d;
    put(d.file("g.csv"),
        "n,r,dt,t,code,id,e\r\n1,1.5,2009/6/8,x,00123,110101199003071234,\r\n-2,3,2009-06-09 10:30,y,00456,110101199003071235,\r\n");
    auto reader = text::make_text_driver()->open_source(ref("Text", d.path(), "g.csv"));
    const auto& cols = reader->columns();
    ASSERT_EQ(cols.size(), 7u);
    EXPECT_EQ(cols[0].type, engine::JetType::Long);
    EXPECT_EQ(cols[1].type, engine::JetType::Double);
    EXPECT_EQ(cols[2].type, engine::JetType::DateTime);
    EXPECT_EQ(cols[3].type, engine::JetType::Text);
    EXPECT_EQ(cols[4].type, engine::JetType::Text) << "leading zeros must survive";
    EXPECT_EQ(cols[5].type, engine::JetType::Text) << "18 digits do not fit a double exactly";
    EXPECT_EQ(cols[6].type, engine::JetType::Text);
    Rows rows = read_rows(*reader, show);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][4], "00123");
    // The dash form with a time is read as the serial of 2009/6/9 10:30.
    EXPECT_EQ(rows[1][2], "d:" + text::format_number(engine::date_serial(2009, 6, 9, 10, 30)));
}

// Without a header the field count is that of the widest scanned row, 2, and the shorter first row
// is padded with null.
TEST(isam_text_TextGuess, NoHeaderCountsFieldsOfScannedRows) {
    TempDir d;
    put(d.file("n.csv"), "a\r\nb,c\r\n");
    put(d.file("schema.ini"), "[n.csv]\r\nColNameHeader=False\r\n");
    auto reader = text::make_text_driver()->open_source(ref("Text", d.path(), "n.csv"));
    EXPECT_EQ(names(reader->columns()), "F1|F2");
    EXPECT_EQ(read_rows(*reader, show), (Rows{{"a", "∅"}, {"b", "c"}}));
}

// Values that a guess from the first rows cannot hold are refused, never read as Null.
TEST(isam_text_TextGuess, LaterValueThatMisfitsIsAnError) {
    // Thirty numbers fall inside the scan and decide Long; "abc" comes in row 31, after the scan,
    // so reading throws rather than yielding null.
    TempDir d;
    std::string body = "n\r\n";
    for (int i = 0; i < 30; ++i) body += std::to_string(i) + "\r\n";
    body += "abc\r\n";
    put(d.file("m.csv"), body);
    auto reader = text::make_text_driver()->open_source(ref("Text", d.path(), "m.csv"));
    EXPECT_EQ(reader->columns()[0].type, engine::JetType::Long);
    std::vector<engine::Value> row;
    EXPECT_THROW(while (reader->next(row)){}, engine::Error);

    // MaxScanRows=0 makes the guess read every row, so the text is seen, the column is Text, and
    // all 31 rows come back.
    put(d.file("schema.ini"), "[m.csv]\r\nMaxScanRows=0\r\n");
    auto all = text::make_text_driver()->open_source(ref("Text", d.path(), "m.csv"));
    EXPECT_EQ(all->columns()[0].type, engine::JetType::Text);
    EXPECT_EQ(read_rows(*all, show).size(), 31u);
}

// Without a MaxScanRows the guess reads the first 25 data rows: a text in row 25 makes the column Text, one in
// row 26 comes after the guess and is refused.
TEST(isam_text_TextGuess, DefaultScanIsTheFirst25Rows) {
    TempDir d;
    auto numbers_then_text = [](int numbers) {
        std::string body = "n\r\n";
        for (int i = 1; i <= numbers; ++i) body += std::to_string(i) + "\r\n";
        return body + "abc\r\n";
    };
    // 24 numbers put "abc" in data row 25, the last one scanned.
    put(d.file("row25.csv"), numbers_then_text(24));
    auto in_scan = text::make_text_driver()->open_source(ref("Text", d.path(), "row25.csv"));
    EXPECT_EQ(in_scan->columns()[0].type, engine::JetType::Text);
    EXPECT_EQ(read_rows(*in_scan, show).back(), std::vector<std::string>{"abc"});

    // 25 numbers put "abc" in row 26: the first 25 rows read as Long and the next one throws.
    put(d.file("row26.csv"), numbers_then_text(25));
    auto after_scan = text::make_text_driver()->open_source(ref("Text", d.path(), "row26.csv"));
    EXPECT_EQ(after_scan->columns()[0].type, engine::JetType::Long);
    std::vector<engine::Value> row;
    for (int i = 0; i < 25; ++i) ASSERT_TRUE(after_scan->next(row));
    EXPECT_THROW(after_scan->next(row), engine::Error);
}

// Each bad input throws, whether at open or while rows are read: an unclosed quote, bytes valid in
// neither UTF-8 nor GB18030, an empty file, a missing file, and a schema asking for FixedLength.
TEST(isam_text_TextErrors, BadFilesGiveErrors) {
    TempDir d;
    auto driver = text::make_text_driver();
    auto read_all = [&](const std::string& name) {
        auto r = driver->open_source(ref("Text", d.path(), name));
        std::vector<engine::Value> row;
        while (r->next(row)) {}
    };
    put(d.file("open_quote.csv"), "h\r\n\"never closed\r\n");
    EXPECT_THROW(read_all("open_quote.csv"), engine::Error);
    put(d.file("bad_bytes.csv"), "h\r\n\xFF\xFF\r\n");  // neither UTF-8 nor GB18030
    EXPECT_THROW(read_all("bad_bytes.csv"), engine::Error);
    put(d.file("empty.csv"), "");
    EXPECT_THROW(read_all("empty.csv"), engine::Error);
    EXPECT_THROW(read_all("missing.csv"), engine::Error);
    put(d.file("schema.ini"), "[t.csv]\r\nFormat=FixedLength\r\n");
    put(d.file("t.csv"), "x\r\n");
    EXPECT_THROW(read_all("t.csv"), engine::Error);
    // A folder that does not exist fails already at open_source.
    EXPECT_THROW(driver->open_source(ref("Text", d.path() + "/nowhere", "a.csv")), engine::Error);
}

TEST(isam_text_TextSource, HashNamesAndCaseOfFileNames) {
    TempDir d;
    put(d.file("名单.2023.txt"), "O'Brien\r\na,b\r\n");
    // schema.ini holds several sections, and only the one named for the file applies, so the other
    // section's header setting is not used.
    put(d.file("schema.ini"), "[other.txt]\r\nColNameHeader=True\r\n\r\n[名单.2023.txt]\r\n" + kLine);
    auto driver = text::make_text_driver();
    // "名单.2023#txt" names the file 名单.2023.txt, and the line schema keeps O'Brien and "a,b" as
    // whole lines.
    auto reader = driver->open_source(ref("text;HDR=NO;FMT=Delimited", d.path() + "/", "名单.2023#txt"));
    EXPECT_EQ(read_rows(*reader, show), (Rows{{"O'Brien"}, {"a,b"}}));
    put(d.file("Upper.CSV"), "h\r\nv\r\n");
    // Upper.CSV is found under the name upper.csv, so the file lookup ignores case.
    EXPECT_EQ(read_rows(*driver->open_source(ref("Text", d.path(), "upper.csv")), show), (Rows{{"v"}}));
}

std::vector<engine::Column> sample_columns() {
    using engine::JetType;
    return {{"名称", JetType::Text, 50}, {"n", JetType::Long}, {"x", JetType::Double},
            {"d", JetType::DateTime},    {"b", JetType::Bit},  {"m", JetType::Memo}};
}

// The first row holds quotes, a comma and a CRLF inside text; the second the largest 32-bit
// integer, 0.1, and a date with a time; the third nulls in every column but an empty text in the
// memo.
std::vector<std::vector<engine::Value>> sample_rows() {
    using V = engine::Value;
    return {
        {V{std::string("a \"q\", b")}, V{std::int64_t{-5}}, V{1.25}, V{engine::date_serial(2009, 6, 8)},
         V{std::int64_t{-1}}, V{std::string("line1\r\nline2")}},
        {V{std::string("中文")}, V{std::int64_t{2147483647}}, V{0.1}, V{engine::date_serial(2021, 12, 31, 23, 59, 58)},
         V{std::int64_t{0}}, V{}},
        {V{}, V{}, V{}, V{}, V{}, V{std::string("")}},
    };
}

// The writer quotes names and texts, doubling inner quotes, and writes numbers plain, Bit as -1 or
// 0, and dates as y/m/d without leading zeros, adding the time only when there is one.
TEST(isam_text_TextTarget, PythonCsvReadsWhatWeWrite) {
    TempDir d;
    auto driver = text::make_text_driver();
    {
        auto w = driver->create_target(ref("Text", d.path() + "/", "out.csv"), sample_columns());
        for (const auto& r : sample_rows()) w->write(r);
        w->commit();
    }
    // Committing leaves only the target file in the folder.
    EXPECT_EQ(d.entries(), (std::vector<std::string>{"out.csv"})) << "no schema.ini, no temporary file";
    std::string bytes = get(d.file("out.csv"));
    EXPECT_EQ(bytes.substr(0, bytes.find("\r\n") + 2), "\"名称\",\"n\",\"x\",\"d\",\"b\",\"m\"\r\n");
    EXPECT_NE(bytes.find("\"a \"\"q\"\", b\",-5,1.25,2009/6/8,-1,\"line1\r\nline2\"\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("2021/12/31 23:59:58"), std::string::npos);
    std::string out = python(
        "import csv, json\n"
        "with open('" +
        d.file("out.csv") +
        "', newline='', encoding='utf-8') as f:\n"
        "    rows = list(csv.reader(f))\n"
        "print(json.dumps(rows, ensure_ascii=False))\n");
    // Python reads null and empty text alike as "", so the third row is all empty strings.
    EXPECT_EQ(out,
              "[[\"名称\", \"n\", \"x\", \"d\", \"b\", \"m\"], "
              "[\"a \\\"q\\\", b\", \"-5\", \"1.25\", \"2009/6/8\", \"-1\", \"line1\\r\\nline2\"], "
              "[\"中文\", \"2147483647\", \"0.1\", \"2021/12/31 23:59:58\", \"0\", \"\"], "
              "[\"\", \"\", \"\", \"\", \"\", \"\"]]\n");
}

// The first row, k and v, becomes the column names. Python leaves an empty value unquoted, so it
// reads back as null, while the '\\n' escape in the program becomes a line break inside a quoted
// field.
TEST(isam_text_TextTarget, WhatPythonCsvWritesReadsBack) {
    TempDir d;
    python(
        "import csv\n"
        "with open('" +
        d.file("py.csv") +
        "', 'w', newline='', encoding='utf-8') as f:\n"
        "    w = csv.writer(f)\n"
        "    w.writerow(['k', 'v'])\n"
        "    w.writerow(['a,b', 'say \"hi\"'])\n"
        "    w.writerow(['多\\n行', ''])\n");
    auto reader = text::make_text_driver()->open_source(ref("Text", d.path(), "py.csv"));
    EXPECT_EQ(read_rows(*reader, show), (Rows{{"a,b", "say \"hi\""}, {"多\n行", "∅"}}));
}

TEST(isam_text_TextTarget, HeaderOffExistingFileAndNoCommit) {
    TempDir d;
    auto driver = text::make_text_driver();
    std::vector<engine::Column> cols = {{"text1", engine::JetType::Text, 255}};
    {
        // With HDR=NO no header line is written, and '#' in the object name stands for the dot of
        // the file name.
        auto w = driver->create_target(ref("text;HDR=NO;FMT=Delimited", d.path() + "/", "a去重复#txt"), cols);
        w->write({engine::Value{std::string("x")}});
        w->commit();
    }
    EXPECT_EQ(get(d.file("a去重复.txt")), "\"x\"\r\n");
    // Creating a target over a file that exists throws at once.
    EXPECT_THROW(driver->create_target(ref("Text", d.path(), "a去重复.txt"), cols), engine::Error);
    {
        // This writer is destroyed without commit, so never.csv must not appear.
        auto w = driver->create_target(ref("Text", d.path(), "never.csv"), cols);
        w->write({engine::Value{std::string("y")}});
    }
    EXPECT_EQ(d.entries(), (std::vector<std::string>{"a去重复.txt"}));
}

TEST(isam_text_TextTarget, RoundTripThroughOurReader) {
    TempDir d;
    auto driver = text::make_text_driver();
    {
        auto w = driver->create_target(ref("Text", d.path(), "rt.csv"), sample_columns());
        for (const auto& r : sample_rows()) w->write(r);
        w->commit();
    }
    // schema.ini is written only after the export, to declare the types for reading back.
    put(d.file("schema.ini"),
        "[rt.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\nCol1=a Text\r\nCol2=n Long\r\nCol3=x Double\r\n"
        "Col4=d DateTime\r\nCol5=b Bit\r\nCol6=m Memo\r\n");
    auto reader = driver->open_source(ref("Text", d.path(), "rt.csv"));
    Rows rows = read_rows(*reader, show);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"a \"q\", b", "i:-5", "d:1.25", "d:39972", "i:-1", "line1\r\nline2"}));
    EXPECT_EQ(rows[1][3], "d:" + text::format_number(engine::date_serial(2021, 12, 31, 23, 59, 58)));
    // Nulls are written as empty unquoted fields and come back null, while the empty memo text is
    // written quoted and comes back as empty text.
    EXPECT_EQ(rows[2], (std::vector<std::string>{"∅", "∅", "∅", "∅", "∅", ""}));
}

TEST(isam_text_TextSchema, ParsesSectionKeys) {
    // The section for a.txt is found under [A.TXT] ignoring case, after [x.txt] is skipped.
    // CharacterSet=936 gives the named code page GB18030, and Delimited( ) gives a space. Col2
    // comes before Col1 in the text, yet columns are ordered by number, and Char Width 20 sets
    // size 20.
    auto f = text::parse_schema_section(
        "[x.txt]\r\nFormat=Delimited(;)\r\n[A.TXT]\r\nColNameHeader=False\r\nCharacterSet=936\r\nFormat=Delimited( )\r\n"
        "MaxScanRows=0\r\nCol2=\"b c\" Char Width 20\r\nCol1=a Integer\r\nDestTableName=A.\r\n",
        "a.txt");
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->header);
    EXPECT_EQ(f->charset, text::Charset::Named);
    EXPECT_EQ(f->code_page, "GB18030");
    EXPECT_EQ(f->delimiter, " ");
    EXPECT_EQ(f->max_scan_rows, 0);
    ASSERT_EQ(f->columns.size(), 2u);
    EXPECT_EQ(f->columns[0].type, engine::JetType::Integer);
    EXPECT_EQ(f->columns[1].name, "b c");
    EXPECT_EQ(f->columns[1].size, 20);
    EXPECT_FALSE(f->line_schema);
    // When no section matches the file, the result tests false.
    EXPECT_FALSE(text::parse_schema_section("[b.txt]\r\n", "a.txt"));
    // the section of a file whose name has blanks at its ends
    auto blanks = text::parse_schema_section("[ a .txt]\r\nColNameHeader=False\r\nCol1=\"text1\" Text\r\n", " a .txt");
    ASSERT_TRUE(blanks);
    EXPECT_TRUE(blanks->line_schema);
    // An unknown column type throws.
    EXPECT_THROW(text::parse_schema_section("[a.txt]\r\nCol1=a Nonsense\r\n", "a.txt"), engine::Error);
}

}  // namespace

namespace {
// Characters cut by the reader's chunk boundaries, and an encoding decided by a byte far into the file.
TEST(isam_text_TextSource, LargeFilesAcrossChunks) {
    TempDir d;
    const std::string kImport1 =
        "[%s]\r\nColNameHeader=False\r\nCharacterSet=ANSI\r\nFormat=CSVDelimited\r\nCol1=F1 text\r\n";
    std::string ini;
    for (const char* n : {"u.csv", "g.csv"}) {
        char buf[200];
        // snprintf puts the file name into the section text; each section is well under the
        // 200-byte buffer.
        std::snprintf(buf, sizeof buf, kImport1.c_str(), n);
        ini += buf;
    }
    put(d.file("schema.ini"), ini);
    // Each offset moves the final character one byte earlier against the same file position, so a
    // chunk boundary falling there cuts the character at a different byte.
    for (size_t offset = 0; offset < 3; ++offset) {
        std::string utf8(262143 - offset, 'a');
        utf8 += "中\r\nb\r\n";
        put(d.file("u.csv"), utf8);
        Rows rows = read_rows(*text::make_text_driver()->open_source(ref("Text", d.path(), "u.csv")), show);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0][0], std::string(262143 - offset, 'a') + "中");

        // With CharacterSet=ANSI and every earlier byte ASCII, only the GBK pair at the end
        // decides the encoding, and it must be decoded whole even when split between chunks.
        std::string gbk(262143 - offset, 'a');
        gbk += "\xD6\xD0\r\n";  // 中 in GBK, cut by the first chunk
        put(d.file("g.csv"), gbk);
        rows = read_rows(*text::make_text_driver()->open_source(ref("Text", d.path(), "g.csv")), show);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], std::string(262143 - offset, 'a') + "中");
    }
}
}  // namespace
