/*
 * Builds a line operation's closing text, either the elapsed milliseconds or the failure with its
 * reason, and shows it in a message box.
 */
#include "lines/messages.h"

#include "platform/ui/prompter.h"

namespace tarnelo::lines {

std::string timing_message(std::uint64_t milliseconds, std::string_view tail) {
    return "执行完毕！总花费时间：" + std::to_string(milliseconds) + std::string(tail);
}

std::string failure_message(const std::string& reason) {
    // An empty reason leaves no empty second line.
    return reason.empty() ? std::string("执行失败！") : "执行失败！\n" + reason;
}

void show_outcome(bool ok, std::uint64_t milliseconds, std::string_view tail, const std::string& reason) {
    ui::message_box(ok ? timing_message(milliseconds, tail) : failure_message(reason));
}

}  // namespace tarnelo::lines
