// The Jet 4 writer checked against mdbtools, an independent reader of the format.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/isam/access/access_driver.h"
#include "engine/isam/jet4/writer.h"
#include "tests/engine/isam/jet4/layout_check.h"
#include "tests/support/command_output.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace tarnelo;
using engine::Blob;
using engine::Column;
using engine::JetType;
using engine::Value;
namespace fs = std::filesystem;

// Each test works in its own temporary directory; new_db writes an empty database there and
// reports a failed write without stopping the test.
class Jet4Writer : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    std::string new_db(const std::string& name = "t.mdb") const {
        const std::string p = path(name);
        EXPECT_TRUE(isam::jet4::write_empty_database(p));
        return p;
    }

    // tmp_ is declared before dir_, so it exists when dir_ is initialised from its path.
    test::TempDir tmp_{"tarnelo-jet4"};
    std::string dir_ = tmp_.path();
};

// Paths and table names go into shell commands for popen, so every one is quoted.
std::string quote(const std::string& s) { return tarnelo::test::shell_quoted(s); }

// Runs a command and gives its standard output; the exit status goes to *status.
std::string run(const std::string& cmd, int* status = nullptr) {
    std::string out;
    // Standard error is discarded, so only standard output is compared.
    FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
    // If the command cannot be started, the output is empty and *status is left unchanged.
    if (!p) return out;
    char buf[65536];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // The status is the raw pclose value, so 0 means the command exited with 0.
    const int rc = pclose(p);
    if (status) *status = rc;
    return out;
}

// The options go before the file. With none, mdb-export prints comma-separated values with a
// header line and quoted text.
std::string export_table(const std::string& file, const std::string& table, const std::string& options = "") {
    return run("mdb-export " + options + " " + quote(file) + " " + quote(table));
}

std::string read_bytes(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    // A trailing newline gives no empty last element.
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// mdb-export -b hex shows a replication ID as the hex digits of its text, which mdbtools writes without the
// last dash.
std::string hex(const std::string& s) {
    std::string out;
    char b[3];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02X", c);
        out += b;
    }
    return out;
}

// Rows are written in order and committed, and any exception reaches the calling test.
void write_table(const std::string& file, const std::string& name, const std::vector<Column>& cols,
                 const std::vector<std::vector<Value>>& rows) {
    auto w = isam::jet4::create_table(file, name, cols);
    for (const auto& r : rows) w->write(r);
    w->commit();
}

