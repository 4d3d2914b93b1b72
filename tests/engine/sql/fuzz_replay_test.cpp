// Replays every kept input of the SQL fuzzer: each must end in a result or an error.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include <algorithm>
#include <string>
#include <vector>

#include "sql_fuzz_input.h"

TEST(SqlFuzzReplay, EveryKeptInputEndsCleanly) {
    std::string dir = std::string(TARNELO_SOURCE_DIR) + "/fuzz/sql/corpus";
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (auto* e = readdir(d))
            if (e->d_name[0] != '.') files.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 20u);
    for (auto& f : files) {
        std::string text;
        ASSERT_TRUE(tarnelo::fs::read_file(f, text)) << f;
        run_fuzz_input(text);
    }
}

// The replay leaves no file behind: its working database goes with the process. The replay runs with a
// temporary folder of its own, so that other tests running meanwhile do not count.
TEST(SqlFuzzReplay, LeavesNoFileBehind) {
    if (std::getenv("TARNELO_REPLAY_CHILD")) GTEST_SKIP();
    std::string tmp = (std::filesystem::temp_directory_path() / "tarnelo_replay_tmp_XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(tmp.data()));
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string cmd = "TARNELO_REPLAY_CHILD=1 TMPDIR='" + tmp + "' '" + self +
                            "' --gtest_filter=SqlFuzzReplay.EveryKeptInputEndsCleanly > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    std::filesystem::remove_all(tmp);
}
