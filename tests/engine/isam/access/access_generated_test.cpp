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

void expect_same_as_mdbtools(const std::string& file, const std::string& env);

namespace {

// A Jet 4 file, and Jet 3 files in the code pages 936 and 1252 (German names, "Umsätze").
struct Variant {
    int version;
    bool latin;
    const char* name;
};
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class AccessGenerated : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override {
        file_ = (dir_ / "t.mdb").string();
        const std::string cmd = "/usr/bin/python3 " +
                                shell_quoted(std::string(TARNELO_SOURCE_DIR) + "/tests/engine/isam/access/make_jet.py") +
                                " " + std::to_string(GetParam().version) + " " + shell_quoted(file_) +
                                (GetParam().latin ? " latin" : "");
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        // Jet 3 text is read in the code page the file's header names; mdbtools is told the same one.
        env_ = std::string("MDB_JET3_CHARSET=") + (GetParam().latin ? "CP1252" : "GB18030");
    }
    std::string german_or(const char* chinese, const char* german) const { return GetParam().latin ? german : chinese; }
    tarnelo::test::TempDir tmp_{"tarnelo-access-gen"};
    fs::path dir_{tmp_.path()};
    std::string file_, env_;
};

TEST_P(AccessGenerated, ReadExactlyAsMdbtools) { expect_same_as_mdbtools(file_, env_); }

// System tables, flagged tables, queries and links are left out; the catalog's order is kept.
TEST_P(AccessGenerated, ListsPlainTablesInFileOrder) {
    EXPECT_EQ(access::list_user_tables(file_), (std::vector<std::string>{"AllTypes", german_or("第二表", "Umsätze")}));
}

// Every listed table reads, under the name listed.
TEST_P(AccessGenerated, EveryListedTableReads) {
    for (const std::string& t : access::list_user_tables(file_)) {
        SCOPED_TRACE(t);
        auto r = access::open_table(file_, t + "\r\n");
        std::vector<Value> row;
        EXPECT_TRUE(r->next(row));
    }
}

TEST_P(AccessGenerated, TypesAndValues) {
    auto r = access::open_table(file_, "alltypes\r\n");
    struct Want {
        JetType type;
        int size, precision, scale;
    };
    const Want want[] = {
        {JetType::Bit, 0, 0, 0},        {JetType::Byte, 0, 0, 0},     {JetType::Integer, 0, 0, 0},
        {JetType::Long, 0, 0, 0},       {JetType::Currency, 0, 0, 0}, {JetType::Single, 0, 0, 0},
        {JetType::Double, 0, 0, 0},     {JetType::DateTime, 0, 0, 0}, {JetType::Guid, 0, 0, 0},
        {JetType::Decimal, 0, 10, 3},   {JetType::Text, 40, 0, 0},    {JetType::Memo, 0, 0, 0},
        {JetType::LongBinary, 0, 0, 0}, {JetType::Binary, 8, 0, 0},
    };
    const auto& cols = r->columns();
    ASSERT_EQ(cols.size(), std::size(want));
    EXPECT_EQ(cols[0].name, german_or("是否", "Ja"));
    for (std::size_t i = 0; i < cols.size(); ++i) {
        SCOPED_TRACE(cols[i].name);
        EXPECT_EQ(cols[i].type, want[i].type);
        if (want[i].type == JetType::Text || want[i].type == JetType::Binary) { EXPECT_EQ(cols[i].size, want[i].size); }
        if (want[i].type == JetType::Decimal) {
            EXPECT_EQ(cols[i].precision, want[i].precision);
            EXPECT_EQ(cols[i].scale, want[i].scale);
        }
    }
    std::vector<std::vector<Value>> rows;
    std::vector<Value> row;
    while (r->next(row)) rows.push_back(row);
    ASSERT_EQ(rows.size(), 5u);
    // Yes/No as -1/0 and never Null; a Null row; zero-length texts stay texts.
    EXPECT_EQ(std::get<std::int64_t>(rows[0][0]), -1);
    EXPECT_EQ(std::get<std::int64_t>(rows[1][0]), 0);
    for (std::size_t c = 1; c < cols.size(); ++c) EXPECT_TRUE(tarnelo::engine::is_null(rows[1][c])) << c;
    EXPECT_EQ(std::get<std::string>(rows[2][10]), "");
    EXPECT_EQ(std::get<std::string>(rows[2][11]), "");
    EXPECT_EQ(std::get<double>(rows[0][4]), 1234.5678);
    EXPECT_EQ(std::get<std::string>(rows[0][8]), "{12345678-9ABC-DEF0-0123-456789ABCDEF}");
    EXPECT_EQ(std::get<std::string>(rows[0][9]), "-1234.567");
    EXPECT_EQ(std::get<std::string>(rows[2][9]), "0.005");
    EXPECT_EQ(iso(std::get<double>(rows[3][7])), "9999-12-31 23:59:59");
    // Memos inline, on one long-value row and on a chain of two.
    EXPECT_EQ(std::get<std::string>(rows[0][11]), german_or("备注 memo\r\nline 2", "Größe memo\r\nline 2"));
    EXPECT_EQ(std::get<std::string>(rows[0][10]), german_or("中文 text", "Grüße text"));
    EXPECT_EQ(std::get<std::string>(rows[3][11]).size(), 900u);
    EXPECT_TRUE(std::get<std::string>(rows[4][11]).ends_with("end"));
    EXPECT_EQ(std::get<tarnelo::engine::Blob>(rows[3][12]).bytes.size(), 100u);
}

INSTANTIATE_TEST_SUITE_P(Jet, AccessGenerated,
                         ::testing::Values(Variant{3, false, "Jet3"}, Variant{4, false, "Jet4"},
                                           Variant{3, true, "Jet3Latin"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
