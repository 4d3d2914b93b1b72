// Every failure a user can meet comes back in the program's language and says what happened to which file:
// no bare std::bad_alloc, no SQLite English, no "无法识别的数据库格式" for a database that is merely busy.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <new>

#include "engine/isam/driver.h"
#include "sql_test_support.h"

namespace {

using sqltest::WorkDb;
using namespace tarnelo;

// A source with the columns given, or one that runs out of memory.
class ColumnsDriver : public isam::Driver {
public:
    // The columns every reader opened from now on reports; a test fills this after the fixture has
    // registered the driver.
    std::vector<isam::Column> columns;
    // When set, open_source throws std::bad_alloc before any reader exists, so the import meets
    // running out of memory at the moment it opens the source.
    bool out_of_memory = false;
    std::string name() const override { return "columns"; }
    bool accepts(const isam::ConnectInfo& c) const override { return c.type == "columns"; }
    // The reader takes a copy of the columns at open and its next returns false at once, so an
    // import meets only the checks made on the column list, never a row.
    std::unique_ptr<isam::RowReader> open_source(const isam::ExternalRef&) override {
        if (out_of_memory) throw std::bad_alloc();
        struct Reader : isam::RowReader {
            std::vector<isam::Column> cols;
            const std::vector<isam::Column>& columns() const override { return cols; }
            bool next(std::vector<isam::Value>&) override { return false; }
        };
        auto r = std::make_unique<Reader>();
        r->cols = columns;
        return r;
    }
    // Every attempt to write through this driver fails with its own message, so the driver can
    // only ever serve as a source.
    std::unique_ptr<isam::RowWriter> create_target(const isam::ExternalRef&,
                                                   const std::vector<isam::Column>&) override {
        throw engine::Error("不能写");
    }
};

// The driver is registered in SetUp and unregistered by name in TearDown; that name must stay the
// one name() returns, or the driver would outlive its test.
class SqlErrors : public ::testing::Test {
protected:
    void SetUp() override { isam::register_driver(driver_); }
    void TearDown() override { isam::unregister_driver("columns"); }
    // Held by shared pointer so the registry and the test share one driver, and a test can change
    // its fields after SetUp has registered it.
    std::shared_ptr<ColumnsDriver> driver_ = std::make_shared<ColumnsDriver>();
    WorkDb db_;
};

// Looks only at the first byte: any byte of 0x80 or above is a UTF-8 lead byte, which tells a
// message in the program's language from an English one; an empty message counts as not Chinese.
bool is_chinese(const std::string& m) { return !m.empty() && static_cast<unsigned char>(m[0]) >= 0x80; }

TEST_F(SqlErrors, OutOfMemoryIsSaidSo) {
    driver_->out_of_memory = true;
    // The type "columns" in the bracket is what accepts() matches, and the path after DATABASE= is
    // the name the message must carry.
    const std::string m = db_.fails("SELECT * INTO 1_1 FROM [columns;DATABASE=/x/a.dat].t");
    EXPECT_NE(m.find("内存不足"), std::string::npos) << m;
    EXPECT_EQ(m.find("bad_alloc"), std::string::npos) << m;
}

TEST_F(SqlErrors, MoreThan255ColumnsOrTwoOfOneNameNameTheSource) {
    // 2100 columns, far past the 255 the import allows.
    for (int i = 0; i < 2100; ++i) driver_->columns.push_back({"c" + std::to_string(i), engine::JetType::Text, 255});
    std::string m = db_.fails("SELECT * INTO 1_1 FROM [columns;DATABASE=/x/a.dat].t");
    EXPECT_NE(m.find("255"), std::string::npos) << m;
    EXPECT_NE(m.find("/x/a.dat"), std::string::npos) << m;
    // Two names that differ only in letter case count as one name twice.
    driver_->columns = {{"Name", engine::JetType::Text, 255}, {"name", engine::JetType::Text, 255}};
    m = db_.fails("SELECT * INTO 1_1 FROM [columns;DATABASE=/x/a.dat].t");
    EXPECT_NE(m.find("两列都名为"), std::string::npos) << m;
}

TEST_F(SqlErrors, TextsWithANulByteAreValuesAndNamesWithOneAreRefused) {
    // The explicit length keeps the NUL byte inside the string; built from a C string it would
    // stop at "a".
    const std::string nul("a\0b", 3);
    db_.ok("create table t (s varchar)");
    db_.ok("insert into t values ('" + nul + "')");
    EXPECT_EQ(db_.rows("select count(*) from t where s = '" + nul + "'"), std::vector<std::string>{"1"});
    // The same NUL that is a fair value is refused in a table name, and the refusal must come in
    // the program's language.
    const std::string m = db_.fails("create table [x" + nul + "] (s varchar)");
    EXPECT_TRUE(is_chinese(m)) << m;
}

TEST_F(SqlErrors, ABusyDatabaseIsSaidToBeBusy) {
    sqlite3* other = nullptr;
    // A second SQLite connection on the same file takes an exclusive lock and holds it until the
    // ROLLBACK below.
    ASSERT_EQ(sqlite3_open(db_.path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    engine::ado::Connection con;
    // The test's own connection is closed so that the new one has to open the file fresh and meet
    // the lock.
    db_.con.close();
    EXPECT_FALSE(con.open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + db_.path));
    EXPECT_EQ(con.last_error().find("无法识别的数据库格式"), std::string::npos) << con.last_error();
    EXPECT_NE(con.last_error().find("正被别的程序或连接使用"), std::string::npos) << con.last_error();
    EXPECT_NE(con.last_error().find(db_.path), std::string::npos) << con.last_error();
    // The lock is released and the other connection closed before reopen, which would otherwise
    // meet the same lock.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    db_.reopen();
}

TEST_F(SqlErrors, ADatabaseReplacedWhileOpenIsSaidToBe) {
    db_.ok("create table t (s varchar)");
    // another program replaces the file (as a compaction does) while the connection holds it
    ASSERT_TRUE(fs::copy_file(db_.path, db_.path + ".new"));
    // Copy then rename swaps in a new file under the same path while the open connection still
    // holds the old one.
    ASSERT_TRUE(fs::rename_file(db_.path + ".new", db_.path));
    const std::string m = db_.fails("insert into t values ('x')");
    EXPECT_NE(m.find("被别的程序替换或移走"), std::string::npos) << m;
    db_.reopen();
}

}  // namespace
