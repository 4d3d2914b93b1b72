// The operations behind the "确定" of the four single-table dialogs. Each works on the table whose columns its
// dialog lists, builds its result table in the working database and saves it to a file chosen in the save
// dialog. Each returns false when it refused the choices (its message shown; the dialog stays open) and
// true once it ran or the save dialog was cancelled.
#pragma once

#include <string>
#include <vector>

namespace tarnelo::app {
class MainWindow;
}

namespace tarnelo::quick {

inline constexpr const char* kGroupCountTable = "合并相同行统计笔数结果";
inline constexpr const char* kGroupSumTable = "合并相同行值相加结果";
inline constexpr const char* kRepeatCountTable = "重复指定次数结果";
inline constexpr const char* kLengthTable = "指定长度结果";
inline constexpr const char* kCountColumn = "笔数";
inline constexpr const char* kDoneMessage = "操作完毕，保存完毕！";

// One row per distinct combination of the columns, with 笔数 counting the rows merged.
bool run_group_count(app::MainWindow& w, const std::vector<std::string>& columns);
// The same grouping, each summed column under its own name, and 笔数. Summed columns must be numbers.
bool run_group_sum(app::MainWindow& w, const std::vector<std::string>& columns, const std::vector<std::string>& summed);
// The rows whose value in the column occurs as often as the comparison and the number say, in table order.
bool run_repeat_count(app::MainWindow& w, const std::vector<std::string>& column, const std::string& comparison,
                      const std::string& number);
// The rows whose value in the column has a length (in characters) meeting the comparison and the number.
bool run_length_condition(app::MainWindow& w, const std::vector<std::string>& column, const std::string& comparison,
                          const std::string& number);

// A whole number >= 0 as typed (blanks around it allowed); nothing otherwise.
bool parse_count(const std::string& text, long long& value);

}  // namespace tarnelo::quick
