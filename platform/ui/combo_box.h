// A drop-down combo box of texts.
#pragma once

#include <QComboBox>

#include <string>
#include <vector>

namespace tarnelo::ui {

// A QComboBox that takes and returns std::string: items are added, read and chosen by index, and
// current_text gives an empty string while no item is chosen (current index -1).
class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);

    int add_item(const std::string& text);
    void clear_items() { clear(); }
    int item_count() const { return count(); }
    std::string item_text(int index) const;
    std::vector<std::string> items() const;
    int current_index() const { return currentIndex(); }  // -1 when nothing is chosen
    void set_current_index(int index) { setCurrentIndex(index); }
    std::string current_text() const { return currentIndex() < 0 ? std::string() : item_text(currentIndex()); }
};

}  // namespace tarnelo::ui
