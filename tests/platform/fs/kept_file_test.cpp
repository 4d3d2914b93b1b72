// The user's file that a run replaces for a moment (a schema.ini beside a text source) comes back by either
// path: put_back() once the statement is done, or the destructor when the run leaves early.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/data_folder.h"
#include "platform/fs/fs.h"
#include "tests/support/temp_dir.h"

namespace fs = tarnelo::fs;

namespace {

const char* const kMine = "[mine.txt]\r\nFormat=TabDelimited\r\n";
const char* const kOurs = "[import.csv]\r\nColNameHeader=False\r\n";

class KeptFile : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::set_data_folder(dir_.file("data")));
        ASSERT_TRUE(fs::write_file(schema_, kMine));
    }
    void TearDown() override { fs::set_data_folder(""); }
    std::string now() const {
        std::string s;
        EXPECT_TRUE(fs::read_file(schema_, s));
        return s;
    }
    bool copy_kept() const { return std::filesystem::exists(dir_.file("data/kept")); }

    tarnelo::test::TempDir dir_;
    const std::string schema_ = dir_.file("schema.ini");
};

TEST_F(KeptFile, PutBackWritesTheUsersFileAtOnce) {
    fs::KeptFile kept(schema_);
    ASSERT_TRUE(kept.ok());
    ASSERT_TRUE(fs::write_file(schema_, kOurs));
    EXPECT_TRUE(kept.put_back());
    EXPECT_EQ(now(), kMine);
    EXPECT_FALSE(copy_kept());
}

TEST_F(KeptFile, TheDestructorPutsItBackWhenTheRunLeavesEarly) {
    {
        fs::KeptFile kept(schema_);
        ASSERT_TRUE(kept.ok());
        ASSERT_TRUE(fs::write_file(schema_, kOurs));
    }
    EXPECT_EQ(now(), kMine);
    EXPECT_FALSE(copy_kept());
}

}  // namespace