TEST_F(Jet4Writer, EmptyDatabaseIsAJet4FileWithTheSystemTablesOnly) {
    // The empty image is a multiple of the page size and always the same object (checked below).
    const auto& bytes = isam::jet4::empty_database();
    ASSERT_GT(bytes.size(), 4096u * 8);
    EXPECT_EQ(bytes.size() % 4096, 0u);
    EXPECT_EQ(&bytes, &isam::jet4::empty_database());

    const std::string f = new_db();
    // The file must match that image byte for byte.
    EXPECT_EQ(read_bytes(f), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(run("mdb-ver " + quote(f)), "JET4\n");
    int status = -1;
    // With no user tables, mdb-tables prints nothing and still succeeds.
    EXPECT_EQ(run("mdb-tables -1 " + quote(f), &status), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(run("mdb-tables -S -1 " + quote(f)),
              "MSysObjects\nMSysACEs\nMSysQueries\nMSysRelationships\nMSysAccessObjects\n");
    EXPECT_EQ(jet4_check::check_layout(f), std::vector<std::string>{});
    const auto catalog = export_table(f, "MSysObjects", "-H -d '|' -Q");
    EXPECT_NE(catalog.find("251658241|251658240|Tables|3|"), std::string::npos) << catalog;
    EXPECT_NE(catalog.find("|MSysDb|2|"), std::string::npos) << catalog;
}

TEST_F(Jet4Writer, EveryTypeReadsBackAsWritten) {
    const std::string f = new_db();
    // One column of every type, most with non-ASCII names. The Decimal column is precision 18,
    // scale 4, which mdb-schema must show as Numeric (18, 4).
    const std::vector<Column> cols = {
        {"文本", JetType::Text, 20},   {"备注", JetType::Memo},        {"长整", JetType::Long},
        {"整数", JetType::Integer},    {"字节", JetType::Byte},        {"单精度", JetType::Single},
        {"双精度", JetType::Double},   {"货币", JetType::Currency},    {"日期", JetType::DateTime},
        {"是否", JetType::Bit},        {"二进制", JetType::Binary, 8}, {"OLE", JetType::LongBinary},
        {"编号", JetType::AutoNumber}, {"GUID", JetType::Guid},        {"小数", JetType::Decimal, 0, 18, 4},
    };
    // The first row holds extremes such as Long and Integer minimums, the second holds other edge
    // values, and the third is all Null.
    const std::vector<std::vector<Value>> rows = {
        {std::string("中文文本"), std::string("备注内容 with ASCII"), std::int64_t{-2147483648LL}, std::int64_t{-32768},
         std::int64_t{255}, 1.5, 3.141592653589793, 1234.5678, engine::date_serial(2009, 6, 8, 13, 45, 30),
         std::int64_t{-1}, Blob{{0x01, 0x7F, 0xFE, 0xFF}}, Blob{{'o', 'l', 'e', 0x00, 0x7F}}, std::int64_t{7},
         std::string("{6B29FC40-CA47-1067-B31D-00DD010662DA}"), std::string("-12345.6789")},
        {std::string("plain"), std::string(""), std::int64_t{2147483647}, std::int64_t{32767}, std::int64_t{0}, -0.25,
         -1e300, -92233720368.5477, engine::date_serial(1899, 12, 30, 0, 0, 1), std::int64_t{0}, Blob{{0x41}}, Blob{},
         Value{}, std::string("{00000000-0000-0000-0000-000000000001}"), std::string("0.5")},
        {Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{},
         Value{}, Value{}, Value{}},
    };
    write_table(f, "全部类型", cols, rows);

    EXPECT_EQ(run("mdb-tables -1 " + quote(f)), "全部类型\n");
    EXPECT_EQ(jet4_check::check_layout(f), std::vector<std::string>{});
    const std::string schema = run("mdb-schema -T " + quote("全部类型") + " " + quote(f));
    for (const char* want :
         {"[文本]\t\t\tText (20)", "[备注]\t\t\tMemo/Hyperlink", "[长整]\t\t\tLong Integer", "[整数]\t\t\tInteger",
          "[字节]\t\t\tByte", "[单精度]\t\t\tSingle", "[双精度]\t\t\tDouble", "[货币]\t\t\tCurrency",
          "[日期]\t\t\tDateTime", "[是否]\t\t\tBoolean", "[二进制]\t\t\tBinary", "[OLE]\t\t\tOLE",
          "[编号]\t\t\tLong Integer", "[GUID]\t\t\tReplication ID", "[小数]\t\t\tNumeric (18, 4)"})
        EXPECT_NE(schema.find(want), std::string::npos) << want << "\n" << schema;

    const std::string csv = export_table(f, "全部类型", "-H -d '|' -Q -b hex -T '%Y-%m-%d %H:%M:%S'");
    const auto got = lines(csv);
    ASSERT_EQ(got.size(), 3u) << csv;
    // Bit -1 exports as 1, binaries as hex, and the Replication ID as the hex of its text without
    // the last dash.
    EXPECT_EQ(
        got[0],
        "中文文本|备注内容 with ASCII|-2147483648|-32768|255|1.5|3.141592653589793|1234.5678|2009-06-08 13:45:30|1|"
        "017FFEFF|6F6C65007F|7|" +
            hex("{6B29FC40-CA47-1067-B31D00DD010662DA}") + "|-12345.6789");
    // A Null AutoNumber gets the next number: 7 in the row before, so 8 here. Decimal "0.5" comes
    // back with scale 4 as 0.5000.
    EXPECT_EQ(got[1],
              std::string("plain||2147483647|32767|0|-0.25|-1e+300|-92233720368.5477|1899-12-30 00:00:01|0|41||8|") +
                  hex("{00000000-0000-0000-0000000000000001}") + "|0.5000");
    // mdb-export prints an empty memo like a Null one, so the Nulls are checked on the row of Nulls alone.
    const auto nulls = lines(export_table(f, "全部类型", "-H -d '|' -Q -0 NULL"));
    ASSERT_EQ(nulls.size(), 3u);
    // A Null Bit reads back as 0, and the third row's Null AutoNumber becomes 9.
    EXPECT_EQ(nulls[2], "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|0|NULL|NULL|9|NULL|NULL");
}

TEST_F(Jet4Writer, LongValuesInlineOnOnePageAndAcrossPages) {
    const std::string f = new_db();
    std::string big;  // 100 KB of Chinese and ASCII text: stored uncompressed, over many LVAL pages
    // Numbered lines are added until the text reaches 100 KB.
    for (int i = 0; big.size() < 100 * 1024; ++i) big += "第" + std::to_string(i) + "行备注;";
    std::string mid(3000, 'm');  // compressed is not allowed past 1024 characters: one LVAL record
    std::string small = "短备注 short";
    std::string latin(900, 'x');  // compressed to 900 bytes + 2
    Blob ole;
    // 70000 bytes of the repeating pattern i * 7 modulo 256, too long for one page.
    for (int i = 0; i < 70000; ++i) ole.bytes.push_back(static_cast<unsigned char>(i * 7));
    write_table(f, "备注表", {{"n", JetType::Long}, {"m", JetType::Memo}, {"o", JetType::LongBinary}},
                {{std::int64_t{1}, big, ole},
                 {std::int64_t{2}, mid, Blob{{1, 2, 3}}},
                 {std::int64_t{3}, small, Value{}},
                 {std::int64_t{4}, latin, Blob{std::vector<unsigned char>(5000, 0xAB)}}});

    EXPECT_EQ(jet4_check::check_layout(f), std::vector<std::string>{});
    const auto got = lines(export_table(f, "备注表", "-H -d '|' -Q -b hex"));
    ASSERT_EQ(got.size(), 4u);
    std::string ole_hex;
    for (unsigned char c : ole.bytes) {
        char b[3];
        std::snprintf(b, sizeof b, "%02X", c);
        ole_hex += b;
    }
    // Each long value must come back whole, byte for byte, in the right row.
    EXPECT_EQ(got[0], "1|" + big + "|" + ole_hex);
    EXPECT_EQ(got[1], "2|" + mid + "|010203");
    EXPECT_EQ(got[2], "3|" + small + "|");
    std::string ab;
    for (int i = 0; i < 5000; ++i) ab += "AB";
    EXPECT_EQ(got[3], "4|" + latin + "|" + ab);
}

TEST_F(Jet4Writer, ManyRowsSpanManyPagesAndMapPages) {
    const std::string f = new_db();
    {
        auto w = isam::jet4::create_table(f, "大表",
                                          {{"id", JetType::Long},
                                           {"name", JetType::Text, 30},
                                           {"when", JetType::DateTime},
                                           {"amount", JetType::Currency}});
        for (int i = 0; i < 200000; ++i)
            w->write({std::int64_t{i}, "名字" + std::to_string(i), 40000.0 + i / 86400.0, i / 100.0});
        w->commit();
    }
    // Far more than the 512 pages a map inside the definition can list.
    EXPECT_GT(fs::file_size(f), 4096u * 2000);
    EXPECT_EQ(jet4_check::check_layout(f), std::vector<std::string>{});
    const auto got = lines(export_table(f, "大表", "-H -d '|' -Q -T '%Y-%m-%d %H:%M:%S'"));
    ASSERT_EQ(got.size(), 200000u);
    EXPECT_EQ(got[0], "0|名字0|2009-07-06 00:00:00|0.0000");
    EXPECT_EQ(got[12345], "12345|名字12345|2009-07-06 03:25:45|123.4500");
    EXPECT_EQ(got[199999], "199999|名字199999|2009-07-08 07:33:19|1999.9900");
    // Every 997th line must carry its own index as id, so the row order holds across pages.
    for (std::size_t i = 0; i < got.size(); i += 997) ASSERT_EQ(got[i].substr(0, got[i].find('|')), std::to_string(i));
}

// 255 columns with long Chinese names make the definition too big for one page. check_layout then
// has to follow the chain of definition pages.
TEST_F(Jet4Writer, WideTableDefinitionSpansPages) {
    const std::string f = new_db();
    std::vector<Column> cols;
    std::vector<Value> row;
    std::string header, values;
    for (int i = 0; i < 255; ++i) {
        const std::string name = "很长的字段名称第" + std::to_string(i) + "个字段名称很长很长很长";
        // Odd columns are Integer and even ones are Text of size 4.
        cols.push_back({name, i % 2 ? JetType::Integer : JetType::Text, 4});
        row.push_back(i % 2 ? Value{std::int64_t{i}} : Value{std::to_string(i)});
        header += (i ? "," : "") + name;
        // The default export quotes text but not numbers, so the expected line follows the same
        // rule.
        values += (i ? "," : "") + (i % 2 ? std::to_string(i) : "\"" + std::to_string(i) + "\"");
    }
    write_table(f, "宽表", cols, {row, row});
    EXPECT_EQ(jet4_check::check_layout(f), std::vector<std::string>{});
    EXPECT_EQ(export_table(f, "宽表"), header + "\n" + values + "\n" + values + "\n");
}

TEST_F(Jet4Writer, TwoTablesInOneFile) {
    const std::string f = new_db();
    // The second table is added to the file that already holds the first.
    write_table(f, "表一", {{"a", JetType::Text, 10}}, {{std::string("一")}, {std::string("二")}});
    write_table(f, "表二", {{"b", JetType::Integer}, {"c", JetType::Bit}}, {{std::int64_t{5}, std::int64_t{-1}}});
    EXPECT_EQ(run("mdb-tables -1 " + quote(f)), "表一\n表二\n");
    EXPECT_EQ(export_table(f, "表一", "-H"), "\"一\"\n\"二\"\n");
    // Bit -1 exports as 1.
    EXPECT_EQ(export_table(f, "表二", "-H"), "5,1\n");
    EXPECT_EQ(jet4_check::check_layout(f), std::vector<std::string>{});
}

TEST_F(Jet4Writer, RefusedTablesLeaveTheFileAsItWas) {
    const std::string f = new_db();
    write_table(f, "Result", {{"a", JetType::Long}}, {{std::int64_t{1}}});
    write_table(f, "Ärger", {{"a", JetType::Long}}, {});
    const std::string before = read_bytes(f);
    struct Case {
        std::string table;
        std::vector<Column> cols;
    };
    // Each case must throw engine::Error with a message and leave the file byte-identical. The
    // refused cases include a name taken ignoring case, an empty name, a leading space, dot,
    // brackets, bang, 65 characters, duplicate column names ignoring case, a bad column name and
    // no columns at all.
    const std::vector<Case> cases = {
        {"Result", {{"a", JetType::Long}}},
        {"RESULT", {{"a", JetType::Long}}},
        {"", {{"a", JetType::Long}}},
        {" lead", {{"a", JetType::Long}}},
        {"a.b", {{"a", JetType::Long}}},
        {"a[b]", {{"a", JetType::Long}}},
        {"bang!", {{"a", JetType::Long}}},
        {std::string(65, 'n'), {{"a", JetType::Long}}},
        {"ok", {{"x", JetType::Long}, {"X", JetType::Text}}},
        // Names match without regard to case in every locale, letters beyond ASCII too.
        {"äRGER", {{"a", JetType::Long}}},
        {"ok", {{"Σύνολο", JetType::Long}, {"σύνολο", JetType::Text}}},
        {"ok", {{"bad.col", JetType::Long}}},
        {"ok", {}},
    };
    for (const Case& c : cases) {
        try {
            isam::jet4::create_table(f, c.table, c.cols);
            ADD_FAILURE() << "accepted " << c.table;
        } catch (const engine::Error& e) { EXPECT_FALSE(std::string(e.what()).empty()); }
        EXPECT_EQ(read_bytes(f), before) << c.table;
    }
    // A writer given up before commit, and one whose row failed, leave the file and no stray file.
    {
        // This writer is destroyed at the end of the block without a commit.
        auto w = isam::jet4::create_table(f, "later", {{"a", JetType::Byte}});
        w->write({std::int64_t{1}});
        // 256 does not fit a Byte column, and the next write has one value too many.
        EXPECT_THROW(w->write({std::int64_t{256}}), engine::Error);
        EXPECT_THROW(w->write({std::string("长文本"), std::int64_t{1}}), engine::Error);
    }
    EXPECT_EQ(read_bytes(f), before);
    // Only t.mdb remains, so neither writer left a working file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
    EXPECT_THROW(isam::jet4::create_table(path("missing.mdb"), "t", {{"a", JetType::Long}}), engine::Error);
    // A file of two pages of 'z' bytes is not a Jet file and is refused.
    std::ofstream(path("not.mdb")) << std::string(8192, 'z');
    EXPECT_THROW(isam::jet4::create_table(path("not.mdb"), "t", {{"a", JetType::Long}}), engine::Error);
}

TEST_F(Jet4Writer, AWriterOvertakenByAnotherFailsInsteadOfDroppingItsTable) {
    const std::string f = new_db();
    auto first = isam::jet4::create_table(f, "甲", {{"a", JetType::Long}});
    // a second writer of this program is refused while the first one builds on the file
    EXPECT_THROW(isam::jet4::create_table(f, "乙", {{"a", JetType::Long}}), engine::Error);
    first->write({std::int64_t{1}});
    first->commit();
    // Releasing the first writer lets a second one open the file.
    first.reset();
    // another program that replaces the file meanwhile makes the commit fail
    auto second = isam::jet4::create_table(f, "乙", {{"a", JetType::Long}});
    second->write({std::int64_t{2}});
    const std::string after_first = read_bytes(f);
    {
        // The new file has the same bytes but replaces f by rename. The commit must notice the
        // replacement even though the content is identical.
        std::ofstream(path("other.mdb"), std::ios::binary) << after_first;
        ASSERT_EQ(std::rename(path("other.mdb").c_str(), f.c_str()), 0);
    }
    EXPECT_THROW(second->commit(), engine::Error);
    second.reset();
    // The failed commit leaves the replacing file as it was, holding only 甲.
    EXPECT_EQ(read_bytes(f), after_first);
    EXPECT_EQ(run("mdb-tables -1 " + quote(f)), "甲\n");
}

// Text is written compressed (one byte a character) only when every character fits a byte: a character from
// U+0100 on, such as the two-byte UTF-8 ones up to U+07FF, keeps the value in UTF-16.
TEST_F(Jet4Writer, TextOfEveryCharacterRangeReadsBackAsWritten) {
    const std::string f = new_db();
    const std::vector<std::string> texts = {
        "plain ASCII",
        "caf\u00e9 \u00ff",                         // up to U+00FF: compressed
        "\u0100",                                   // the first character past one byte
        "Ω\u03bcέγα Привет שלום مرحبا \u07ff",      // two-byte UTF-8, U+0370 to U+07FF
        "mixed \u00e9 and \u0100 and \u0800 中文",  // every range in one value
    };
    std::vector<std::vector<Value>> rows;
    for (const auto& t : texts) rows.push_back({t, t});
    // Each text is stored both in a Text 60 column and in a Memo column.
    write_table(f, "文字", {{"短", JetType::Text, 60}, {"长", JetType::Memo}}, rows);

    const auto got = lines(export_table(f, "文字", "-H -d '|' -Q"));
    ASSERT_EQ(got.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(got[i], texts[i] + "|" + texts[i]) << "mdb-export";

    // The project's own reader must also return each text unchanged, in order.
    auto reader = isam::access::open_table(f, "文字");
    std::vector<Value> row;
    for (const auto& t : texts) {
        ASSERT_TRUE(reader->next(row));
        EXPECT_EQ(row, (std::vector<Value>{t, t})) << "our reader";
    }
    // There must be exactly one row per text and no more.
    EXPECT_FALSE(reader->next(row));
}

TEST_F(Jet4Writer, TextLongerThanItsFieldIsRefused) {
    const std::string f = new_db();
    auto w = isam::jet4::create_table(f, "t", {{"a", JetType::Text, 3}});
    // Length counts characters, not UTF-8 bytes: three Chinese characters fit a Text 3 column,
    // four do not.
    w->write({std::string("中文字")});
    EXPECT_THROW(w->write({std::string("四个汉字")}), engine::Error);
    // The refused row is not kept, and the commit still writes the earlier one.
    w->commit();
    EXPECT_EQ(export_table(f, "t", "-H"), "\"中文字\"\n");
}

TEST_F(Jet4Writer, RefusesFilesWhoseCatalogAccessIndexes) {
    const std::string real = std::string(TARNELO_REAL_FIXTURES) + "/delColTestV2000.mdb";
    // The test is skipped when the sample file is absent.
    if (!fs::exists(real)) GTEST_SKIP() << "no Access-made sample";
    const std::string f = path("access.mdb");
    fs::copy_file(real, f);
    // The copy is made owner-writable, so a refusal cannot come from file permissions.
    fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
    const std::string before = read_bytes(f);
    // The file must be refused and left byte-identical.
    EXPECT_THROW(isam::jet4::create_table(f, "新表", {{"a", JetType::Long}}), engine::Error);
    EXPECT_EQ(read_bytes(f), before);
}

}  // namespace
