// Reading the picked source into the working database as a temp table (file number + "_" + table number):
// one "SELECT * INTO" statement, a text import schema beside a text source, compaction after success.
#pragma once

#include <memory>
#include <string>

class QLineEdit;

namespace tarnelo::fs {
class KeptFile;
}
namespace tarnelo::app {
class MainWindow;
}
namespace tarnelo::ui {
class ComboBox;
class CommonDialog;
class Grid;
class ListBox;
}  // namespace tarnelo::ui

namespace tarnelo::workspace {

// Read buttons of the quick, query, update and delete pages.
void on_按钮4_clicked(app::MainWindow& w);
void on_按钮14_clicked(app::MainWindow& w);
void on_按钮18_clicked(app::MainWindow& w);
void on_按钮22_clicked(app::MainWindow& w);

// True when it registered a temp table name (also after a failed import); false when it refused or the open
// dialog holds no file it reads.
bool load_source_table(app::MainWindow& w, ui::ComboBox& table_combo, ui::ListBox& opened_list,
                       ui::ListBox& column_list, QLineEdit& count_box, QLineEdit& delimiter_box, ui::ListBox& temp_list,
                       ui::Grid& structure_grid);
// The message on opening a file of none of the six kinds.
std::string unknown_source_message(const std::string& file_name);
// type "xls", "xlsx", "mdb" or "dbf"; table_combo is nullptr for "dbf". True when the statement succeeded
// (its outcome is shown as "读入失败！" otherwise).
bool import_table_by_select_into(app::MainWindow& w, const std::string& temp_table, const ui::ComboBox* table_combo,
                                 const std::string& type, const ui::CommonDialog& open_dialog);
// 0 when the shown page's "第一行作表头" box is unchecked, else 1.
int first_row_is_header(app::MainWindow& w);
bool import_text_file(const std::string& temp_table, const std::string& column_count,
                      const ui::CommonDialog& open_dialog, const QLineEdit& delimiter_box);

// Writes folder + "schema.ini" for the text source. An earlier schema.ini is first kept in the data folder
// (`kept`, for the caller to put back after the statement); when it cannot be kept there, nothing is written,
// the user is told, and the result is false.
bool write_text_import_schema(const std::string& file_name, const std::string& column_count, const std::string& folder,
                              const std::string& extension, const QLineEdit& delimiter_box,
                              std::unique_ptr<fs::KeptFile>& kept);
// "读入失败！", with the database's text on a second line when there is one.
std::string read_failure_text(const std::string& error);
// The schema's text (UTF-8) as written.
std::string text_import_schema_text(const std::string& file_name, const std::string& column_count,
                                    const std::string& extension, const std::string& delimiter);

// The import statement of a workbook, Access or dBASE source.
std::string import_statement(const std::string& temp_table, const std::string& type, const std::string& path,
                             const std::string& table, bool header);
// The import statement of a .csv or .txt file `name` in `folder` (with its trailing '/').
std::string text_import_statement(const std::string& temp_table, const std::string& folder, const std::string& name);

}  // namespace tarnelo::workspace
