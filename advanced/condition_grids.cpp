/*
 * Runs the condition grids of the query, update and delete pages through one set of helpers. Each
 * public handler passes its page's ConditionPage, which selects the grid, the lists and the help
 * box it works on. The row buttons add or remove one grid row. The edit-begin handler fills the
 * edited column's drop-down, or shows the operator's help for a value cell, and refuses row 1's
 * connector. A double-click in a column list writes a table!column reference into the grid's
 * current cell.
 */
#include "advanced/condition_grids.h"

#include "advanced/condition_text.h"
#include "app/main_window.h"
#include "workspace/structure.h"

#include <algorithm>

namespace tarnelo::advanced {

namespace ctl = app::ctl;

namespace {

// Ties a page's condition controls to the handler that edit_begin calls once the row's table is
// made current and before the page's column list is read.
struct ConditionPage {
    const app::ConditionStep& step;
    // the status group's table-picked handler
    void (*table_picked)(app::MainWindow&);
};

const ConditionPage kQuery{ctl::query_conditions, workspace::on_列表框11_double_clicked};
const ConditionPage kUpdate{ctl::update_conditions, workspace::on_列表框15_double_clicked};
const ConditionPage kDelete{ctl::delete_conditions, workspace::on_列表框18_double_clicked};

// The buttons pass +1 or -1. The count includes caption row 0, so a grid with one condition row
// has a count of 2.
void change_row_count(app::MainWindow& w, const ConditionPage& p, int by) {
    ui::Grid* g = w.get(p.step.grid);
    g->set_row_count(g->row_count() + by);
}

void edit_begin(app::MainWindow& w, const ConditionPage& p, int row, int column, bool& refuse) {
    ui::Grid* g = w.get(p.step.grid);
    if (row == 1 && column == kConnectorColumn) {
        // the first row is joined to nothing
        refuse = true;
        return;
    }
    switch (column) {
    case kConnectorColumn: g->set_column_dropdown(column, kConnectorDropdown); break;
    case kTableColumn:
        g->set_column_dropdown(column, dropdown_with_empty_first(w.get(p.step.status.temp_tables)->items()));
        break;
    case kNameColumn: {
        // The row's table becomes the page's current table, so the column list is read for it afresh.
        const auto names = w.get(p.step.status.temp_tables)->items();
        const auto at = std::find(names.begin(), names.end(), g->cell_text(row, kTableColumn));
        // Example: with temp-table items {A,B}, a table cell holding "B" gives 1, while an empty
        // cell or "C" gives -1.
        const int index = at == names.end() ? -1 : static_cast<int>(at - names.begin());
        w.get(p.step.status.files)->set_current_index(index);
        // Must run after set_current_index and before the columns list is read on the next line,
        // because the drop-down is built from whatever this leaves in that list.
        p.table_picked(w);
        g->set_column_dropdown(column, dropdown_with_empty_first(w.get(p.step.status.columns)->items()));
        break;
    }
    case kOperatorColumn: g->set_column_dropdown(column, kOperatorDropdown); break;
    // A value cell gets no drop-down. It shows the help of the operator chosen in the same row
    // instead, and any operator not in the help table leaves the box empty.
    case kValueColumn: show_operator_help(g->cell_text(row, kOperatorColumn), *w.get(p.step.help_box)); break;
    default: break;
    }
}

// Writes into whichever column is current. The table part is the temp-table list's current entry,
// not the row's own table cell.
void write_column_reference(app::MainWindow& w, const ConditionPage& p) {
    ui::ListBox* columns = w.get(p.step.status.columns);
    ui::Grid* g = w.get(p.step.grid);
    // without a condition row there is no cell to write into
    if (columns->current_index() < 0 || g->current_row() < 1) return;
    g->set_cell_text(g->current_row(), g->current_column(),
                     column_reference(w.get(p.step.status.temp_tables)->current_text(), columns->current_text()));
}

}  // namespace

void on_增加一列条件按钮_clicked(app::MainWindow& w) { change_row_count(w, kQuery, +1); }
void on_减少一列条件按钮2_clicked(app::MainWindow& w) { change_row_count(w, kQuery, -1); }
void on_增加一列条件按钮1_clicked(app::MainWindow& w) { change_row_count(w, kUpdate, +1); }
void on_减少一列条件按钮3_clicked(app::MainWindow& w) { change_row_count(w, kUpdate, -1); }
void on_增加一列条件按钮3_clicked(app::MainWindow& w) { change_row_count(w, kDelete, +1); }
void on_减少一列条件按钮4_clicked(app::MainWindow& w) { change_row_count(w, kDelete, -1); }

void on_超级表格2_cell_edit_begin(app::MainWindow& w, int r, int c, bool& refuse) {
    edit_begin(w, kQuery, r, c, refuse);
}
void on_超级表格4_cell_edit_begin(app::MainWindow& w, int r, int c, bool& refuse) {
    edit_begin(w, kUpdate, r, c, refuse);
}
void on_超级表格7_cell_edit_begin(app::MainWindow& w, int r, int c, bool& refuse) {
    edit_begin(w, kDelete, r, c, refuse);
}

void on_列表框9_double_clicked(app::MainWindow& w) { write_column_reference(w, kQuery); }
void on_列表框14_double_clicked(app::MainWindow& w) { write_column_reference(w, kUpdate); }
void on_列表框17_double_clicked(app::MainWindow& w) { write_column_reference(w, kDelete); }

}  // namespace tarnelo::advanced
