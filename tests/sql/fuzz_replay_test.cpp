// Replays every kept input of the SQL fuzzer: each must end in a result or an error.
#include <gtest/gtest.h>

#include <dirent.h>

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
