// A data grid as the callers use it: row 0 holds the column captions (shown as the header), data rows
// follow from row 1. A column may carry a drop-down list given as one "a|b|c" text (a leading "|" gives an
// empty first item). Before every user edit the grid asks its edit-begin handler, which may refuse the
// edit, let it go ahead as free text, or set the column's drop-down first.
#pragma once

#include <QTableWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tarnelo::ui {

class GridDelegate;

class Grid : public QTableWidget {
    Q_OBJECT
public:
    // row and column counted from 0 (row 0 is the caption row); set refuse to keep the cell from editing.
    using EditBeginHandler = std::function<void(int row, int column, bool& refuse)>;

    explicit Grid(QWidget* parent = nullptr);

    // Captions as one "a|b|c" text; also sets the column count.
    void set_captions(const std::string& captions);

    int row_count() const { return rowCount() + 1; }
    void set_row_count(int rows);  // caption row included; never below 1
    int column_count() const { return columnCount(); }

    std::string cell_text(int row, int column) const;
    void set_cell_text(int row, int column, const std::string& text);
    void clear_row(int row);

    // The current cell; row 0 when the grid holds no data row.
    int current_row() const;
    int current_column() const;
    void set_current_cell(int row, int column);

    void set_column_width(int column, int pixels) { setColumnWidth(column, pixels); }
    int column_width(int column) const { return columnWidth(column); }

    void set_column_dropdown(int column, const std::string& items);
    void clear_column_dropdown(int column);
    bool has_column_dropdown(int column) const;
    std::vector<std::string> column_dropdown_items(int column) const;

    void set_edit_begin_handler(EditBeginHandler handler) { edit_begin_ = std::move(handler); }

    // What a user's start of an edit does (the handler runs first); true when the editor is open.
    bool begin_edit(int row, int column);
    // A whole user edit: starts it, enters the text (for a drop-down column it must be one of its items)
    // and confirms it. False, with the cell unchanged, when the edit was refused or the text is not offered.
    bool edit_cell(int row, int column, const std::string& text);
    bool editing() const { return state() == QAbstractItemView::EditingState; }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    friend class GridDelegate;
    EditBeginHandler edit_begin_;
    std::map<int, std::string> dropdowns_;
    GridDelegate* delegate_;
};

// Splits a "a|b|c" list; the empty text gives no item.
std::vector<std::string> split_dropdown_items(const std::string& items);

}  // namespace tarnelo::ui
