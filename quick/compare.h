// The page "两表操作": the compare-column pick into 超级表格10, the three comparisons of two loaded tables on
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
// The folded compare value of the similar-rows comparison lives for the run in this memo column of each table,
// its first 255 characters in the indexed column named with the suffix added.
inline constexpr const char* kFoldColumn = "access_相似键";
inline constexpr const char* kFoldHeadSuffix = "_前段";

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

// The folding of the similar-rows comparison, as statements that fill the key column of a table from its
// compare column: upper-cased, full-width letters and digits made half-width, blanks (also the full-width
// one) removed, and punctuation (ASCII, full-width and the common CJK marks) removed from every value that is
// not a number: a number keeps its point and its sign.
std::vector<std::string> fold_statements(const std::string& table, const std::string& column, const std::string& key);

}  // namespace tarnelo::quick
