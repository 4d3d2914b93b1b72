// The page "两表操作": the compare-column pick into the compare grid, the three comparisons of two loaded tables on
// one column each (common rows, table one without table two, table two without table one) and the
// similar-rows comparison, each saved as a new file.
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

namespace tarnelo::quick {

// Result tables.
inline constexpr const char* kCommonRowsTable = "表一表二共有数";
inline constexpr const char* kTable1MinusTable2 = "表一中不含表二数";
inline constexpr const char* kTable2MinusTable1 = "表二中不含表一数";
inline constexpr const char* kSimilarRowsTable = "表一在表二中的相似数";

// Double-click on the column-name list 列表框3: current table + "." + column into the grid's current cell.
void on_列表框3_double_clicked(app::MainWindow& w);

// The compare buttons.
void on_取交集_clicked(app::MainWindow& w);
void on_取表一不含表二_clicked(app::MainWindow& w);
void on_取表二不含表一_clicked(app::MainWindow& w);
void on_取表一和表二的相似数按钮_clicked(app::MainWindow& w);

// Shows "还没有选择表一或表二的对比列" when either compare column is empty; else creates idx1 on table one's
// and idx2 on table two's compare column (a second run meets them standing; that goes unseen).
void create_compare_indexes(const std::string& compare1, const std::string& compare2,
                            const ui::CommonDialog& open_dialog);

// The savers: build the result table and save it to the file chosen in the save dialog.
void save_common_rows(app::MainWindow& w, ui::ListBox& result_list, const std::string& compare1,
                      const std::string& compare2);
void save_table1_minus_table2(app::MainWindow& w, ui::ListBox& result_list, const std::string& compare1,
                              const std::string& compare2);
void save_table2_minus_table1(app::MainWindow& w, ui::ListBox& result_list, const std::string& compare1,
                              const std::string& compare2);
void save_similar_rows(app::MainWindow& w, ui::ListBox& result_list, const std::string& compare1,
                       const std::string& compare2);

// The statements (T1, C1, T2, C2 from the compare columns, L the select list).
std::string common_rows_statement(const std::string& select_list, const std::string& compare1,
                                  const std::string& compare2);
std::string minus_statement(const std::string& select_list, const std::string& result_table,
                            const std::string& outer_compare, const std::string& inner_compare,
                            const std::string& compare1, const std::string& compare2);

// The similar-rows comparison: the pairs whose compare values have the same key, SimilarKey of the engine
// (upper-cased, full-width letters and digits made half-width, blanks removed, punctuation removed from every
// value that is not a number), an empty key matching nothing. A statement of the program, not the user's.
std::string similar_rows_statement(const std::string& select_list, const std::string& compare1,
                                   const std::string& compare2);

}  // namespace tarnelo::quick
