/*
 * Connects the main window's controls to the workspace handlers. wire_main_window first installs
 * the built-in external-database drivers, then binds sixteen click, fourteen double-click and four
 * edit-begin handlers, each one control to one function.
 */
#include "workspace/wiring.h"

#include "app/handler_wiring.h"
#include "app/main_window.h"
#include "engine/isam/driver.h"
#include "workspace/open_source.h"
#include "workspace/read_source.h"
#include "workspace/result_columns.h"
#include "workspace/structure.h"

namespace tarnelo::workspace {

namespace ctl = app::ctl;

using app::on_click;
using app::on_double_click;
using app::on_edit_begin;

// The drivers are installed before any handler is bound, so no import can run without them.
void wire_main_window(app::MainWindow& w) {
    // The external-database drivers that the imports and exports name.
    isam::install_builtin_drivers();

    on_click(w, ctl::按钮5, on_按钮5_clicked);
    on_click(w, ctl::按钮13, on_按钮13_clicked);
    on_click(w, ctl::按钮19, on_按钮19_clicked);
    on_click(w, ctl::按钮23, on_按钮23_clicked);
    // Read buttons of the quick, query, update and delete pages, in that order.
    on_click(w, ctl::按钮4, on_按钮4_clicked);
    on_click(w, ctl::按钮14, on_按钮14_clicked);
    on_click(w, ctl::按钮18, on_按钮18_clicked);
    on_click(w, ctl::按钮22, on_按钮22_clicked);
    // Structure-change buttons, in the same page order.
    on_click(w, ctl::按钮3, on_按钮3_clicked);
    on_click(w, ctl::按钮15, on_按钮15_clicked);
    on_click(w, ctl::按钮17, on_按钮17_clicked);
    on_click(w, ctl::按钮21, on_按钮21_clicked);
    // Clearing and add-all-columns for the quick and query result lists.
    on_click(w, ctl::按钮2, on_按钮2_clicked);
    on_click(w, ctl::按钮16, on_按钮16_clicked);
    on_click(w, ctl::按钮6, on_按钮6_clicked);
    on_click(w, ctl::按钮7, on_按钮7_clicked);

    // Twelve table-pick handlers, three lists per page, in page order.
    on_double_click(w, ctl::列表框1, on_列表框1_double_clicked);
    on_double_click(w, ctl::列表框4, on_列表框4_double_clicked);
    on_double_click(w, ctl::隐藏列表框3, on_隐藏列表框3_double_clicked);
    on_double_click(w, ctl::列表框8, on_列表框8_double_clicked);
    on_double_click(w, ctl::列表框11, on_列表框11_double_clicked);
    on_double_click(w, ctl::隐藏列表框, on_隐藏列表框_double_clicked);
    on_double_click(w, ctl::列表框12, on_列表框12_double_clicked);
    on_double_click(w, ctl::列表框15, on_列表框15_double_clicked);
    on_double_click(w, ctl::隐藏列表框1, on_隐藏列表框1_double_clicked);
    on_double_click(w, ctl::列表框13, on_列表框13_double_clicked);
    on_double_click(w, ctl::列表框18, on_列表框18_double_clicked);
    on_double_click(w, ctl::隐藏列表框2, on_隐藏列表框2_double_clicked);
    // Double-clicking a result list removes its current entry.
    on_double_click(w, ctl::列表框2, on_列表框2_double_clicked);
    on_double_click(w, ctl::列表框10, on_列表框10_double_clicked);

    // Structure grids of the quick, query, update and delete pages.
    on_edit_begin(w, ctl::超级表格9, on_超级表格9_cell_edit_begin);
    on_edit_begin(w, ctl::超级表格1, on_超级表格1_cell_edit_begin);
    on_edit_begin(w, ctl::超级表格3, on_超级表格3_cell_edit_begin);
    on_edit_begin(w, ctl::超级表格6, on_超级表格6_cell_edit_begin);
}

}  // namespace tarnelo::workspace
