// What the Jet 4 writer writes, the program's own Access source reads back value for value.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/isam/access/access_driver.h"
#include "engine/isam/jet4/writer.h"

namespace {

using namespace tarnelo;
using engine::Blob;
using engine::Column;
using engine::JetType;
using engine::Value;

// Writes one table through jet4::create_table with 15 columns, one per type. The first row fills
// every column; the second is Null except Bit 0 and AutoNumber 2. Both are read back with the
// Access reader.
TEST(Jet4AccessSource, ReadsBackEveryTypeAndTheNulls) {
    char tmpl[] = "/tmp/jet4_src_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, f = dir + "/t.mdb";
    ASSERT_TRUE(isam::jet4::write_empty_database(f));

    const std::vector<Column> cols = {
        {"文本", JetType::Text, 20},   {"备注", JetType::Memo},        {"长整", JetType::Long},
        {"整数", JetType::Integer},    {"字节", JetType::Byte},        {"单精度", JetType::Single},
        {"双精度", JetType::Double},   {"货币", JetType::Currency},    {"日期", JetType::DateTime},
        {"是否", JetType::Bit},        {"二进制", JetType::Binary, 8}, {"OLE", JetType::LongBinary},
        {"编号", JetType::AutoNumber}, {"GUID", JetType::Guid},        {"小数", JetType::Decimal, 0, 18, 4},
    };
    std::string memo;
    // Builds a memo of at least 100 × 1024 bytes from numbered pieces.
    for (int i = 0; memo.size() < 100 * 1024; ++i) memo += "备注" + std::to_string(i) + " ";
    const std::vector<std::vector<Value>> rows = {
        {std::string("中文 text"), memo, std::int64_t{-7}, std::int64_t{-300}, std::int64_t{200}, 0.5, 1.0 / 3.0,
         -1234.5678, engine::date_serial(2024, 2, 29, 23, 59, 59), std::int64_t{-1}, Blob{{0x00, 0x10, 0x00, 0xFF}},
         Blob{{0x00, 0x00, 0x01}}, std::int64_t{1}, std::string("{6B29FC40-CA47-1067-B31D-00DD010662DA}"),
         std::string("-12345.6789")},
        {Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, std::int64_t{0}, Value{},
         Value{}, std::int64_t{2}, Value{}, Value{}},
    };
    {
        auto w = isam::jet4::create_table(f, "读回", cols);
        for (const auto& r : rows) w->write(r);
        w->commit();
    }
    EXPECT_EQ(isam::access::list_user_tables(f), std::vector<std::string>{"读回"});
    auto reader = isam::access::open_table(f, "读回");
    const auto& got_cols = reader->columns();
    ASSERT_EQ(got_cols.size(), cols.size());
    for (std::size_t i = 0; i < cols.size(); ++i) {
        EXPECT_EQ(got_cols[i].name, cols[i].name);
        // AutoNumber's reported type is not checked, but its values are.
        if (cols[i].type != JetType::AutoNumber) { EXPECT_EQ(got_cols[i].type, cols[i].type) << cols[i].name; }
    }
    EXPECT_EQ(got_cols[0].size, 20);
    EXPECT_EQ(got_cols[10].size, 8);
    // The Decimal column must keep precision 18 and scale 4.
    EXPECT_EQ(got_cols[14].precision, 18);
    EXPECT_EQ(got_cols[14].scale, 4);
    std::vector<Value> row;
    for (const auto& want : rows) {
        ASSERT_TRUE(reader->next(row));
        ASSERT_EQ(row.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            // The Single column is compared as a float; in the Null row it is compared exactly
            // like the others.
            if (i == 5 && !engine::is_null(want[i])) {  // Single keeps float precision
                EXPECT_FLOAT_EQ(static_cast<float>(std::get<double>(row[i])), 0.5f);
                continue;
            }
            // This covers Blobs that begin with zero bytes, the GUID text and the Decimal read
            // back as the string "-12345.6789".
            EXPECT_EQ(row[i], want[i]) << cols[i].name;
        }
    }
    EXPECT_FALSE(reader->next(row));
    std::filesystem::remove_all(dir);
}

}  // namespace
