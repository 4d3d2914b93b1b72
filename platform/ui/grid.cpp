/*
 * Wraps QTableWidget with rows numbered from 1, row 0 standing for the caption header, so each
 * public row is Qt's row plus one. Columns can carry drop-down lists, kept as "a|b|c" strings and
 * split when GridDelegate builds a QComboBox editor. Edits start only through the edit override,
 * which first lets the edit_begin_ handler refuse or prepare the cell; begin_edit and edit_cell
 * take that same path from code and reach the open editor through the delegate's record of it.
 */
#include "platform/ui/grid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>

namespace tarnelo::ui {

// Splits at every '|' and keeps empty pieces: "a||b" gives a, an empty item and b, and "a|" gives
// a and an empty item; only an empty string gives no items.
std::vector<std::string> split_dropdown_items(const std::string& items) {
    std::vector<std::string> out;
    if (items.empty()) return out;
    size_t start = 0;
    while (true) {
        const size_t bar = items.find('|', start);
        out.push_back(items.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return out;
}

class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(Grid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = nullptr;
        // The combo is filled from the column's list as it stands now, so a list changed between
        // edits shows on the next edit.
        if (grid_->has_column_dropdown(index.column())) {
            auto* combo = new QComboBox(parent);
            for (const auto& item : grid_->column_dropdown_items(index.column()))
                combo->addItem(QString::fromStdString(item));
            // a pick confirms the cell at once
            connect(combo, &QComboBox::activated, combo, [this, combo](int) {
                // createEditor is const but the signals are not, hence the cast; with the combo as
                // the connection's context the handler goes away with the editor.
                auto* self = const_cast<GridDelegate*>(this);
                emit self->commitData(combo);
                emit self->closeEditor(combo);
            });
            editor = combo;
        } else {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
        }
        // Remembered so that begin_edit and edit_cell can reach the editor; the QPointer turns
        // null once Qt deletes it.
        current_ = editor;
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // A cell text missing from the list leaves the combo with no current item (index -1).
            combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString(), Qt::MatchExactly));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // With no item chosen nothing is written, so the cell keeps its old text.
            if (combo->currentIndex() >= 0) model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    QWidget* current_editor() const { return current_; }

    void finish(QWidget* editor, bool commit) {
        if (commit) emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

private:
    Grid* grid_;
    mutable QPointer<QWidget> current_;
};

Grid::Grid(QWidget* parent) : QTableWidget(parent), delegate_(new GridDelegate(this)) {
    setItemDelegate(delegate_);
    setColumnCount(1);
    setRowCount(0);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setMinimumSectionSize(16);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setMinimumHeight(20);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // An edit begins with a double-click only: the edit-begin handlers pick columns and fill lists, which a
    // click on the current cell or a typed letter must not do.
    setEditTriggers(QAbstractItemView::DoubleClicked);
}

// One column per piece: "Name|Type" gives two columns, an empty string none.
void Grid::set_captions(const std::string& captions) {
    const auto parts = split_dropdown_items(captions);
    setColumnCount(static_cast<int>(parts.size()));
    for (int c = 0; c < static_cast<int>(parts.size()); ++c)
        setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromStdString(parts[c])));
}

// The count includes the header row, so 5 gives 4 table rows and anything below 1 gives none; the
// first cell becomes current when no cell is current yet.
void Grid::set_row_count(int rows) {
    setRowCount(rows < 1 ? 0 : rows - 1);
    if (rowCount() > 0 && !currentIndex().isValid()) setCurrentCell(0, 0);
}

std::string Grid::cell_text(int row, int column) const {
    if (column < 0 || column >= columnCount()) return {};
    // Row 0 reads the header caption; a cell never written has no item and reads as empty.
    if (row == 0) {
        const QTableWidgetItem* h = horizontalHeaderItem(column);
        return h ? h->text().toStdString() : std::string();
    }
    const QTableWidgetItem* it = item(row - 1, column);
    return it ? it->text().toStdString() : std::string();
}

void Grid::set_cell_text(int row, int column, const std::string& text) {
    if (column < 0 || column >= columnCount() || row < 0 || row >= row_count()) return;
    if (row == 0) {
        setHorizontalHeaderItem(column, new QTableWidgetItem(QString::fromStdString(text)));
        return;
    }
    QTableWidgetItem* it = item(row - 1, column);
    if (!it) {
        it = new QTableWidgetItem;
        setItem(row - 1, column, it);
    }
    it->setText(QString::fromStdString(text));
}

void Grid::clear_row(int row) {
    // The header row and rows past the end are left alone; takeItem hands each item over, so
    // deleting it frees the cell.
    if (row < 1 || row >= row_count()) return;
    for (int c = 0; c < columnCount(); ++c) delete takeItem(row - 1, c);
}

// With no current cell this gives 0, the header row.
int Grid::current_row() const {
    const int r = currentRow();
    return r < 0 ? 0 : r + 1;
}

int Grid::current_column() const {
    const int c = currentColumn();
    return c < 0 ? 0 : c;
}

void Grid::set_current_cell(int row, int column) {
    if (row >= 1) setCurrentCell(row - 1, column);
}

void Grid::set_column_dropdown(int column, const std::string& items) { dropdowns_[column] = items; }
void Grid::clear_column_dropdown(int column) { dropdowns_.erase(column); }
bool Grid::has_column_dropdown(int column) const { return dropdowns_.count(column) != 0; }

std::vector<std::string> Grid::column_dropdown_items(int column) const {
    const auto it = dropdowns_.find(column);
    return it == dropdowns_.end() ? std::vector<std::string>{} : split_dropdown_items(it->second);
}

bool Grid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Only DoubleClicked and AllEditTriggers run the handler; other triggers, invalid indexes and
    // a grid already editing go straight to QTableWidget::edit.
    const bool wanted = trigger == QAbstractItemView::DoubleClicked || trigger == QAbstractItemView::AllEditTriggers;
    if (!wanted || !index.isValid() || state() == QAbstractItemView::EditingState)
        return QTableWidget::edit(index, trigger, event);
    bool refuse = false;
    // The handler gets the public 1-based row and may set refuse to keep the editor closed.
    if (edit_begin_) edit_begin_(index.row() + 1, index.column(), refuse);
    if (refuse) return false;
    if (!item(index.row(), index.column())) setItem(index.row(), index.column(), new QTableWidgetItem);
    return QTableWidget::edit(index, trigger, event);
}

bool Grid::begin_edit(int row, int column) {
    if (row < 1 || row >= row_count() || column < 0 || column >= columnCount()) return false;
    setCurrentCell(row - 1, column);
    // DoubleClicked is passed so that the call takes the same handler path as a user's
    // double-click.
    edit(model()->index(row - 1, column), QAbstractItemView::DoubleClicked, nullptr);
    // True only when an editor opened and still exists; a refusing handler leaves the grid out of
    // the editing state.
    return state() == QAbstractItemView::EditingState && delegate_->current_editor();
}

bool Grid::edit_cell(int row, int column, const std::string& text) {
    if (!begin_edit(row, column)) return false;
    QWidget* editor = delegate_->current_editor();
    const QString value = QString::fromStdString(text);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const int i = combo->findText(value, Qt::MatchExactly);
        // A value not in the drop-down list closes the editor without writing and reports failure.
        if (i < 0) {
            delegate_->finish(editor, false);
            return false;
        }
        combo->setCurrentIndex(i);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(value);
    }
    // An editor of any other kind is committed with the value it already holds.
    delegate_->finish(editor, true);
    return true;
}

}  // namespace tarnelo::ui
