/*
 * Copies the dialog's settings into a FileDialogRequest, asks the installed prompter, and
 * overwrites the kept file name only when a path comes back.
 */
#include "platform/ui/common_dialog.h"

#include "platform/ui/prompter.h"

namespace tarnelo::ui {

bool CommonDialog::show() {
    FileDialogRequest r;
    r.save = kind_ == Kind::Save;
    r.title = title_;
    r.filter = filter_;
    r.file_name = file_name_;
    r.default_ext = default_ext_;
    auto chosen = prompter().choose_file(r);
    if (!chosen) return false;
    file_name_ = *chosen;
    return true;
}

}  // namespace tarnelo::ui
