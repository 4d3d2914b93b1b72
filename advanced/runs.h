// The three "导出最后结果" runs: the query over the positional join of all tables loaded on the query page,
// and the update and the delete over the loaded tables that their grids name. Each writes its outcome to the
// file chosen in the save dialog; the update and the delete then rebuild the loaded tables from the backup
// copies taken before their statement, so the loaded tables come out as they went in. A run with nothing
// loaded, a target of the other mode's kind, no table picked to change or a condition grid that makes no
// condition says so and runs no statement.
#pragma once

#include <string>
#include <vector>

namespace tarnelo::app {
class MainWindow;
}
namespace tarnelo::ui {
class CommonDialog;
class ListBox;
}  // namespace tarnelo::ui

namespace tarnelo::advanced {

inline constexpr const char* kNothingLoaded = "还没有读入要操作的表，请先打开文件并读入数据";

// export_button_handlers: the save filter of the open dialog's mode, the save dialog, then the page's run (the
// chosen file is replaced only by a complete result). A cancelled dialog ends the click.
void on_按钮1_clicked(app::MainWindow& w);
void on_按钮20_clicked(app::MainWindow& w);
void on_按钮24_clicked(app::MainWindow& w);

void run_advanced_query(app::MainWindow& w);
void run_advanced_update(app::MainWindow& w);
void run_advanced_delete(app::MainWindow& w);

// The row-number column access_临时id and its index "idx" + position on every table of the list, in the
// working database that the dialog's file name decides. A table that has them already is left as it is.
void add_temp_id_columns(const std::vector<std::string>& tables, const ui::CommonDialog& dialog);
void create_temp_id_indexes(const std::vector<std::string>& tables, const ui::CommonDialog& dialog);

// "复制" + T from every loaded table T and back, in the working database that the opened-file list's current
// entry decides.
void backup_work_tables(const ui::ListBox& temp_list, const ui::ListBox& opened_list);
void restore_work_tables(const ui::ListBox& temp_list, const ui::ListBox& opened_list);
// Every loaded table that has a backup copy is dropped and made again from it; a copy goes once its table
// stands again. A table without a copy is left as it is.
void rebuild_work_tables(const ui::ListBox& temp_list, const ui::ListBox& opened_list);

}  // namespace tarnelo::advanced
