/*
 * Converts between std::string and QString for the combo box items; add_item returns count() - 1
 * because addItem appends at the end.
 */
#include "platform/ui/combo_box.h"

namespace tarnelo::ui {

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {}

int ComboBox::add_item(const std::string& text) {
    addItem(QString::fromStdString(text));
    return count() - 1;
}

std::string ComboBox::item_text(int index) const {
    // An index out of range gives an empty string instead of reaching Qt.
    return index >= 0 && index < count() ? itemText(index).toStdString() : std::string();
}

std::vector<std::string> ComboBox::items() const {
    std::vector<std::string> out;
    for (int i = 0; i < count(); ++i) out.push_back(itemText(i).toStdString());
    return out;
}

}  // namespace tarnelo::ui
