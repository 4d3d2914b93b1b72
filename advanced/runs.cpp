#include "advanced/runs.h"

#include "advanced/condition_text.h"
#include "advanced/statements.h"
#include "app/main_window.h"
#include "engine/ado/ado.h"
#include "platform/ui/progress_window.h"
#include "platform/ui/prompter.h"
#include "workspace/export_writer.h"
#include "workspace/paths.h"
#include "workspace/working_database.h"

#include <algorithm>
#include <functional>

namespace tarnelo::advanced {

namespace ado = engine::ado;
namespace ctl = app::ctl;

namespace {

using RowStatement = std::string (*)(const std::string& table, int position);

// One statement per table on the working database of the deciding file name; outcomes are not looked at.
void each_table(const std::vector<std::string>& tables, const std::string& deciding_file_name, RowStatement statement) {
    ado::Connection con;
    if (!con.open(workspace::work_connection_string_for(deciding_file_name))) return;
    for (size_t i = 0; i < tables.size(); ++i) con.execute(statement(tables[i], static_cast<int>(i + 1)));
    con.close();
}

void each_entry(const ui::ListBox& temp_list, const ui::ListBox& opened_list,
                std::string (*statement)(const std::string&)) {
    ado::Connection con;
    if (!con.open(workspace::work_connection_string_for(opened_list.current_text()))) return;
    for (const auto& t : temp_list.items()) con.execute(statement(t));
    con.close();
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::string> work_tables(bool ace) {
    std::vector<std::string> names;
    workspace::list_access_tables(workspace::work_database_path(ace), names);
    return names;
}

// The export of the run's table; the closing message.
std::string export_result(ado::Connection& con, const std::string& table, const ui::CommonDialog& save_dialog, bool ace,
                          const std::string& done) {
    bool written = false;
    std::string why;
    if (!workspace::export_work_table(con, table, save_dialog, ace, &written, &why))
        return workspace::save_failure_text(why);
    // the writer's own reason: the connection's last error may be that of an earlier statement meant to fail
    return written ? done : workspace::save_failure_text(why);
}

void export_button(app::MainWindow& w, void (*run)(app::MainWindow&)) {
    ui::CommonDialog& save_dialog = *w.get(ctl::file_dialogs.save);
    if (!workspace::choose_export_target(save_dialog,
                                         workspace::advanced_save_filter(w.get(ctl::file_dialogs.open)->file_name())))
        return;
    run(w);
}

// The row-number columns and indexes, then the run's statement on the working database of the save dialog's
// file; `after` goes on with the same connection whatever the statement did and gives the closing message of
// a statement that succeeded.
std::string run_statement(const std::vector<std::string>& tables, const ui::CommonDialog& save_dialog,
                          const std::string& statement,
                          const std::function<std::string(ado::Connection&, bool ace, bool done)>& after) {
    add_temp_id_columns(tables, save_dialog);
    create_temp_id_indexes(tables, save_dialog);
    const bool ace = workspace::is_ace_mode(save_dialog.file_name());
    ado::Connection con;
    if (!con.open(workspace::work_connection_string(ace))) return workspace::save_failure_text(con.last_error());
    const bool done = con.execute(statement);
    const std::string failed = done ? std::string() : workspace::save_failure_text(con.last_error());
    std::string message = after(con, ace, done);
    con.close();
    return done ? message : failed;
}

struct RunPage {
    const app::SourceStep& source;
    const app::ConditionStep& conditions;
    const char* done_message;
};

const RunPage kQueryPage{ctl::query_source, ctl::query_conditions, "保存完毕！"};
const RunPage kUpdatePage{ctl::update_source, ctl::update_conditions, "操作完毕！"};
const RunPage kDeletePage{ctl::delete_source, ctl::delete_conditions, "保存完毕！"};

// The table cell (row 1, column 0) of the update-values or the delete-target grid left empty.
std::string unpicked_table(const ui::Grid& grid) {
    if (!blank(grid.cell_text(1, 0))) return {};
    const std::string caption = grid.cell_text(0, 0);
    return "还没有选择" + caption + "，请在“" + caption + "”中选好后按回车确认";
}

// Why the page's run cannot start, or empty: nothing loaded; a target of the other mode's kind, whose
// working database does not hold the page's tables; the table to change not picked (in `table_grid`, where
// the page has one); a condition grid that makes no condition. Each is said before any statement, and no
// file is written.
std::string refusal(app::MainWindow& w, const RunPage& page, const ui::Grid* table_grid) {
    if (build_distinct_table_list(*w.get(page.conditions.status.temp_tables)).empty()) return kNothingLoaded;
    const std::string target = w.get(ctl::file_dialogs.save)->file_name();
    const bool ace = workspace::is_ace_mode(w.get(page.source.opened_list)->current_text());
    if (workspace::is_ace_mode(target) != ace)
        return workspace::save_failure_text(workspace::unsavable_kind_text(target, ace));
    if (table_grid) {
        std::string unpicked = unpicked_table(*table_grid);
        if (!unpicked.empty()) return unpicked;
    }
    const app::ConditionStep& c = page.conditions;
    if (w.get(c.skip_box)->checked()) return {};
    return condition_fault(condition_rows(*w.get(c.grid)), w.get(c.skip_box)->text().toStdString());
}

// Shows why the run cannot start; false when it can.
bool refused(app::MainWindow& w, const RunPage& page, const ui::Grid* table_grid = nullptr) {
    const std::string why = refusal(w, page, table_grid);
    if (why.empty()) return false;
    ui::message_box(why);
    return true;
}

// The frame of the update and the delete: backups, row numbers, the statement, the cleanup, the export of
// the changed table, the rebuild, one message.
void run_change(app::MainWindow& w, const RunPage& page, const std::string& statement, const std::string& changed) {
    const ui::ListBox& temp_list = *w.get(page.conditions.status.temp_tables);
    const ui::ListBox& opened_list = *w.get(page.source.opened_list);
    const ui::CommonDialog& save_dialog = *w.get(ctl::file_dialogs.save);
    const auto tables = build_distinct_table_list(temp_list);

    ui::load_progress_window();
    backup_work_tables(temp_list, opened_list);
    const std::string message =
        run_statement(tables, save_dialog, statement, [&](ado::Connection& con, bool ace, bool done) {
            // the index goes before its column
            for (size_t i = 0; i < tables.size(); ++i) {
                con.execute(drop_temp_id_index_statement(tables[i], static_cast<int>(i + 1)));
                con.execute(drop_temp_id_column_statement(tables[i]));
            }
            return done ? export_result(con, changed, save_dialog, ace, page.done_message) : std::string();
        });
    rebuild_work_tables(temp_list, opened_list);
    ui::destroy_progress_window();
    ui::message_box(message);
}

std::vector<ValueRow> value_rows(const ui::Grid& g) {
    std::vector<ValueRow> rows;
    for (int r = 1; r < g.row_count(); ++r)
        rows.push_back({g.cell_text(r, 0), g.cell_text(r, 1), g.cell_text(r, 2), g.cell_text(r, 3)});
    return rows;
}

}  // namespace

void on_按钮1_clicked(app::MainWindow& w) { export_button(w, run_advanced_query); }
void on_按钮20_clicked(app::MainWindow& w) { export_button(w, run_advanced_update); }
void on_按钮24_clicked(app::MainWindow& w) { export_button(w, run_advanced_delete); }

void add_temp_id_columns(const std::vector<std::string>& tables, const ui::CommonDialog& dialog) {
    each_table(tables, dialog.file_name(), [](const std::string& t, int) { return add_temp_id_statement(t); });
}

void create_temp_id_indexes(const std::vector<std::string>& tables, const ui::CommonDialog& dialog) {
    each_table(tables, dialog.file_name(), create_temp_id_index_statement);
}

void backup_work_tables(const ui::ListBox& temp_list, const ui::ListBox& opened_list) {
    each_entry(temp_list, opened_list, backup_statement);
}

void restore_work_tables(const ui::ListBox& temp_list, const ui::ListBox& opened_list) {
    each_entry(temp_list, opened_list, restore_statement);
}

void rebuild_work_tables(const ui::ListBox& temp_list, const ui::ListBox& opened_list) {
    const std::string deciding = opened_list.current_text();
    const bool ace = workspace::is_ace_mode(deciding);
    const auto names = temp_list.items();
    const auto before = work_tables(ace);
    // Only a table whose copy exists is dropped, so no loaded table is ever lost.
    for (const auto& t : names)
        if (contains(before, backup_table_name(t))) workspace::drop_work_table_if_exists(t, deciding);
    restore_work_tables(temp_list, opened_list);
    const auto after = work_tables(ace);
    for (const auto& t : names)
        if (contains(after, t)) workspace::drop_work_table_if_exists(backup_table_name(t), deciding);
}

void run_advanced_query(app::MainWindow& w) {
    const ui::CommonDialog& save_dialog = *w.get(ctl::file_dialogs.save);
    workspace::drop_work_table_if_exists(kQueryResultTable, w.get(ctl::query_source.opened_list)->current_text());
    // no table to join, or no result it could write: no statement at all
    if (refused(w, kQueryPage)) return;
    const std::string select_list = query_select_list(w.get(ctl::列表框10)->items());
    const auto tables = build_distinct_table_list(*w.get(ctl::query_conditions.status.temp_tables));
    const std::string where =
        build_where_clause(*w.get(ctl::query_conditions.grid), *w.get(ctl::query_conditions.skip_box));
    const std::string statement = query_statement(select_list, join_text(tables), where);

    ui::load_progress_window();
    const std::string message =
        run_statement(tables, save_dialog, statement, [&](ado::Connection& con, bool ace, bool done) {
            if (!done) return std::string();
            // brought in only by a result column that names it; refused otherwise
            con.execute(drop_temp_id_column_statement(kQueryResultTable));
            return export_result(con, kQueryResultTable, save_dialog, ace, kQueryPage.done_message);
        });
    ui::destroy_progress_window();
    ui::message_box(message);
}

void run_advanced_update(app::MainWindow& w) {
    const ui::Grid& values = *w.get(ctl::超级表格5);
    if (refused(w, kUpdatePage, &values)) return;
    const app::ConditionStep& c = kUpdatePage.conditions;
    const std::string changed = values.cell_text(1, 0);
    const std::string set_list = build_set_list(value_rows(values));
    const std::string where = build_where_clause(*w.get(c.grid), *w.get(c.skip_box));
    // Only the tables the statement uses: each further one would join in, and an empty one would leave no row
    // to change.
    const auto tables = build_distinct_table_list(*w.get(c.status.temp_tables));
    run_change(w, kUpdatePage, update_statement(update_table_list(tables, changed, set_list, where), set_list, where),
               changed);
}

void run_advanced_delete(app::MainWindow& w) {
    const ui::Grid& target_grid = *w.get(ctl::超级表格8);
    const std::string target = target_grid.cell_text(1, 0);
    if (refused(w, kDeletePage, &target_grid)) return;
    const app::ConditionStep& c = kDeletePage.conditions;
    const auto tables = build_distinct_table_list(*w.get(c.status.temp_tables));
    const std::string where = build_where_clause(*w.get(c.grid), *w.get(c.skip_box));
    run_change(w, kDeletePage, delete_statement(target, delete_from_list(target, tables, where), where), target);
}

}  // namespace tarnelo::advanced
