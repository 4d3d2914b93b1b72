/*
 * Binds each advanced page's handlers to its controls through the window's wiring helpers: clicks
 * for the condition add and remove buttons, the value-row button and the three run buttons,
 * edit-start hooks for five grids, and double-clicks on the three status column lists.
 */
#include "advanced/wiring.h"

#include "advanced/condition_grids.h"
#include "advanced/runs.h"
#include "advanced/value_grids.h"
#include "app/handler_wiring.h"
#include "app/main_window.h"

namespace tarnelo::advanced {

namespace ctl = app::ctl;

using app::on_click;
using app::on_double_click;
using app::on_edit_begin;

void wire_main_window(app::MainWindow& w) {
    on_click(w, ctl::query_conditions.add_button, on_增加一列条件按钮_clicked);
    on_click(w, ctl::query_conditions.remove_button, on_减少一列条件按钮2_clicked);
    on_click(w, ctl::update_conditions.add_button, on_增加一列条件按钮1_clicked);
    on_click(w, ctl::update_conditions.remove_button, on_减少一列条件按钮3_clicked);
    on_click(w, ctl::delete_conditions.add_button, on_增加一列条件按钮3_clicked);
    on_click(w, ctl::delete_conditions.remove_button, on_减少一列条件按钮4_clicked);
    // 增加一列条件按钮2 sits on the update source step and belongs to no ConditionStep bundle, so it is
    // reached by its own name.
    on_click(w, ctl::增加一列条件按钮2, on_增加一列条件按钮2_clicked);
    on_click(w, ctl::query_run.run_button, on_按钮1_clicked);
    on_click(w, ctl::update_run.run_button, on_按钮20_clicked);
    on_click(w, ctl::delete_run.run_button, on_按钮24_clicked);

    on_edit_begin(w, ctl::query_conditions.grid, on_超级表格2_cell_edit_begin);
    on_edit_begin(w, ctl::update_conditions.grid, on_超级表格4_cell_edit_begin);
    on_edit_begin(w, ctl::delete_conditions.grid, on_超级表格7_cell_edit_begin);
    // 超级表格5's handler refuses edits to its "," and "=" columns outside row 1's table cell; 超级表格8's
    // handler never sets refuse.
    on_edit_begin(w, ctl::超级表格5, on_超级表格5_cell_edit_begin);
    on_edit_begin(w, ctl::超级表格8, on_超级表格8_cell_edit_begin);

    on_double_click(w, ctl::query_conditions.status.columns, on_列表框9_double_clicked);
    on_double_click(w, ctl::update_conditions.status.columns, on_列表框14_double_clicked);
    on_double_click(w, ctl::delete_conditions.status.columns, on_列表框17_double_clicked);
}

}  // namespace tarnelo::advanced
