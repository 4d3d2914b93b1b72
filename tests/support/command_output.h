// Running an independent reader (python3, mdbtools) from a test and taking what it prints.
#pragma once

#include <string>

namespace tarnelo::test {

// Everything the shell command writes to its standard output; empty when it cannot be started.
std::string command_output(const std::string& command);
// The text in single quotes for the shell (a quote inside it closed, escaped and opened again).
std::string shell_quoted(const std::string& text);

}  // namespace tarnelo::test
