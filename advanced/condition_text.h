// The condition grids of the query, update and delete pages (connector, table, column, operator, value per
// row) and the condition text the runs put behind "where". Values and own conditions are the user's Jet SQL
// and go into the text as typed.
#pragma once

#include <string>
#include <vector>

namespace tarnelo::ui {
class CheckBox;
class Grid;
class TextBox;
}  // namespace tarnelo::ui

namespace tarnelo::advanced {

inline constexpr const char* kConnectorDropdown = "或者|并且";
inline constexpr const char* kOperatorDropdown =
    "|>|<|=|<>|>=|<=|like|not like|Is Null|Is Not Null|In|not in|Between|我要自己输入条件";
// The operator whose value cell holds a whole condition of the user's own.
inline constexpr const char* kOwnCondition = "我要自己输入条件";

// Grid columns of a condition row.
enum ConditionColumn { kConnectorColumn = 0, kTableColumn = 1, kNameColumn = 2, kOperatorColumn = 3, kValueColumn = 4 };

struct ConditionRow {
    std::string connector, table, column, op, value;
};

// "or" for "或者", "and" for "并且", " " for any other text.
std::string connector_to_sql(const std::string& connector);
// The rows' pieces one after another, nothing trimmed or tested.
std::string build_condition_text(const std::vector<ConditionRow>& rows);
// Empty when skipped, else " where (" + condition text + ")".
std::string build_where_clause(const std::vector<ConditionRow>& rows, bool skip);

// True when the cell holds nothing but blanks (ideographic ones included).
bool blank(const std::string& text);
// What keeps the rows from making a condition, or empty when each row is whole: the row (counted from 1) and
// what it lacks. With no row, or none holding anything, the text points to the skip box by its caption.
std::string condition_fault(const std::vector<ConditionRow>& rows, const std::string& skip_caption);

// The help text of an operator (compared exactly); empty for any other text.
std::string operator_help_text(const std::string& op);

// A drop-down text with an empty first item: "|" + entry for every entry, in order.
std::string dropdown_with_empty_first(const std::vector<std::string>& entries);
// The column reference a double-click writes: "[" + table + "]![" + column + "]".
std::string column_reference(const std::string& table, const std::string& column);

// The same on the controls.
std::vector<ConditionRow> condition_rows(const ui::Grid& grid);
std::string build_where_clause(const ui::Grid& grid, const ui::CheckBox& skip_box);
// Empties the box and writes the operator's help text into it.
void show_operator_help(const std::string& op, ui::TextBox& help_box);

}  // namespace tarnelo::advanced
