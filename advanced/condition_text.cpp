#include "advanced/condition_text.h"

#include "engine/sql/quoting.h"
#include "platform/ui/check_box.h"
#include "platform/ui/grid.h"
#include "platform/ui/text_box.h"
#include "resources/operator_help/operator_help.h"

namespace tarnelo::advanced {

namespace sql = engine::sql;

std::string connector_to_sql(const std::string& connector) {
    if (connector == "或者") return "or";
    if (connector == "并且") return "and";
    return " ";
}

std::string build_condition_text(const std::vector<ConditionRow>& rows) {
    std::string text;
    for (const ConditionRow& r : rows) {
        if (r.op == kOwnCondition) {
            text += connector_to_sql(r.connector) + " " + r.value + " ";
            continue;
        }
        // The column comes from a source file's header: bracketed unless it is a plain name.
        const std::string column = r.column.empty() ? std::string() : sql::statement_name(r.column);
        text += connector_to_sql(r.connector) + " " + sql::bracketed(r.table) + "." + column + " " + r.op + " " +
                r.value + " ";
    }
    return text;
}

std::string build_where_clause(const std::vector<ConditionRow>& rows, bool skip) {
    if (skip) return {};
    return " where (" + build_condition_text(rows) + ")";
}

std::string operator_help_text(const std::string& op) {
    for (const auto& h : resources::operator_help_texts())
        if (op == h.op) return h.text;
    return {};
}

std::string dropdown_with_empty_first(const std::vector<std::string>& entries) {
    std::string text;
    for (const auto& e : entries) text += "|" + e;
    return text;
}

std::string column_reference(const std::string& table, const std::string& column) {
    return sql::bracketed(table) + "!" + sql::bracketed(column);
}

std::vector<ConditionRow> condition_rows(const ui::Grid& grid) {
    std::vector<ConditionRow> rows;
    for (int r = 1; r < grid.row_count(); ++r)
        rows.push_back({grid.cell_text(r, kConnectorColumn), grid.cell_text(r, kTableColumn),
                        grid.cell_text(r, kNameColumn), grid.cell_text(r, kOperatorColumn),
                        grid.cell_text(r, kValueColumn)});
    return rows;
}

std::string build_where_clause(const ui::Grid& grid, const ui::CheckBox& skip_box) {
    if (skip_box.checked()) return {};
    return build_where_clause(condition_rows(grid), false);
}

void show_operator_help(const std::string& op, ui::TextBox& help_box) {
    help_box.set_text("");
    help_box.set_text(operator_help_text(op));
}

}  // namespace tarnelo::advanced
