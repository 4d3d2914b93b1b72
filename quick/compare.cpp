#include "quick/compare.h"

#include "app/main_window.h"
#include "engine/ado/ado.h"
#include "platform/text/text.h"
#include "platform/ui/prompter.h"
#include "quick/run.h"
#include "workspace/paths.h"
#include "workspace/result_columns.h"
#include "workspace/working_database.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace tarnelo::quick {

namespace ctl = app::ctl;

namespace ado = engine::ado;
using workspace::qualified_column_part;
using workspace::qualified_table_part;

namespace {

constexpr const char* kNoCompareColumn = "还没有选择表一或表二的对比列";

std::string utf8_of(char32_t c) {
    std::string s;
    text::append_utf8(s, c);
    return s;
}

// A Jet text literal of one character.
std::string literal(const std::string& ch) { return ch == "'" ? "\"'\"" : "'" + ch + "'"; }

// Both compare cells of 超级表格10's row 1.
void read_compare_columns(app::MainWindow& w, std::string& c1, std::string& c2) {
    ui::Grid* g = w.get(ctl::超级表格10);
    c1 = g->cell_text(1, 0);
    c2 = g->cell_text(1, 1);
}

using Saver = void (*)(app::MainWindow&, ui::ListBox&, const std::string&, const std::string&);

// The three compare buttons: result columns, compare columns, indexes, then the saver.
void compare_button(app::MainWindow& w, Saver saver) {
    ui::ListBox& result_list = *w.get(ctl::列表框2);
    if (result_list.item_count() == 0) {
        ui::message_box("结果表列不能为空！");
        return;
    }
    std::string c1, c2;
    read_compare_columns(w, c1, c2);
    create_compare_indexes(c1, c2, *w.get(ctl::通用对话框7));
    saver(w, result_list, c1, c2);
}

// The two minus savers: table_one_outer tells which table is outer (its rows are kept).
void save_minus(app::MainWindow& w, ui::ListBox& result_list, const std::string& c1, const std::string& c2,
                bool table_one_outer) {
    if (c1.empty() || c2.empty()) return;
    const std::string result = table_one_outer ? kTable1MinusTable2 : kTable2MinusTable1;
    drop_quick_table(w, result);
    // The result may hold only columns of the outer table; those of the other side are refused.
    const std::string other_table = qualified_table_part(table_one_outer ? c2 : c1);
    for (int i = 0; i < result_list.item_count(); ++i) {
        result_list.set_current_index(i);
        if (qualified_table_part(result_list.item_text(i)) == other_table) {
            ui::message_box(table_one_outer ? "用此方法时，结果表中不能含表二的数据列" : "用此方法时，结果表中不能含表一的数据列");
            return;
        }
    }
    bool ace = quick_ace_mode(w);
    if (!choose_quick_target(w)) return;
    SaveJob job;
    job.ace = ace;
    std::string select_list = workspace::build_select_list(result_list);
    job.steps.push_back({minus_statement(select_list, result, table_one_outer ? c1 : c2, table_one_outer ? c2 : c1, c1, c2)});
    job.result_table = result;
    job.done_message = "对比完毕，保存完毕！";
    run_and_save(w, job);
}

}  // namespace

void on_列表框3_double_clicked(app::MainWindow& w) {
    ui::ListBox* temp = w.get(ctl::隐藏列表框3);
    ui::ListBox* columns = w.get(ctl::列表框3);
    if (columns->current_index() < 0) return;
    ui::Grid* g = w.get(ctl::超级表格10);
    g->set_cell_text(g->current_row(), g->current_column(), temp->current_text() + "." + columns->current_text());
}

void on_取交集_clicked(app::MainWindow& w) { compare_button(w, save_common_rows); }
void on_取表一不含表二_clicked(app::MainWindow& w) { compare_button(w, save_table1_minus_table2); }
void on_取表二不含表一_clicked(app::MainWindow& w) { compare_button(w, save_table2_minus_table1); }

void on_取表一和表二的相似数按钮_clicked(app::MainWindow& w) {
    ui::ListBox& result_list = *w.get(ctl::列表框2);
    if (result_list.item_count() == 0) {
        ui::message_box("结果表列不能为空！");
        return;
    }
    std::string c1, c2;
    read_compare_columns(w, c1, c2);
    if (c1.empty() || c2.empty()) {
        ui::message_box(kNoCompareColumn);
        return;
    }
    save_similar_rows(w, result_list, c1, c2);
}

