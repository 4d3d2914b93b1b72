// Duplicate removal on the quick page's current table: rows equal in every column written once straight
// into the chosen file, and the first row of every value of a chosen column kept as 去所选重复结果.
#pragma once

#include <string>

namespace tarnelo::app {
class MainWindow;
}
namespace tarnelo::ui {
class ListBox;
}

namespace tarnelo::quick {

inline constexpr const char* kFirstRowsTable = "去所选重复结果";
inline constexpr const char* kFirstRowsWorkTable = "临时1";
inline constexpr const char* kFullDuplicatesName = "去完全重复";

void on_去完全重复_clicked(app::MainWindow& w);

// The current table of both removals: the status group's current working table.
std::string removal_current_table(app::MainWindow& w);

// Keeps the first row of every value of the column chosen in the dialog's list and saves the outcome.
void save_first_rows_by_column(app::MainWindow& w, ui::ListBox& dialog_list);

}  // namespace tarnelo::quick
