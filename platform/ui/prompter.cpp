#include "platform/ui/prompter.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>
#include <vector>

namespace tarnelo::ui {
namespace {

Prompter* g_installed = nullptr;

QtPrompter& qt_prompter() {
    static QtPrompter p;
    return p;
}

std::vector<std::string> split_bars(std::string_view text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t bar = text.find('|', start);
        parts.emplace_back(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return parts;
}

// A message box that opens centred on the window it belongs to. Qt places a dialog by guessing the frame a
// window manager adds, which puts it off centre where there is none; the box is placed again once it has
// its size, and kept on the screen.
class CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
        if (!over || event->spontaneous()) return;
        QPoint at = over->frameGeometry().center() - QPoint(width() / 2, height() / 2);
        if (const QScreen* s = over->screen()) {
            const QRect area = s->availableGeometry();
            at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
            at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
        }
        move(at);
    }
};

}  // namespace

QWidget* owner_window(const QWidget* besides) {
    if (QWidget* active = QApplication::activeWindow(); active && active != besides) return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != besides && top->isVisible() && (top->windowType() == Qt::Window || top->windowType() == Qt::Dialog))
            return top;
    return nullptr;
}

Prompter& prompter() { return g_installed ? *g_installed : qt_prompter(); }
void set_prompter(Prompter* p) { g_installed = p; }

void message_box(std::string_view text) { prompter().show_message(text); }
int run_modal(QDialog& dialog) { return prompter().run_modal(dialog); }

std::string qt_filter_of(std::string_view filter) {
    if (filter.empty()) return {};
    const auto parts = split_bars(filter);
    std::string out;
    for (size_t i = 0; i < parts.size(); i += 2) {
        const std::string& text = parts[i];
        // a closing "|" leaves an empty text with no pattern: the end of the list, not a filter
        if (text.empty() && i + 1 >= parts.size()) break;
        const std::string pattern = i + 1 < parts.size() ? parts[i + 1] : std::string("*");
        std::string qt_pattern = pattern;
        for (char& c : qt_pattern)
            if (c == ';') c = ' ';  // Windows separates patterns with ';', Qt with blanks
        std::string entry = text;
        const std::string tail = "(" + pattern + ")";
        if (!(entry.size() >= tail.size() && entry.compare(entry.size() - tail.size(), tail.size(), tail) == 0) ||
            qt_pattern != pattern)
            entry += " (" + qt_pattern + ")";
        if (!out.empty()) out += ";;";
        out += entry;
    }
    return out;
}

std::string filter_suffix(std::string_view filter, int index) {
    const auto parts = split_bars(filter);
    const size_t at = static_cast<size_t>(index) * 2 + 1;
    if (index < 0 || at >= parts.size()) return {};
    const std::string& pattern = parts[at];
    // one plain "*.ext" pattern; "*", "*.*" and pattern lists give none
    if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0) return {};
    const std::string ext = pattern.substr(2);
    if (ext.find_first_of("*?;. ") != std::string::npos) return {};
    return ext;
}

std::optional<std::string> QtPrompter::choose_file(const FileDialogRequest& r) {
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(r.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // A save dialog asks before the user picks an existing file; the callers then replace it.
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const std::string filter = qt_filter_of(r.filter);
    if (!filter.empty()) dialog.setNameFilters(QString::fromStdString(filter).split(QStringLiteral(";;")));
    std::string ext = r.default_ext;
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    if (!ext.empty()) {
        dialog.setDefaultSuffix(QString::fromStdString(ext));
    } else if (r.save) {
        // A name typed without an extension gets the selected filter's, as file dialogs do.
        const QStringList names = dialog.nameFilters();
        auto follow = [&dialog, names, filter = r.filter](const QString& selected) {
            dialog.setDefaultSuffix(
                QString::fromStdString(filter_suffix(filter, static_cast<int>(names.indexOf(selected)))));
        };
        follow(dialog.selectedNameFilter());
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
    }
    if (!r.file_name.empty()) {
        const QFileInfo info(QString::fromStdString(r.file_name));
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.first().toStdString();
}

void QtPrompter::show_message(std::string_view text) {
    QWidget* owner = owner_window();
    CentredMessageBox box(QMessageBox::NoIcon, QString(),
                          QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok, owner);
    // The box has no title of its own: the title bar shows the program's name, which a box as narrow as a
    // short text would cut short. The box sizes itself to its layout, so the width goes in as a spacer.
    QFont title_font = box.font();
    title_font.setBold(true);
    const QString title = box.windowTitle().isEmpty() ? QGuiApplication::applicationDisplayName() : box.windowTitle();
    const int least = QFontMetrics(title_font).horizontalAdvance(title) + kMessageTitleBarRoom;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(least, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    box.exec();
}

int QtPrompter::run_modal(QDialog& dialog) { return dialog.exec(); }

}  // namespace tarnelo::ui
