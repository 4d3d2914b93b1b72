// The current table of a table page, its column-name list and its structure grid (name, type, size), the
// type change through ALTER COLUMN, and the special-character test of column names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnelo::app {
class MainWindow;
}
namespace tarnelo::ui {
class CommonDialog;
class Grid;
class ListBox;
}  // namespace tarnelo::ui

namespace tarnelo::workspace {

// The type drop-down of the structure grid's type column.
inline constexpr const char* kStructureTypeDropdown =
    "|文本|备注|长整型数字|整型数字|单精度型数字|双精度型数字|字节型数字|日期/时间|货币|是/否|OLE 对象";

// Type name of an ADO field type code ("文本", "备注", ..., "OLE 对象" for every other code).
std::string ado_type_name(int code);
// Type word of ALTER COLUMN for a type name; "Binary" for any other text.
std::string sql_type_of(const std::string& type_name);
// 1 when the text holds one of the 27 special characters ( ) * & ^ % $ # @ ! ~ ` - + = | \ { } : ; ' " < > ? /,
// else 0. Works on characters, so no byte of a Chinese character counts.
int has_special_chars(std::string_view text);

// The field names of a working-database table, in the table's order; empty when it cannot be opened.
// The deciding file name selects the working database (ACE mode for .xlsx).
std::vector<std::string> work_table_field_names(const std::string& table, const std::string& deciding_file_name);

// Empties the list and fills it with the table's field names; the dialog's file name decides the mode.
void fill_column_name_list(const std::string& table, ui::ListBox& list, const ui::CommonDialog& dialog);
// Rewrites the grid for the table (header row, one row per field); a header with a special character is
// refused with a message and the full reset.
void fill_structure_grid(const std::string& table, const ui::CommonDialog& dialog, ui::Grid& grid);
// One ALTER TABLE ... ALTER COLUMN per data row of the grid on the current table (the temp list's entry at
// the opened list's index), then the grid is read back.
void apply_structure_changes(ui::Grid& grid, ui::ListBox& temp_list, ui::ListBox& opened_list);

// The twelve table-picked handlers (double-click on one of a page's three parallel lists).
void on_列表框1_double_clicked(app::MainWindow& w);
void on_列表框4_double_clicked(app::MainWindow& w);
void on_隐藏列表框3_double_clicked(app::MainWindow& w);
void on_列表框8_double_clicked(app::MainWindow& w);
void on_列表框11_double_clicked(app::MainWindow& w);
void on_隐藏列表框_double_clicked(app::MainWindow& w);
void on_列表框12_double_clicked(app::MainWindow& w);
void on_列表框15_double_clicked(app::MainWindow& w);
void on_隐藏列表框1_double_clicked(app::MainWindow& w);
void on_列表框13_double_clicked(app::MainWindow& w);
void on_列表框18_double_clicked(app::MainWindow& w);
void on_隐藏列表框2_double_clicked(app::MainWindow& w);

// Structure-grid cell-edit handlers (row and column from 0, row 0 the captions).
void on_超级表格9_cell_edit_begin(app::MainWindow& w, int row, int column, bool& refuse);
void on_超级表格1_cell_edit_begin(app::MainWindow& w, int row, int column, bool& refuse);
void on_超级表格3_cell_edit_begin(app::MainWindow& w, int row, int column, bool& refuse);
void on_超级表格6_cell_edit_begin(app::MainWindow& w, int row, int column, bool& refuse);

// "修改数据结构（按需）" of the four pages.
void on_按钮3_clicked(app::MainWindow& w);
void on_按钮15_clicked(app::MainWindow& w);
void on_按钮17_clicked(app::MainWindow& w);
void on_按钮21_clicked(app::MainWindow& w);

}  // namespace tarnelo::workspace
