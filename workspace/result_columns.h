// The result-column lists of the quick and the query page (qualified columns table + "." + column) and the
// select list made from them.
#pragma once

#include <string>
#include <string_view>

namespace tarnelo::app {
class MainWindow;
}
namespace tarnelo::ui {
class ListBox;
}

namespace tarnelo::workspace {

// Appends temp list's current entry + "." + column list's current entry to the result list.
void add_column_to_result_list(ui::ListBox& column_list, ui::ListBox& temp_list, ui::ListBox& result_list);
// The same for every entry of the column list, in order; its last entry is current afterwards.
void add_all_columns_to_result_list(ui::ListBox& column_list, ui::ListBox& temp_list, ui::ListBox& result_list);
// A qualified column ("1_1.金额") as statements write it: "[" + table part + "]." + column part, the column
// bracketed when it is no plain name ("[1_1].[unit price]"), so that it names that column whatever it holds.
std::string qualified_column_sql(std::string_view qualified);
// qualified_column_sql of each entry, joined by ","; empty for an empty list.
std::string build_select_list(const ui::ListBox& result_list);

void on_列表框2_double_clicked(app::MainWindow& w);
void on_列表框10_double_clicked(app::MainWindow& w);
void on_按钮2_clicked(app::MainWindow& w);
void on_按钮16_clicked(app::MainWindow& w);
void on_按钮6_clicked(app::MainWindow& w);
void on_按钮7_clicked(app::MainWindow& w);

}  // namespace tarnelo::workspace
