/*
 * Edit-time rules for the update page's value grid 超级表格5 and the delete page's target grid 超级表格8,
 * and the button that appends a value row already holding "," and "=" in its fixed cells.
 */
#include "advanced/value_grids.h"

#include "advanced/condition_text.h"
#include "app/main_window.h"

namespace tarnelo::advanced {

namespace ctl = app::ctl;

void on_增加一列条件按钮2_clicked(app::MainWindow& w) {
    ui::Grid* g = w.get(ctl::超级表格5);
    const int row = g->row_count();
    g->set_row_count(row + 1);
    g->set_cell_text(row, 0, ",");
    g->set_cell_text(row, 2, "=");
}

void on_超级表格5_cell_edit_begin(app::MainWindow& w, int row, int column, bool& refuse) {
    ui::Grid* g = w.get(ctl::超级表格5);
    if (row == 1 && column == 0) {
        // Reloaded at every edit start, so row 1 offers the current items of 隐藏列表框1, which
        // controls.h places in update_conditions.status as temp_tables.
        g->set_column_dropdown(0, dropdown_with_empty_first(w.get(ctl::隐藏列表框1)->items()));
        g->set_cell_text(1, 2, "=");
        return;
    }
    if (column == 0 || column == 2) refuse = true;
}

void on_超级表格8_cell_edit_begin(app::MainWindow& w, int row, int column, bool&) {
    if (row == 1 && column == 0)
        w.get(ctl::超级表格8)->set_column_dropdown(0, dropdown_with_empty_first(w.get(ctl::隐藏列表框2)->items()));
}

}  // namespace tarnelo::advanced
