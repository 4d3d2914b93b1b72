/*
 * Helpers shared by the xlsx tests. run_python writes a script into the test's temporary directory
 * and runs it with python3 and the given arguments. read_all drains a RowReader into a Table.
 * file_bytes loads a whole file so tests can compare bytes.
 */
#include "test_util.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace xlsx_test {

std::string run_python(const TempDir& dir, const std::string& script, const std::vector<std::string>& args) {
    // The counter gives each script its own file name for the life of the process, so several
    // scripts in one test never overwrite each other.
    static int n = 0;
    std::string file = dir.file("script" + std::to_string(n++) + ".py");
    std::ofstream(file) << script;
    std::string cmd = "/usr/bin/python3 '" + file + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
    int status = ::pclose(p);
    // The output is returned even when the script fails, so the caller's comparison also fails and
    // shows what was printed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "python failed:\n" << script << "\n" << out;
    return out;
}

Table read_all(tarnelo::isam::RowReader& reader) {
    Table t;
    t.columns = reader.columns();
    std::vector<tarnelo::isam::Value> row;
    while (reader.next(row)) t.rows.push_back(row);
    return t;
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace xlsx_test
