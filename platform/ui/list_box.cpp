/*
 * Wraps a single-selection QListWidget with index-based calls that tolerate out-of-range indexes:
 * removal and double-click ignore them, text lookup gives empty, and setting the current index
 * clears the selection. A real double-click and double_click() both end in the one double_clicked
 * signal.
 */
#include "platform/ui/list_box.h"

namespace tarnelo::ui {

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { emit double_clicked(); });
}

int ListBox::add_item(const std::string& text) {
    addItem(QString::fromStdString(text));
    return count() - 1;
}

void ListBox::remove_item(int index) {
    // takeItem hands the item to the caller, so it is deleted here.
    if (index >= 0 && index < count()) delete takeItem(index);
}

std::string ListBox::item_text(int index) const {
    const QListWidgetItem* it = index >= 0 ? item(index) : nullptr;
    return it ? it->text().toStdString() : std::string();
}

std::vector<std::string> ListBox::items() const {
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(count()));
    for (int i = 0; i < count(); ++i) out.push_back(item(i)->text().toStdString());
    return out;
}

void ListBox::set_current_index(int index) {
    if (index < 0 || index >= count()) {
        setCurrentRow(-1);
        clearSelection();
        return;
    }
    setCurrentRow(index);
}

void ListBox::double_click(int index) {
    if (index < 0 || index >= count()) return;
    set_current_index(index);
    emit double_clicked();
}

}  // namespace tarnelo::ui