void create_compare_indexes(const std::string& c1, const std::string& c2, const ui::CommonDialog& open_dialog) {
    if (c1.empty() || c2.empty()) {
        ui::message_box(kNoCompareColumn);
        return;
    }
    ado::Connection con;
    con.open(workspace::work_connection_string_for(open_dialog.file_name()));
    // On a second run the indexes stand already; the statements then fail and that is as it should be.
    con.execute("create index idx1 on " + sql_name(qualified_table_part(c1)) + "(" + sql_name(qualified_column_part(c1)) + ")");
    con.execute("create index idx2 on " + sql_name(qualified_table_part(c2)) + "(" + sql_name(qualified_column_part(c2)) + ")");
    con.close();
}

std::string common_rows_statement(const std::string& l, const std::string& c1, const std::string& c2) {
    const std::string t1 = qualified_table_part(c1), t2 = qualified_table_part(c2);
    return "select " + l + " into " + kCommonRowsTable + " from " + sql_name(t1) + "," + sql_name(t2) + " where (" +
           column_ref(t1, qualified_column_part(c1)) + "=" + column_ref(t2, qualified_column_part(c2)) + ")";
}

std::string minus_statement(const std::string& l, const std::string& result, const std::string& outer,
                            const std::string& inner, const std::string& c1, const std::string& c2) {
    const std::string to = qualified_table_part(outer), ti = qualified_table_part(inner);
    return "select " + l + " into " + result + " from " + sql_name(to) + " where (" +
           column_ref(to, qualified_column_part(outer)) + " not in ( select " +
           column_ref(ti, qualified_column_part(inner)) + " from " + sql_name(ti) + " where (" +
           column_ref(qualified_table_part(c1), qualified_column_part(c1)) + "=" +
           column_ref(qualified_table_part(c2), qualified_column_part(c2)) + ")))";
}

void save_common_rows(app::MainWindow& w, ui::ListBox& result_list, const std::string& c1, const std::string& c2) {
    if (c1.empty() || c2.empty()) return;
    drop_quick_table(w, kCommonRowsTable);
    bool ace = quick_ace_mode(w);
    if (!choose_quick_target(w)) return;
    SaveJob job;
    job.ace = ace;
    job.steps.push_back({common_rows_statement(workspace::build_select_list(result_list), c1, c2)});
    job.result_table = kCommonRowsTable;
    job.done_message = "对比完毕，保存完毕！";
    run_and_save(w, job);
}

void save_table1_minus_table2(app::MainWindow& w, ui::ListBox& result_list, const std::string& c1,
                              const std::string& c2) {
    save_minus(w, result_list, c1, c2, true);
}

void save_table2_minus_table1(app::MainWindow& w, ui::ListBox& result_list, const std::string& c1,
                              const std::string& c2) {
    save_minus(w, result_list, c1, c2, false);
}

namespace {

using Replacements = std::vector<std::pair<std::string, std::string>>;

// Width and blanks, for every value: full-width letters, digits and number signs made half-width (upper-casing
// comes first and makes every full-width letter a capital), blanks removed.
Replacements width_and_blank_folds() {
    Replacements r;
    for (char32_t c = 0xFF21; c <= 0xFF3A; ++c) r.emplace_back(utf8_of(c), std::string(1, char('A' + (c - 0xFF21))));
    for (char32_t c = 0xFF10; c <= 0xFF19; ++c) r.emplace_back(utf8_of(c), std::string(1, char('0' + (c - 0xFF10))));
    r.emplace_back(utf8_of(0xFF0B), "+");
    r.emplace_back(utf8_of(0xFF0D), "-");
    r.emplace_back(utf8_of(0xFF0E), ".");
    for (char32_t c : {char32_t(' '), char32_t('\t'), char32_t(0x3000)}) r.emplace_back(utf8_of(c), "");
    return r;
}

// Punctuation (ASCII, full-width and the common CJK marks), removed from every value that is not a number.
Replacements punctuation_folds() {
    std::vector<char32_t> removed;
    for (char32_t c = 0x21; c <= 0x7E; ++c)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) removed.push_back(c);
    // Full-width punctuation, the half-width CJK marks, and the common CJK punctuation.
    for (char32_t c = 0xFF01; c <= 0xFF5E; ++c)
        if (!((c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A) ||
              c == 0xFF0B || c == 0xFF0D || c == 0xFF0E))
            removed.push_back(c);
    for (char32_t c = 0xFF5F; c <= 0xFF65; ++c) removed.push_back(c);
    for (char32_t c = 0x3001; c <= 0x3003; ++c) removed.push_back(c);
    for (char32_t c = 0x3008; c <= 0x3011; ++c) removed.push_back(c);
    for (char32_t c = 0x3014; c <= 0x301F; ++c) removed.push_back(c);
    for (char32_t c : {0x00B7, 0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026, 0xFFE5}) removed.push_back(c);
    Replacements r;
    for (char32_t c : removed) r.emplace_back(utf8_of(c), "");
    return r;
}

