// Runs a script with the system's /usr/bin/python3, where Debian installs the independent readers and writers
// (openpyxl, xlrd, xlwt, dbfread); returns what it prints. A non-zero exit fails the test.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/command_output.h"
#include "tests/support/temp_dir.h"

namespace tarnelo::test {

inline std::string run_python(const std::string& script, const std::vector<std::string>& args = {}) {
    TempDir dir("tarnelo-python");
    const std::string file = dir.file("script.py");
    std::ofstream(file) << script;
    std::string cmd = "/usr/bin/python3 " + shell_quoted(file);
    for (const auto& a : args) cmd += " " + shell_quoted(a);
    cmd += " 2>&1";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        const int status = ::pclose(p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "python failed:\n" << script << "\n" << out;
    } else {
        ADD_FAILURE() << "popen failed";
    }
    return out;
}

}  // namespace tarnelo::test
