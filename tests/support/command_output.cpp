/*
 * Runs a shell command through popen and gathers everything it prints, and wraps text in single
 * quotes so the shell reads it as one word.
 */
#include "tests/support/command_output.h"

#include <cstdio>

namespace tarnelo::test {

std::string command_output(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // For example, it's becomes 'it'\''s': the quote closes the string, an escaped quote
        // follows, and a new string opens.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace tarnelo::test
