// Jet 3 and Jet 4 files with a column of every type, written by make_jet.py and read by mdbtools as the
// independent check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "compare.h"
#include "engine/isam/access/access_driver.h"
#include "mdbtools_oracle.h"
#include "platform/text/text.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace access_test;
using namespace tarnelo::isam;

// Takes the file and the environment assignment built in SetUp, which names the charset for
// mdbtools.
void expect_same_as_mdbtools(const std::string& file, const std::string& env);

namespace {

// The parameter is the Jet version, 3 or 4; SetUp asks make_jet.py to write a file of that version
// and stops the test if the script exits non-zero.
class AccessGenerated : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        file_ = (dir_ / "t.mdb").string();
        const std::string cmd = "/usr/bin/python3 " + shell_quote(std::string(TARNELO_SOURCE_DIR) +
                                                                  "/tests/isam_access/make_jet.py") +
                                " " + std::to_string(GetParam()) + " " + shell_quote(file_);
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        // Jet 3 text is read in the ANSI code page; mdbtools is told the same one.
        const std::string cp = tarnelo::text::system_code_page();
        // A UTF-8 system code page is replaced by GB18030 for mdbtools.
        env_ = "MDB_JET3_CHARSET=" + (cp == "UTF-8" ? std::string("GB18030") : cp);
    }
    // tmp_ is declared before dir_, so it already exists when dir_ is built from its path.
    tarnelo::test::TempDir tmp_{"tarnelo-access-gen"};
    fs::path dir_{tmp_.path()};
    std::string file_, env_;
};

TEST_P(AccessGenerated, ReadExactlyAsMdbtools) { expect_same_as_mdbtools(file_, env_); }

// System tables, flagged tables, queries and links are left out; the catalog's order is kept.
TEST_P(AccessGenerated, ListsPlainTablesInFileOrder) {
    EXPECT_EQ(access::list_user_tables(file_), (std::vector<std::string>{"AllTypes", "第二表"}));
}

TEST_P(AccessGenerated, TypesAndValues) {
    // The name differs from AllTypes in case and ends in CRLF, yet the table opens.
    auto r = access::open_table(file_, "alltypes\r\n");
    struct Want {
        JetType type;
        int size, precision, scale;
    };
    // Fourteen columns in file order; size is checked only for Text and Binary, precision and
    // scale only for Decimal.
    const Want want[] = {
        {JetType::Bit, 0, 0, 0},      {JetType::Byte, 0, 0, 0},     {JetType::Integer, 0, 0, 0},
        {JetType::Long, 0, 0, 0},     {JetType::Currency, 0, 0, 0}, {JetType::Single, 0, 0, 0},
        {JetType::Double, 0, 0, 0},   {JetType::DateTime, 0, 0, 0}, {JetType::Guid, 0, 0, 0},
        {JetType::Decimal, 0, 10, 3}, {JetType::Text, 40, 0, 0},    {JetType::Memo, 0, 0, 0},
        {JetType::LongBinary, 0, 0, 0}, {JetType::Binary, 8, 0, 0},
    };
    const auto& cols = r->columns();
    ASSERT_EQ(cols.size(), std::size(want));
    EXPECT_EQ(cols[0].name, "是否");
    for (std::size_t i = 0; i < cols.size(); ++i) {
        SCOPED_TRACE(cols[i].name);
        EXPECT_EQ(cols[i].type, want[i].type);
        if (want[i].type == JetType::Text || want[i].type == JetType::Binary) EXPECT_EQ(cols[i].size, want[i].size);
        if (want[i].type == JetType::Decimal) {
            EXPECT_EQ(cols[i].precision, want[i].precision);
            EXPECT_EQ(cols[i].scale, want[i].scale);
        }
    }
    std::vector<std::vector<Value>> rows;
    std::vector<Value> row;
    while (r->next(row)) rows.push_back(row);
    // Columns by index: 4 Currency read as a double, 7 DateTime as a double, 8 Guid and 9 Decimal
    // as text, 10 Text, 11 Memo, 12 LongBinary as a Blob.
    ASSERT_EQ(rows.size(), 5u);
    // Yes/No as -1/0 and never Null; a Null row; zero-length texts stay texts.
    EXPECT_EQ(std::get<std::int64_t>(rows[0][0]), -1);
    EXPECT_EQ(std::get<std::int64_t>(rows[1][0]), 0);
    // Row 1 is Null in every column but the first, which holds 0.
    for (std::size_t c = 1; c < cols.size(); ++c) EXPECT_TRUE(tarnelo::engine::is_null(rows[1][c])) << c;
    EXPECT_EQ(std::get<std::string>(rows[2][10]), "");
    EXPECT_EQ(std::get<std::string>(rows[2][11]), "");
    EXPECT_EQ(std::get<double>(rows[0][4]), 1234.5678);
    EXPECT_EQ(std::get<std::string>(rows[0][8]), "{12345678-9ABC-DEF0-0123-456789ABCDEF}");
    // A Decimal with scale 3 comes back as text, and 0.005 keeps its leading zero.
    EXPECT_EQ(std::get<std::string>(rows[0][9]), "-1234.567");
    EXPECT_EQ(std::get<std::string>(rows[2][9]), "0.005");
    EXPECT_EQ(iso(std::get<double>(rows[3][7])), "9999-12-31 23:59:59");
    // Memos inline, on one long-value row and on a chain of two.
    EXPECT_EQ(std::get<std::string>(rows[0][11]), "备注 memo\r\nline 2");
    // Both versions expect 900 characters here.
    EXPECT_EQ(std::get<std::string>(rows[3][11]).size(), GetParam() == 4 ? 900u : 900u);
    EXPECT_TRUE(std::get<std::string>(rows[4][11]).ends_with("end"));
    EXPECT_EQ(std::get<tarnelo::engine::Blob>(rows[3][12]).bytes.size(), 100u);
}

// Test names end in Jet3 or Jet4, taken from the parameter.
INSTANTIATE_TEST_SUITE_P(Jet, AccessGenerated, ::testing::Values(3, 4),
                         [](const auto& info) { return "Jet" + std::to_string(info.param); });

}  // namespace
