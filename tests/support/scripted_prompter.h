// A Prompter for tests: answers file dialogs in order with a path or a cancel, records every message box
// text and every file dialog it was asked, and runs a callback on each modal dialog window.
// Install it for the lifetime of a test with ScopedPrompter.
#pragma once

#include "platform/ui/prompter.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnelo::test {

class ScriptedPrompter : public ui::Prompter {
public:
    // Next answers of the file dialogs, in order.
    void answer_file(const std::string& path) { answers_.push_back(path); }
    void answer_cancel() { answers_.push_back(std::nullopt); }
    size_t pending_answers() const { return answers_.size(); }

    // Runs on each modal dialog window while it is shown; it acts as the user (picks entries, clicks
    // buttons). A dialog still open when the callback returns is rejected.
    void on_modal(std::function<void(QDialog&)> callback) { modal_ = std::move(callback); }

    const std::vector<std::string>& messages() const { return messages_; }
    const std::vector<ui::FileDialogRequest>& file_requests() const { return requests_; }
    int unanswered_file_dialogs() const { return unanswered_; }  // asked with no answer left (cancelled)
    int modal_count() const { return modal_count_; }
    void clear_messages() { messages_.clear(); }

    std::optional<std::string> choose_file(const ui::FileDialogRequest& request) override;
    void show_message(std::string_view text) override;
    int run_modal(QDialog& dialog) override;

private:
    std::deque<std::optional<std::string>> answers_;
    std::function<void(QDialog&)> modal_;
    std::vector<std::string> messages_;
    std::vector<ui::FileDialogRequest> requests_;
    int unanswered_ = 0;
    int modal_count_ = 0;
};

// Installs a prompter and puts the previous (Qt) one back when it goes.
class ScopedPrompter {
public:
    explicit ScopedPrompter(ui::Prompter& p) { ui::set_prompter(&p); }
    ~ScopedPrompter() { ui::set_prompter(nullptr); }
    ScopedPrompter(const ScopedPrompter&) = delete;
    ScopedPrompter& operator=(const ScopedPrompter&) = delete;
};

}  // namespace tarnelo::test
