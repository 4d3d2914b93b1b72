// Every modal interaction of the program (file dialogs, message boxes, modal dialog windows) goes
// through one Prompter. The program installs the Qt one; tests install a scripted one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class QDialog;
class QWidget;

namespace tarnelo::ui {

struct FileDialogRequest {
    bool save = false;
    std::string title;
    std::string filter;       // "text|pattern|text|pattern..." as the callers write it
    std::string file_name;    // the dialog's current file name (may be empty)
    std::string default_ext;  // without or with the leading dot, may be empty
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> choose_file(const FileDialogRequest& request) = 0;
    // A message box with the OK button only and no title.
    virtual void show_message(std::string_view text) = 0;
    // Shows a dialog window modally and returns its QDialog result once it is closed.
    virtual int run_modal(QDialog& dialog) = 0;
};

// The installed prompter; the Qt one until another is installed.
Prompter& prompter();
// Installs a prompter (not owned); nullptr puts the Qt one back.
void set_prompter(Prompter* p);

// The window that a message box or the progress window belongs to and is centred on: the active window,
// else the first shown top-level window or dialog (with no window manager nothing is active); null when
// there is none. `besides` is never taken.
QWidget* owner_window(const QWidget* besides = nullptr);
// Room beside the title on a message box's title bar (icon, buttons, margins at both ends): a box at least
// as wide as its title's text in bold plus this shows the title whole.
inline constexpr int kMessageTitleBarRoom = 200;

// Shortcuts through the installed prompter.
void message_box(std::string_view text);
int run_modal(QDialog& dialog);

// The Qt implementation: QFileDialog, QMessageBox, QDialog::exec.
class QtPrompter : public Prompter {
public:
    std::optional<std::string> choose_file(const FileDialogRequest& request) override;
    void show_message(std::string_view text) override;
    int run_modal(QDialog& dialog) override;
};

// "text|pattern|..." to Qt's "text (pattern);;..." form; a text that already ends with "(pattern)" is kept.
std::string qt_filter_of(std::string_view filter);
// The extension of the index-th filter of a "text|pattern|..." text when its pattern is one "*.ext"; else empty.
std::string filter_suffix(std::string_view filter, int index);

}  // namespace tarnelo::ui
