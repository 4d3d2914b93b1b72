/*
 * File dialogs take queued answers in order, and messages are recorded. A modal dialog is shown
 * without an event loop so the callback can act on it before it is rejected.
 */
#include "tests/support/scripted_prompter.h"

#include <QDialog>

namespace tarnelo::test {

std::optional<std::string> ScriptedPrompter::choose_file(const ui::FileDialogRequest& request) {
    requests_.push_back(request);
    // With the queue empty, the request is counted as unanswered and returns a cancel.
    if (answers_.empty()) {
        ++unanswered_;
        return std::nullopt;
    }
    auto answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void ScriptedPrompter::show_message(std::string_view text) { messages_.emplace_back(text); }

int ScriptedPrompter::run_modal(QDialog& dialog) {
    ++modal_count_;
    // Presetting Rejected means a dialog closed without being accepted reports Rejected.
    dialog.setResult(QDialog::Rejected);
    dialog.setModal(true);
    dialog.show();  // shown, so its children count as visible, as under exec()
    if (modal_) modal_(dialog);
    if (dialog.isVisible()) dialog.reject();
    return dialog.result();
}

}  // namespace tarnelo::test
