// Temporary folders and the independent Python readers/writers the tests check against.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/fs/fs.h"
#include "tests/support/command_output.h"
#include "tests/support/temp_dir.h"

namespace xls_test {

using tarnelo::test::TempDir;

// The text in single quotes for the shell.
inline std::string quote(const std::string& s) { return tarnelo::test::shell_quoted(s); }

// Runs a Python script with /usr/bin/python3 (where Debian installs xlrd and xlwt); returns its stdout.
inline std::string python(const TempDir& dir, const std::string& script, const std::string& args = "") {
    std::string file = dir.file("script.py");
    tarnelo::fs::write_file(file, script);
    std::string cmd = "/usr/bin/python3 " + quote(file) + " " + args + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) throw std::runtime_error("popen");
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    int rc = pclose(p);
    if (rc != 0) throw std::runtime_error("python failed: " + out);
    return out;
}

}  // namespace xls_test
