// One instance at a time works in the user's data folder: a second one says so and leaves the first one's
// working database alone; files an earlier run kept aside and did not put back are put back at the start.
#include "app/instance.h"
#include "platform/fs/data_folder.h"
#include "platform/fs/fs.h"
#include "tests/support/scripted_prompter.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace fs = tarnelo::fs;

namespace {

class Instance : public testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("tarnelo_instance_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
    }
    void TearDown() override {
        fs::set_data_folder("");
        std::filesystem::remove_all(folder_);
    }
    std::string at(const std::string& name) const { return (folder_ / name).string(); }
    std::filesystem::path folder_;
    tarnelo::test::ScriptedPrompter prompter_;
    tarnelo::test::ScopedPrompter scoped_{prompter_};
};

TEST_F(Instance, SecondInstanceSaysSoAndLeavesTheWorkingDatabase) {
    const std::string data = at("user/data");
    auto first = tarnelo::app::claim_data_folder(data);
    ASSERT_TRUE(first);
    EXPECT_EQ(fs::data_folder(), data);
    ASSERT_TRUE(fs::write_file(data + "/结果表.mdb", "the first instance's tables"));

    EXPECT_FALSE(tarnelo::app::claim_data_folder(data));
    ASSERT_EQ(prompter_.messages().size(), 1u);
    EXPECT_NE(prompter_.messages()[0].find("Tarnelo 已经在运行"), std::string::npos);
    EXPECT_NE(prompter_.messages()[0].find(data), std::string::npos);
    EXPECT_TRUE(fs::exists(data + "/结果表.mdb"));

    // another process is refused as well
    const pid_t pid = ::fork();
    if (pid == 0) _exit(fs::FolderLock(data).held() ? 1 : 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    first.reset();
    EXPECT_TRUE(tarnelo::app::claim_data_folder(data));
}

TEST_F(Instance, AFileKeptByARunThatWasKilledIsPutBackAtTheStart) {
    const std::string data = at("data"), schema = at("src/schema.ini");
    std::filesystem::create_directories(folder_ / "src");
    ASSERT_TRUE(fs::write_file(schema, "[mine.txt]\r\nFormat=TabDelimited\r\n"));
    ASSERT_TRUE(fs::set_data_folder(data));
    // A run keeps the user's schema.ini, writes its own and is killed before it puts the user's back.
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto* kept = new fs::KeptFile(schema);
        if (!kept->ok() || !kept->will_write("[import.csv]\r\n") || !fs::write_file(schema, "[import.csv]\r\n"))
            _exit(1);
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string now;
    ASSERT_TRUE(fs::read_file(schema, now));
    EXPECT_EQ(now, "[import.csv]\r\n");

    ASSERT_TRUE(tarnelo::app::claim_data_folder(data));
    ASSERT_TRUE(fs::read_file(schema, now));
    EXPECT_EQ(now, "[mine.txt]\r\nFormat=TabDelimited\r\n");
    EXPECT_FALSE(std::filesystem::exists(data + "/kept"));
    EXPECT_TRUE(prompter_.messages().empty());
}

}  // namespace
