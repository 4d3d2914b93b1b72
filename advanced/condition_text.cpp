/*
 * Turns condition-grid rows into Jet SQL text and checks them before a run. condition_rows reads
 * the grid from row 1 on into ConditionRow values. condition_fault reports the first incomplete
 * row, and build_condition_text joins the rows without any test, so the runs check with
 * condition_fault before building. Connectors map to "or" or "and", and any other text maps to a
 * blank. The same file builds the drop-down texts, column references and operator help used by the
 * grid handlers.
 */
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
    // The " " result also serves as the "no connector" mark: condition_fault compares against it,
    // and for row 1 it only adds blanks to the text.
    return " ";
}

std::string build_condition_text(const std::vector<ConditionRow>& rows) {
    std::string text;
    for (const ConditionRow& r : rows) {
        // Table and column cells are ignored here. Example: {"并且", "", "", kOwnCondition, "x in
        // (1,2)"} gives "and x in (1,2) ".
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

bool blank(const std::string& s) {
    static const std::string kIdeographicSpace = "\xE3\x80\x80";
    // Goes byte by byte. A whole kIdeographicSpace sequence is skipped at once, and any other byte
    // makes the text non-blank. Empty text counts as blank.
    for (size_t i = 0; i < s.size();) {
        if (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n') {
            ++i;
        } else if (s.compare(i, kIdeographicSpace.size(), kIdeographicSpace) == 0) {
            i += kIdeographicSpace.size();
        } else {
            return false;
        }
    }
    return true;
}

namespace {

bool takes_no_value(const std::string& op) { return op == "Is Null" || op == "Is Not Null"; }

}  // namespace

std::string condition_fault(const std::vector<ConditionRow>& rows, const std::string& skip_caption) {
    const std::string skip_hint = "不需要条件时请勾选“" + skip_caption + "”";
    // Both an empty row list and a list of all-blank rows end in the hint naming the skip box. The
    // all-blank case is reported as row 1 being incomplete.
    if (rows.empty()) return "还没有设置条件；" + skip_hint;
    bool any = false;
    for (const ConditionRow& r : rows)
        any = any || !blank(r.connector) || !blank(r.table) || !blank(r.column) || !blank(r.op) || !blank(r.value);
    if (!any) return "第1行条件不完整；" + skip_hint;
    for (size_t i = 0; i < rows.size(); ++i) {
        const ConditionRow& r = rows[i];
        const std::string row = "第" + std::to_string(i + 1) + "行";
        // Row 1's connector is never checked, which matches the grid refusing to edit that cell.
        if (i > 0 && connector_to_sql(r.connector) == " ") return row + "缺少连接条件";
        std::vector<const char*> lacks;
        if (r.op == kOwnCondition) {
            if (blank(r.value)) lacks.push_back("自定义内容");
        } else {
            if (blank(r.table)) lacks.push_back("表名");
            if (blank(r.column)) lacks.push_back("列名");
            if (blank(r.op)) lacks.push_back("条件");
            // Only the first faulty row is reported. Example: if row 2 has a connector but a blank
            // table and column, the result is "第2行条件不完整，缺少表名、列名".
            if (blank(r.value) && !takes_no_value(r.op)) lacks.push_back("自定义内容");
        }
        if (lacks.empty()) continue;
        std::string text = row + "条件不完整，缺少";
        for (size_t k = 0; k < lacks.size(); ++k) text += std::string(k ? "、" : "") + lacks[k];
        return text;
    }
    return {};
}

std::string operator_help_text(const std::string& op) {
    for (const auto& h : resources::operator_help_texts())
        if (op == h.op) return h.text;
    return {};
}

std::string dropdown_with_empty_first(const std::vector<std::string>& entries) {
    std::string text;
    // Example: {"a","b"} gives "|a|b", and an empty list gives "".
    for (const auto& e : entries) text += "|" + e;
    return text;
}

std::string column_reference(const std::string& table, const std::string& column) {
    return sql::bracketed(table) + "!" + sql::bracketed(column);
}

std::vector<ConditionRow> condition_rows(const ui::Grid& grid) {
    std::vector<ConditionRow> rows;
    // Row 0 holds the captions, so a grid whose row count is 1 yields no rows.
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
