// Temporary folders and the independent Python readers/writers the tests check against.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/fs/fs.h"

namespace xls_test {

struct TempDir {
    std::string path;
    // mkdtemp replaces the XXXXXX in the buffer with a unique name and makes the folder; a failure
    // throws.
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tarnelo_xls_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
        path = tmpl;
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// Wraps the text in single quotes for the shell; each quote inside closes the quoting, adds an
// escaped quote and reopens it, so O'B comes out as 'O'\''B'.
inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

// Runs a Python script with /usr/bin/python3 (where Debian installs xlrd and xlwt); returns its stdout.
inline std::string python(const TempDir& dir, const std::string& script, const std::string& args = "") {
    std::string file = dir.file("script.py");
    tarnelo::fs::write_file(file, script);
    // The args go in as given, and stderr joins stdout, so a failure message carries the script's
    // errors.
    std::string cmd = "/usr/bin/python3 " + quote(file) + " " + args + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) throw std::runtime_error("popen");
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    int rc = pclose(p);
    // A non-zero exit throws with the whole output.
    if (rc != 0) throw std::runtime_error("python failed: " + out);
    return out;
}

}  // namespace xls_test
