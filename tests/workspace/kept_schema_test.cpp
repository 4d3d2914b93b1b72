// Killing the program while a text source is read never loses the user's own schema.ini: its copy stays on disk
// in the data folder until it is back, and the next start puts it back.
#include "app/instance.h"
#include "engine/isam/driver.h"
#include "platform/fs/fs.h"
#include "platform/ui/common_dialog.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_application.h"
#include "workspace/read_source.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace fs = tarnelo::fs;
namespace isam = tarnelo::isam;

namespace {

// A text driver that kills the process while the statement reads the source.
class KillingDriver : public isam::Driver {
public:
    std::string name() const override { return "text"; }
    bool accepts(const isam::ConnectInfo& c) const override { return c.type == "text"; }
    std::unique_ptr<isam::RowReader> open_source(const isam::ExternalRef&) override {
        ::kill(::getpid(), SIGKILL);
        return nullptr;
    }
    std::unique_ptr<isam::RowWriter> create_target(const isam::ExternalRef&,
                                                   const std::vector<isam::Column>&) override {
        return nullptr;
    }
};

class KeptSchema : public testing::Test {
protected:
    // Before the widgets below.
    struct Application {
        Application() { tarnelo::test::test_application(); }
    } application_;

    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("tarnelo_kept_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "src");
        src_ = (folder_ / "src").string() + "/";
        data_ = (folder_ / "data").string();
        ASSERT_TRUE(fs::write_file(src_ + "schema.ini", mine_));
        ASSERT_TRUE(fs::write_file(src_ + "a.csv", "1,2\n"));
        ASSERT_TRUE(fs::set_data_folder(data_));
        open_dialog_.set_file_name(src_ + "a.csv");
    }
    void TearDown() override {
        fs::set_data_folder("");
        std::filesystem::remove_all(folder_);
    }
    // Reads a.csv in a child that the text driver kills during the statement.
    void killed_import() {
        const pid_t pid = ::fork();
        if (pid == 0) {
            isam::register_driver(std::make_shared<KillingDriver>());
            tarnelo::workspace::import_text_file("1_1", "2", open_dialog_, delimiter_);
            _exit(0);  // not reached: the driver kills the process
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        std::string now;
        ASSERT_TRUE(fs::read_file(src_ + "schema.ini", now));
        EXPECT_NE(now, mine_);  // the import's own schema stands there
    }
    std::string schema() const {
        std::string now;
        fs::read_file(src_ + "schema.ini", now);
        return now;
    }

    std::filesystem::path folder_;
    std::string src_, data_;
    const std::string mine_ = "[other.csv]\r\nFormat=TabDelimited\r\n\xB1\xED no newline";
    tarnelo::ui::CommonDialog open_dialog_{tarnelo::ui::CommonDialog::Kind::Open};
    QLineEdit delimiter_;
    tarnelo::test::ScriptedPrompter prompter_;
};

TEST_F(KeptSchema, KilledDuringATextImportTheUserSchemaComesBackAtTheNextStart) {
    killed_import();
    {
        tarnelo::test::ScopedPrompter scoped(prompter_);
        ASSERT_TRUE(tarnelo::app::claim_data_folder(data_));  // the next start
    }
    EXPECT_EQ(schema(), mine_);
    EXPECT_TRUE(prompter_.messages().empty());
}

TEST_F(KeptSchema, AnEditMadeAfterTheKillIsNotOverwrittenAndTheCopyIsNamed) {
    killed_import();
    const std::string edited = "[a.csv]\r\nFormat=Delimited(;)\r\n";
    ASSERT_TRUE(fs::write_file(src_ + "schema.ini", edited));
    {
        tarnelo::test::ScopedPrompter scoped(prompter_);
        ASSERT_TRUE(tarnelo::app::claim_data_folder(data_));
    }
    EXPECT_EQ(schema(), edited);
    ASSERT_EQ(prompter_.messages().size(), 1u);
    const std::string& m = prompter_.messages()[0];
    EXPECT_NE(m.find(src_ + "schema.ini"), std::string::npos) << m;
    // the message names the copy, which holds the earlier content
    const size_t at = m.find(data_ + "/kept/");
    ASSERT_NE(at, std::string::npos) << m;
    const std::string copy = m.substr(at, m.find("”", at) - at);
    std::string kept;
    ASSERT_TRUE(fs::read_file(copy, kept));
    EXPECT_EQ(kept, mine_);
}

TEST_F(KeptSchema, AFolderThatRefusesTheSchemaGetsNoPutBackMessage) {
    // A read-only file system: the program's schema cannot be written, the user's stays as it was.
    const std::filesystem::path ro = folder_ / "ro";
    std::filesystem::create_directories(ro);
    tarnelo::test::SmallDisk disk(ro.string(), "64k");
    if (!disk.ok()) GTEST_SKIP() << "needs a file system of its own";
    const std::string dir = ro.string() + "/";
    ASSERT_TRUE(fs::write_file(dir + "schema.ini", mine_));
    ASSERT_TRUE(fs::write_file(dir + "a.csv", "1,2\n"));
    ASSERT_TRUE(disk.make_read_only());
    open_dialog_.set_file_name(dir + "a.csv");
    tarnelo::test::ScopedPrompter scoped(prompter_);
    tarnelo::workspace::import_text_file("1_1", "2", open_dialog_, delimiter_);
    std::string now;
    ASSERT_TRUE(fs::read_file(dir + "schema.ini", now));
    EXPECT_EQ(now, mine_);
    for (const auto& m : prompter_.messages()) EXPECT_EQ(m.find("没能放回原处"), std::string::npos) << m;
    EXPECT_FALSE(std::filesystem::exists(data_ + "/kept"));  // no copy stays
}

}  // namespace
