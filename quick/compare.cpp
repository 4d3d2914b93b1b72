/*
 * Handles the quick-compare page: the compare grid's row 1 names a qualified column of table one
 * and of table two, and the buttons build select-into statements from the result-column list and
 * those two columns. Each of three buttons checks the result list, creates indexes on both compare
 * columns, then hands over to a saver that drops its result table, calls choose_quick_target and
 * runs a one-step SaveJob. The similar-rows button creates no indexes and runs a program step
 * comparing SimilarKey values.
 */
#include "quick/compare.h"

#include "app/main_window.h"
#include "engine/ado/ado.h"
#include "engine/sql/quoting.h"
#include "platform/ui/prompter.h"
#include "quick/run.h"
#include "workspace/paths.h"
#include "workspace/result_columns.h"
#include "workspace/working_database.h"

#include <vector>

namespace tarnelo::quick {

namespace sql = engine::sql;
namespace ctl = app::ctl;

namespace ado = engine::ado;
using workspace::qualified_column_part;
using workspace::qualified_table_part;

namespace {

constexpr const char* kNoCompareColumn = "还没有选择表一或表二的对比列";

// Both compare cells of the compare grid's row 1.
void read_compare_columns(app::MainWindow& w, std::string& c1, std::string& c2) {
    // Row 1 is the first data row, row 0 holding the captions; column 0 holds table one's column,
    // column 1 table two's.
    ui::Grid* g = w.get(ctl::quick_compare.compare_grid);
    c1 = g->cell_text(1, 0);
    c2 = g->cell_text(1, 1);
}

using Saver = void (*)(app::MainWindow&, ui::ListBox&, const std::string&, const std::string&);

// The three compare buttons: result columns, compare columns, indexes, then the saver.
void compare_button(app::MainWindow& w, Saver saver) {
    ui::ListBox& result_list = *w.get(ctl::quick_compare.result_columns);
    if (result_list.item_count() == 0) {
        ui::message_box("结果表列不能为空！");
        return;
    }
    std::string c1, c2;
    read_compare_columns(w, c1, c2);
    // With an empty compare column create_compare_indexes shows the message and the saver then
    // returns silently on the same check.
    create_compare_indexes(c1, c2, *w.get(ctl::file_dialogs.open));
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
    // Each entry is selected while checked, so on refusal the offending column stays selected.
    for (int i = 0; i < result_list.item_count(); ++i) {
        result_list.set_current_index(i);
        if (qualified_table_part(result_list.item_text(i)) == other_table) {
            ui::message_box(table_one_outer ? "用此方法时，结果表中不能含表二的数据列"
                                            : "用此方法时，结果表中不能含表一的数据列");
            return;
        }
    }
    bool ace = quick_ace_mode(w);
    if (!choose_quick_target(w)) return;
    SaveJob job;
    job.ace = ace;
    std::string select_list = workspace::build_select_list(result_list);
    job.steps.push_back(
        {minus_statement(select_list, result, table_one_outer ? c1 : c2, table_one_outer ? c2 : c1, c1, c2)});
    job.result_table = result;
    job.done_message = "对比完毕，保存完毕！";
    run_and_save(w, job);
}

}  // namespace

void on_列表框3_double_clicked(app::MainWindow& w) {
    ui::ListBox* temp = w.get(ctl::quick_status.temp_tables);
    ui::ListBox* columns = w.get(ctl::quick_status.columns);
    // Nothing is written without a selected column; with no temp table selected the cell gets "."
    // and the column, as current_text gives empty for index -1.
    if (columns->current_index() < 0) return;
    ui::Grid* g = w.get(ctl::quick_compare.compare_grid);
    // The text goes into whichever grid cell is current, row 0 when the grid has no data row.
    g->set_cell_text(g->current_row(), g->current_column(), temp->current_text() + "." + columns->current_text());
}

void on_取交集_clicked(app::MainWindow& w) { compare_button(w, save_common_rows); }
void on_取表一不含表二_clicked(app::MainWindow& w) { compare_button(w, save_table1_minus_table2); }
void on_取表二不含表一_clicked(app::MainWindow& w) { compare_button(w, save_table2_minus_table1); }

void on_取表一和表二的相似数按钮_clicked(app::MainWindow& w) {
    ui::ListBox& result_list = *w.get(ctl::quick_compare.result_columns);
    if (result_list.item_count() == 0) {
        ui::message_box("结果表列不能为空！");
        return;
    }
    std::string c1, c2;
    read_compare_columns(w, c1, c2);
    // This button checks the compare columns itself and creates no indexes.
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
    auto index = [&](const char* name, const std::string& qualified) {
        // Table and column parts of the qualified name are both passed through statement_name.
        con.execute(std::string("create index ") + name + " on " +
                    sql::statement_name(qualified_table_part(qualified)) + "(" +
                    sql::statement_name(qualified_column_part(qualified)) + ")");
    };
    index("idx1", c1);
    index("idx2", c2);
    con.close();
}

// Cross-joins the two tables filtered by equal compare columns, in the shape select L into
// kCommonRowsTable from T1,T2 where (c1=c2).
std::string common_rows_statement(const std::string& l, const std::string& c1, const std::string& c2) {
    return "select " + l + " into " + kCommonRowsTable + " from " + sql::statement_name(qualified_table_part(c1)) +
           "," + sql::statement_name(qualified_table_part(c2)) + " where (" + workspace::qualified_column_sql(c1) +
           "=" + workspace::qualified_column_sql(c2) + ")";
}

// The subquery's from names only the inner table, so the outer column in its where refers to the
// current outer row; an outer row is kept when no inner row matches it.
std::string minus_statement(const std::string& l, const std::string& result, const std::string& outer,
                            const std::string& inner, const std::string& c1, const std::string& c2) {
    return "select " + l + " into " + result + " from " + sql::statement_name(qualified_table_part(outer)) +
           " where (" + workspace::qualified_column_sql(outer) + " not in ( select " +
           workspace::qualified_column_sql(inner) + " from " + sql::statement_name(qualified_table_part(inner)) +
           " where (" + workspace::qualified_column_sql(c1) + "=" + workspace::qualified_column_sql(c2) + ")))";
}

void save_common_rows(app::MainWindow& w, ui::ListBox& result_list, const std::string& c1, const std::string& c2) {
    if (c1.empty() || c2.empty()) return;
    // drop_quick_table runs before choose_quick_target, so it has run even when the choice returns
    // false and nothing is saved.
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

void save_similar_rows(app::MainWindow& w, ui::ListBox& result_list, const std::string& c1, const std::string& c2) {
    if (c1.empty() || c2.empty()) return;
    drop_quick_table(w, kSimilarRowsTable);
    bool ace = quick_ace_mode(w);
    if (!choose_quick_target(w)) return;
    SaveJob job;
    job.ace = ace;
    // The engine's own fold gives each compare value its key; it runs over each table once, and the rows of
    // table two are found by an index on their keys.
    Step step{similar_rows_statement(workspace::build_select_list(result_list), c1, c2)};
    // Only this saver sets program on its step.
    step.program = true;
    job.steps.push_back(step);
    job.result_table = kSimilarRowsTable;
    job.done_message = "对比完毕，保存完毕！";
    run_and_save(w, job);
}

std::string similar_rows_statement(const std::string& l, const std::string& c1, const std::string& c2) {
    const std::string t1 = qualified_table_part(c1), t2 = qualified_table_part(c2);
    const std::string k1 = "SimilarKey(" + workspace::qualified_column_sql(c1) + ")",
                      k2 = "SimilarKey(" + workspace::qualified_column_sql(c2) + ")";
    // The k2<>'' test, together with k1=k2, keeps any pair with an empty key on either side out of
    // the result.
    return "select " + l + " into " + kSimilarRowsTable + " from " + sql::statement_name(t1) + "," +
           sql::statement_name(t2) + " where (" + k1 + "=" + k2 + " and " + k2 + "<>'')";
}

}  // namespace tarnelo::quick
