/*
 * Builds and runs the select-into statements of the merge-with-count, merge-with-sums,
 * repeat-count and length dialogs on the table that dialog_current_table names. Each run_ function
 * checks the dialog's choices, showing a message and returning false so the dialog stays open. It
 * then passes its statement to build_and_save, which drops the previous result, lets the user
 * choose the target and hands a one-step SaveJob to run_and_save. The summing run also opens the
 * working database to read column type codes and accepts only numeric columns for summing.
 */
#include "quick/operations.h"

#include "app/main_window.h"
#include "engine/ado/ado.h"
#include "engine/sql/quoting.h"
#include "platform/ui/prompter.h"
#include "quick/dialogs.h"
#include "quick/run.h"
#include "workspace/working_database.h"

#include <algorithm>
#include <map>

namespace tarnelo::quick {

namespace ctl = app::ctl;
namespace sql = engine::sql;

namespace ado = engine::ado;

namespace {

constexpr const char* kNoColumn = "还没有选择指定列";
constexpr const char* kNoComparison = "还没有选择条件";

std::string joined(const std::vector<std::string>& columns) {
    std::string s;
    // Example: columns a and b give the two quoted names joined by a comma; an empty list gives an
    // empty string, which the callers rule out first.
    for (const auto& c : columns) s += (s.empty() ? "" : ",") + sql::statement_name(c);
    return s;
}

// The field type codes of a working-database table.
std::map<std::string, int> field_types(app::MainWindow& w, const std::string& table) {
    std::map<std::string, int> types;
    ado::Connection con;
    // A connection that fails to open yields an empty map, and then run_group_sum reports every
    // summed column as not numeric.
    if (!con.open(workspace::work_connection_string_for(w.get(ctl::file_dialogs.open)->file_name()))) return types;
    ado::Recordset rs;
    if (rs.open(con, table, ado::Source::Table))
        for (int i = 0; i < rs.field_count(); ++i) types[rs.field(i).name] = rs.field(i).type;
    rs.close();
    con.close();
    return types;
}

// Only these ADO numeric codes count; text, date and any other code return false.
bool is_number_type(int code) {
    switch (code) {
    case ado::adSmallInt:
    case ado::adInteger:
    case ado::adSingle:
    case ado::adDouble:
    case ado::adCurrency:
    case ado::adDecimal:
    case ado::adTinyInt:
    case ado::adUnsignedTinyInt:
    case ado::adUnsignedSmallInt:
    case ado::adUnsignedInt:
    case ado::adBigInt:
    case ado::adUnsignedBigInt:
    case ado::adNumeric: return true;
    default: return false;
    }
}

bool is_comparison(const std::string& c) {
    // An exact match with one of the five texts; an empty text from a combo without a choice
    // matches none.
    return std::find(std::begin(kComparisons), std::end(kComparisons), c) != std::end(kComparisons);
}

// Drops the old result, asks for the file and runs the statement; true in every case (the dialog closes).
bool build_and_save(app::MainWindow& w, const std::string& result, const std::string& statement) {
    // The old result is dropped because the statement creates the table with select into.
    drop_quick_table(w, result);
    bool ace = quick_ace_mode(w);
    // A cancelled target choice still returns true, so the dialog closes without a run.
    if (!choose_quick_target(w)) return true;
    SaveJob job;
    job.ace = ace;
    job.steps.push_back({statement});
    job.result_table = result;
    job.done_message = kDoneMessage;
    run_and_save(w, job);
    return true;
}

// The checks shared by the repeat-count and the length filter; false with the message shown.
bool filter_choices_valid(const std::vector<std::string>& column, const std::string& comparison,
                          const std::string& number, const char* what, long long& n) {
    if (column.empty()) {
        ui::message_box(kNoColumn);
        return false;
    }
    if (!is_comparison(comparison)) {
        ui::message_box(kNoComparison);
        return false;
    }
    // A blank entry gets its own message here before parse_count, which would otherwise reject it
    // as not a number.
    if (number.find_first_not_of(" \t") == std::string::npos) {
        ui::message_box(std::string("还没有输入") + what);
        return false;
    }
    if (!parse_count(number, n)) {
        ui::message_box(std::string(what) + "必须是大于或等于0的整数");
        return false;
    }
    return true;
}

bool count_column_clash(const std::vector<std::string>& columns) {
    for (const auto& c : columns)
        if (c == kCountColumn) {
            ui::message_box(std::string("所选的列中有名为“笔数”的列，与统计笔数的结果列同名。") + kRenameInSource);
            return true;
        }
    return false;
}

}  // namespace

bool parse_count(const std::string& text, long long& value) {
    size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
    if (b == std::string::npos) return false;
    std::string digits = text.substr(b, e - b + 1);
    // At most twelve digits keep the value below 10^12, far inside long long, so stoll cannot
    // overflow; for example ' 007 ' gives 7, while '-1', '1.5' and '+3' are refused.
    if (digits.empty() || digits.size() > 12) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    value = std::stoll(digits);
    return true;
}

bool run_group_count(app::MainWindow& w, const std::vector<std::string>& columns) {
    if (columns.empty()) {
        ui::message_box(kNoColumn);
        return false;
    }
    if (count_column_clash(columns)) return false;
    const std::string t = dialog_current_table(w);
    const std::string g = joined(columns);
    return build_and_save(w, kGroupCountTable,
                          "select " + g + ",count(*) as " + kCountColumn + " into " + kGroupCountTable + " from " +
                              sql::statement_name(t) + " group by " + g);
}

bool run_group_sum(app::MainWindow& w, const std::vector<std::string>& columns,
                   const std::vector<std::string>& summed) {
    if (columns.empty()) {
        ui::message_box("还没有选择要合并相同行的列");
        return false;
    }
    if (summed.empty()) {
        ui::message_box("还没有选择要相加的列");
        return false;
    }
    for (const auto& s : summed)
        if (std::find(columns.begin(), columns.end(), s) != columns.end()) {
            ui::message_box("列“" + s + "”不能既用来合并相同行又用来相加");
            return false;
        }
    if (count_column_clash(columns) || count_column_clash(summed)) return false;
    const std::string t = dialog_current_table(w);
    auto types = field_types(w, t);
    for (const auto& s : summed) {
        auto it = types.find(s);
        if (it == types.end() || !is_number_type(it->second)) {
            ui::message_box("列“" + s + "”不是数字类型，不能相加。可先在“修改数据结构（按需）”中把它改为数字类型");
            return false;
        }
    }
    const std::string g = joined(columns);
    std::string sums;
    // Each sum keeps its column's name through the alias, and a count of the grouped rows follows
    // the sums.
    for (const auto& s : summed) sums += ",sum(" + sql::statement_name(s) + ") as " + sql::statement_name(s);
    return build_and_save(w, kGroupSumTable,
                          "select " + g + sums + ",count(*) as " + kCountColumn + " into " + kGroupSumTable + " from " +
                              sql::statement_name(t) + " group by " + g);
}

bool run_repeat_count(app::MainWindow& w, const std::vector<std::string>& column, const std::string& comparison,
                      const std::string& number) {
    long long n = 0;
    if (!filter_choices_valid(column, comparison, number, "相同内容的条数", n)) return false;
    // Only the first chosen column is used; the list of both filters is built without
    // multi-selection.
    const std::string t = sql::statement_name(dialog_current_table(w)), c = sql::statement_name(column.front());
    // Example: '>' and 1 keep every row whose value in the column occurs more than once; '=' and 1
    // keep the rows whose value is unique.
    return build_and_save(w, kRepeatCountTable,
                          "select * into " + std::string(kRepeatCountTable) + " from " + t + " where " + c +
                              " in (select " + c + " from " + t + " group by " + c + " having count(*)" + comparison +
                              std::to_string(n) + ")");
}

bool run_length_condition(app::MainWindow& w, const std::vector<std::string>& column, const std::string& comparison,
                          const std::string& number) {
    long long n = 0;
    if (!filter_choices_valid(column, comparison, number, "字符长度", n)) return false;
    const std::string t = sql::statement_name(dialog_current_table(w)), c = sql::statement_name(column.front());
    // Example: '<=' and 5 keep the rows whose column text is at most 5 characters long as len
    // counts it.
    return build_and_save(w, kLengthTable,
                          "select * into " + std::string(kLengthTable) + " from " + t + " where len(" + c + ")" +
                              comparison + std::to_string(n));
}

}  // namespace tarnelo::quick
