// Opening a source file on a table page: the shared open dialog 通用对话框7, the mode filter it is narrowed
// to, the registration in the page's file lists, the source options and the sheet or table list.
#pragma once

#include <string>

namespace tarnelo::app {
class MainWindow;
}
namespace tarnelo::ui {
class ComboBox;
class ListBox;
}  // namespace tarnelo::ui

namespace tarnelo::workspace {

inline constexpr const char* kExcel2007Filter = "Excel2007(*.xlsx)|*.xlsx";
inline constexpr const char* kFiveFormatFilter =
    "dBASE III (*.dbf)|*.dbf|Excel2003及以下(*.xls)|*.xls|CSV文档(逗号分隔符)(*.csv)|*.csv|"
    "文本文档(自定义分隔符)(*.txt)|*.txt|access文件(*.mdb)|*.mdb";

// Open buttons of the quick, query, update and delete pages.
void on_按钮5_clicked(app::MainWindow& w);
void on_按钮13_clicked(app::MainWindow& w);
void on_按钮19_clicked(app::MainWindow& w);
void on_按钮23_clicked(app::MainWindow& w);

// Registers the open dialog's current file on the page named by the tag.
void register_opened_file(app::MainWindow& w, ui::ListBox& opened_list, ui::ListBox& status_list,
                          ui::ComboBox& table_combo, const std::string& page_tag);
// Shows the source options of the tagged page that fit the type ("xls", "mdb", "csv", "txt", "dbf").
void show_source_options(app::MainWindow& w, const std::string& file_type, const std::string& page_tag);
// Adds the worksheet names of an .xls / .xlsx workbook (without their closing "$") to the drop-down.
void list_excel_sheets(const std::string& path, ui::ComboBox& table_combo);

}  // namespace tarnelo::workspace
