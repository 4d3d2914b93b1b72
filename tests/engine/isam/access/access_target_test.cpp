// Access targets ("SELECT * INTO [;DATABASE=f.mdb].R FROM R"): tables are written by the Jet 4 writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "compare.h"
#include "engine/isam/access/access_driver.h"
#include "engine/isam/jet4/writer.h"
#include "mdbtools_oracle.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace access_test;
using namespace tarnelo::isam;

// Called at the end of the round-trip test with the written file and an empty env string.
void expect_same_as_mdbtools(const std::string& file, const std::string& env);

namespace {

// Each test gets a fresh temporary folder, and file_ names a non-ASCII .mdb inside it. Nothing
// creates that file until a test writes to it.
class AccessTarget : public ::testing::Test {
protected:
    // SetUp runs after the member initializers, so dir_ already holds tmp_'s path here.
    void SetUp() override { file_ = (dir_ / "结果.mdb").string(); }
    // Copies the writer's empty-database image into file_. It returns false only when that image
    // is empty, which the round-trip test treats as the writer being absent.
    bool write_empty_database() {
        const auto& bytes = jet4::empty_database();
        if (bytes.empty()) return false;
        std::ofstream(file_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return true;
    }
    ExternalRef ref(const std::string& table) const { return {parse_connect(";DATABASE=" + file_), table}; }
    tarnelo::test::TempDir tmp_{"tarnelo-access-target"};
    // dir_ is initialized from tmp_, so tmp_ must stay declared above it.
    fs::path dir_{tmp_.path()};
    std::string file_;
};

// file_ is prefilled with a marker text. The blank in "a b" must raise Error, and the file's bytes
// must be unchanged afterwards, so the name is checked before the file is opened.
TEST_F(AccessTarget, NameWithBlankRefusedBeforeTheFileIsTouched) {
    const std::string before = "not touched";
    std::ofstream(file_, std::ios::binary) << before;
    auto driver = access::make_driver();
    EXPECT_THROW(driver->create_target(ref("a b"), {Column{"x", JetType::Long}}), Error);
    std::ifstream in(file_, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

// What we write, our reader and mdbtools read back the same.
TEST_F(AccessTarget, RoundTripThroughTheJet4Writer) {
    if (!write_empty_database()) GTEST_SKIP() << "the Jet 4 writer is not built in";
    const std::vector<Column> cols = {
        {"编号", JetType::Long},   {"名称", JetType::Text, 20}, {"金额", JetType::Currency},
        {"比例", JetType::Double}, {"日期", JetType::DateTime}, {"是否", JetType::Bit},
        {"说明", JetType::Memo},
    };
    // The Bit column holds 0 or -1 in every row, never Null. The third row stresses quotes, commas
    // and a 3000-byte memo.
    const std::vector<std::vector<Value>> rows = {
        {std::int64_t(1), std::string("甲"), 12.5, 0.25, 39972.5, std::int64_t(-1), std::string("第一行\r\n第二行")},
        {std::int64_t(2), Value{}, Value{}, Value{}, Value{}, std::int64_t(0), Value{}},
        {std::int64_t(-7), std::string("\"引号\", 逗号"), -0.0001, 1e300, 2.0, std::int64_t(-1),
         std::string(3000, 'm')},
        // empty texts, not Null: an empty memo is stored without a long-value field
        {std::int64_t(3), std::string(), Value{}, Value{}, Value{}, std::int64_t(0), std::string()},
    };
    auto driver = access::make_driver();
    auto w = driver->create_target(ref("R1"), cols);
    for (const auto& r : rows) w->write(r);
    w->commit();
    // The writer is destroyed before any reader opens the file.
    w.reset();

    EXPECT_EQ(access::list_user_tables(file_), std::vector<std::string>{"R1"});
    // The trailing CR LF on the name must still resolve to table R1.
    auto r = access::open_table(file_, "R1\r\n");
    ASSERT_EQ(r->columns().size(), cols.size());
    for (std::size_t i = 0; i < cols.size(); ++i) {
        EXPECT_EQ(r->columns()[i].name, cols[i].name);
        EXPECT_EQ(r->columns()[i].type, cols[i].type);
    }
    EXPECT_EQ(r->columns()[1].size, 20);
    std::vector<Value> row;
    for (const auto& want : rows) {
        ASSERT_TRUE(r->next(row));
        // Comparing through show puts doubles at 17 digits and keeps Null ("Null") apart from an
        // empty text ("\"\"").
        for (std::size_t c = 0; c < cols.size(); ++c) EXPECT_EQ(show(row[c]), show(want[c])) << cols[c].name;
    }
    EXPECT_FALSE(r->next(row));
    expect_same_as_mdbtools(file_, {});
}

}  // namespace
