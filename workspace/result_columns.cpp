/*
 * Builds and trims the result-column lists of the quick and query pages. Each entry is the temp
 * list's current table name + "." + the column list's current column name, and build_select_list
 * turns a whole result list into the select list of a statement. The handlers remove the current
 * entry on a double-click, clear a list, or add every column of the current table in order.
 */
#include "workspace/result_columns.h"

#include "app/main_window.h"
#include "engine/sql/quoting.h"
#include "workspace/paths.h"

namespace tarnelo::workspace {

namespace ctl = app::ctl;

void add_column_to_result_list(ui::ListBox& column_list, ui::ListBox& temp_list, ui::ListBox& result_list) {
    // Reads only the two current entries; pick_table sets the temp list's current entry to the
    // picked table.
    result_list.add_item(temp_list.current_text() + "." + column_list.current_text());
}

void add_all_columns_to_result_list(ui::ListBox& column_list, ui::ListBox& temp_list, ui::ListBox& result_list) {
    const int n = column_list.item_count();
    for (int k = 0; k < n; ++k) {
        // add_column_to_result_list reads only current entries, so each column is made current in
        // turn to reach it.
        column_list.set_current_index(k);
        add_column_to_result_list(column_list, temp_list, result_list);
    }
}

std::string qualified_column_sql(std::string_view qualified) {
    // Splits the entry back into the table and column names that add_column_to_result_list joined.
    return engine::sql::qualified_name(qualified_table_part(qualified), qualified_column_part(qualified));
}

std::string build_select_list(const ui::ListBox& result_list) {
    std::string s;
    const int n = result_list.item_count();
    for (int k = 0; k < n; ++k) {
        const std::string e = result_list.item_text(k);
        s += qualified_column_sql(e);
        // The comma goes only between entries, so a single entry gives its bracketed name with no
        // trailing comma.
        if (k + 1 < n) s += ",";
    }
    return s;
}

namespace {
void remove_current(ui::ListBox& list) {
    int i = list.current_index();
    // An index outside the list, negative or past the end, leaves the list unchanged.
    if (i >= 0 && i < list.item_count()) list.remove_item(i);
}
}  // namespace

void on_列表框2_double_clicked(app::MainWindow& w) { remove_current(*w.get(ctl::列表框2)); }
void on_列表框10_double_clicked(app::MainWindow& w) { remove_current(*w.get(ctl::列表框10)); }
void on_按钮2_clicked(app::MainWindow& w) { w.get(ctl::列表框2)->clear_items(); }
void on_按钮16_clicked(app::MainWindow& w) { w.get(ctl::列表框10)->clear_items(); }
void on_按钮6_clicked(app::MainWindow& w) {
    add_all_columns_to_result_list(*w.get(ctl::列表框3), *w.get(ctl::隐藏列表框3), *w.get(ctl::列表框2));
}
void on_按钮7_clicked(app::MainWindow& w) {
    add_all_columns_to_result_list(*w.get(ctl::列表框9), *w.get(ctl::隐藏列表框), *w.get(ctl::列表框10));
}

}  // namespace tarnelo::workspace
