// A list box of texts with a current (selected) entry and a double-click event.
#pragma once

#include <QListWidget>

#include <string>
#include <vector>

namespace tarnelo::ui {

class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

    int add_item(const std::string& text);  // returns the new entry's index
    void remove_item(int index);
    void clear_items() { clear(); }
    int item_count() const { return count(); }
    std::string item_text(int index) const;  // empty for an index out of range
    std::vector<std::string> items() const;

    int current_index() const { return currentRow(); }  // -1 when nothing is selected
    void set_current_index(int index);                  // -1 clears the selection
    std::string current_text() const { return item_text(current_index()); }

    // What a user's double-click on an entry does: selects it, then raises double_clicked.
    void double_click(int index);

signals:
    void double_clicked();
};

}  // namespace tarnelo::ui