// The replacements as updates of the key, several to a statement: the database's parser takes only so much
// nesting.
void add_replacements(std::vector<std::string>& out, const std::string& table, const std::string& key,
                      const Replacements& r, const std::string& condition) {
    const std::string t = sql_name(table), k = column_ref(table, key);
    constexpr size_t kPerStatement = 10;
    for (size_t i = 0; i < r.size(); i += kPerStatement) {
        std::string e = k;
        for (size_t j = i; j < std::min(r.size(), i + kPerStatement); ++j)
            e = "replace(" + e + "," + literal(r[j].first) + "," +
                (r[j].second.empty() ? std::string("''") : literal(r[j].second)) + ")";
        out.push_back("update " + t + " set " + key + " = " + e + " where " + k + "<>''" + condition);
    }
}

}  // namespace

std::vector<std::string> fold_statements(const std::string& table, const std::string& column,
                                         const std::string& key) {
    const std::string t = sql_name(table), k = column_ref(table, key);
    std::vector<std::string> out{"update " + t + " set " + key + " = ucase(" + column_ref(table, column) + ")"};
    add_replacements(out, table, key, width_and_blank_folds(), "");
    // A number keeps its point and its sign (12 and 1.2, -5 and 5 stay apart): it is marked with a leading
    // blank, which no folded value holds, for the punctuation to pass it by, and unmarked after.
    out.push_back("update " + t + " set " + key + " = ' ' & " + k + " where IsNumeric(" + k + ")");
    add_replacements(out, table, key, punctuation_folds(), " and left(" + k + ",1)<>' '");
    out.push_back("update " + t + " set " + key + " = mid(" + k + ",2) where left(" + k + ",1)=' '");
    return out;
}

void save_similar_rows(app::MainWindow& w, ui::ListBox& result_list, const std::string& c1, const std::string& c2) {
    if (c1.empty() || c2.empty()) return;
    drop_quick_table(w, kSimilarRowsTable);
    bool ace = quick_ace_mode(w);
    if (!choose_quick_target(w)) return;
    const std::string t1 = qualified_table_part(c1), t2 = qualified_table_part(c2);
    SaveJob job;
    job.ace = ace;
    // Each side gets its folded compare value for the run: whole in a memo column, and its first 255
    // characters in an indexed column, so that the match is an index lookup and no pair of rows is compared
    // one by one, while long values are compared whole.
    auto add_key = [&](const std::string& t, const std::string& c, const std::string& key, const std::string& index) {
        const std::string tn = sql_name(t), head = key + kFoldHeadSuffix;
        job.steps.push_back({"alter table " + tn + " add " + key + " text", "alter table " + tn + " drop column " + key});
        job.steps.push_back({"alter table " + tn + " add " + head + " varchar(255)",
                             "alter table " + tn + " drop column " + head});
        for (auto& u : fold_statements(t, c, key)) job.steps.push_back({u});
        job.steps.push_back({"update " + tn + " set " + head + " = left(" + column_ref(t, key) + ",255)"});
        job.steps.push_back({"create index " + index + " on " + tn + "(" + head + ")", "drop index " + index + " on " + tn});
    };
    // With both compare columns on one table, that table gets a second pair of key columns.
    const std::string key1 = kFoldColumn, key2 = t2 != t1 ? kFoldColumn : std::string(kFoldColumn) + "2";
    add_key(t1, qualified_column_part(c1), key1, "idx相似1");
    add_key(t2, qualified_column_part(c2), key2, "idx相似2");
    const std::string head1 = key1 + kFoldHeadSuffix, head2 = key2 + kFoldHeadSuffix;
    job.steps.push_back({"select " + workspace::build_select_list(result_list) + " into " + kSimilarRowsTable +
                         " from " + sql_name(t1) + "," + sql_name(t2) + " where (" + column_ref(t1, head1) + "=" +
                         column_ref(t2, head2) + " and " + column_ref(t1, key1) + "=" + column_ref(t2, key2) + " and " +
                         column_ref(t1, head1) + "<>'')"});
    job.result_table = kSimilarRowsTable;
    job.done_message = "对比完毕，保存完毕！";
    run_and_save(w, job);
}

}  // namespace tarnelo::quick
