// Killing the program while a text source is read never loses the user's own schema.ini: its copy stays on disk
// in the data folder until it is back, and the next start puts it back.
#include "app/instance.h"
#include "engine/isam/driver.h"
#include "platform/fs/fs.h"
#include "platform/ui/common_dialog.h"
#include "tests/support/scripted_prompter.h"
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

TEST(KeptSchema, KilledDuringATextImportTheUserSchemaComesBackAtTheNextStart) {
    tarnelo::test::test_application();
    const auto folder = std::filesystem::temp_directory_path() / ("tarnelo_kept_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "src");
    const std::string src = (folder / "src").string() + "/", data = (folder / "data").string();
    const std::string mine = "[other.csv]\r\nFormat=TabDelimited\r\n\xB1\xED no newline";
    ASSERT_TRUE(fs::write_file(src + "schema.ini", mine));
    ASSERT_TRUE(fs::write_file(src + "a.csv", "1,2\n"));
    ASSERT_TRUE(fs::set_data_folder(data));

    tarnelo::ui::CommonDialog open_dialog(tarnelo::ui::CommonDialog::Kind::Open);
    open_dialog.set_file_name(src + "a.csv");
    QLineEdit delimiter;
    const pid_t pid = ::fork();
    if (pid == 0) {
        isam::register_driver(std::make_shared<KillingDriver>());
        tarnelo::workspace::import_text_file("1_1", "2", open_dialog, delimiter);
        _exit(0);  // not reached: the driver kills the process
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string now;
    ASSERT_TRUE(fs::read_file(src + "schema.ini", now));
    EXPECT_NE(now, mine);  // the import's own schema stands there

    {
        tarnelo::test::ScriptedPrompter prompter;
        tarnelo::test::ScopedPrompter scoped(prompter);
        ASSERT_TRUE(tarnelo::app::claim_data_folder(data));  // the next start
    }
    ASSERT_TRUE(fs::read_file(src + "schema.ini", now));
    EXPECT_EQ(now, mine);
    fs::set_data_folder("");
    std::filesystem::remove_all(folder);
}

}  // namespace
