// Running an independent reader (python3, mdbtools) from a test and taking what it prints.
#pragma once

#include <cstdio>
#include <string>

namespace tarnelo::test {

// The text in single quotes for the shell (a quote inside it closed, escaped and opened again).
inline std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Everything the shell command writes to its standard output; empty when it cannot be started.
inline std::string command_output(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

}  // namespace tarnelo::test
