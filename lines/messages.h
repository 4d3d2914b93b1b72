// The closing message of a line operation: the elapsed time when every step worked, otherwise what failed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnelo::lines {

// "执行完毕！总花费时间：" + milliseconds + tail, the tail starting with "毫秒".
std::string timing_message(std::uint64_t milliseconds, std::string_view tail);
// "执行失败！" with the reason on a second line.
std::string failure_message(const std::string& reason);

// Shows the one or the other in a message box.
void show_outcome(bool ok, std::uint64_t milliseconds, std::string_view tail, const std::string& reason);

}  // namespace tarnelo::lines
