/*
 * Runs the two duplicate removals on the status group's current working table and hands each to
 * run_and_save as a SaveJob. Full duplicates are written by the job itself: select distinct * is
 * exported straight into the file chosen in the save dialog. Removal by column adds an id column
 * that numbers the rows, keeps the smallest number of each value of the chosen column in the work
 * table, copies those rows into the result table and drops the id column from it.
 */
#include "quick/dedupe.h"

#include "app/main_window.h"
#include "engine/sql/quoting.h"
#include "platform/ui/prompter.h"
#include "quick/run.h"
#include "workspace/export_writer.h"
#include "workspace/structure.h"
#include "platform/text/ascii.h"

namespace tarnelo::quick {

namespace ctl = app::ctl;
namespace sql = engine::sql;

namespace {

constexpr const char* kRemovedMessage = "删除完毕，保存成功！";

}  // namespace

std::string removal_current_table(app::MainWindow& w) { return w.get(ctl::quick_status.temp_tables)->current_text(); }

void on_去完全重复_clicked(app::MainWindow& w) {
    if (refused_by_guard(w)) return;
    const std::string table = removal_current_table(w);
    if (table.empty()) {
        ui::message_box("还没有读入要操作的表，请先打开文件并读入数据");
        return;
    }
    bool ace = quick_ace_mode(w);
    if (!choose_quick_target(w)) return;
    SaveJob job;
    job.ace = ace;
    const ui::CommonDialog* save_dialog = w.get(ctl::file_dialogs.save);
    // This job has no steps: its write callback exports the distinct rows of the table under
    // kFullDuplicatesName into the save dialog's file, with the mode that was read before the
    // target was chosen.
    job.write = [&, save_dialog](engine::ado::Connection& con, bool* written, std::string* why) {
        return workspace::export_rows(con, "select distinct *", kFullDuplicatesName, sql::statement_name(table),
                                      *save_dialog, ace, written, why);
    };
    job.done_message = kRemovedMessage;
    run_and_save(w, job);
}

void save_first_rows_by_column(app::MainWindow& w, ui::ListBox& dialog_list) {
    const std::string table = removal_current_table(w);
    const std::string column = dialog_list.current_text();
    // The run numbers the rows in a column id of its own; a table with its own id column would lose it.
    for (const auto& name : workspace::work_table_field_names(table, w.get(ctl::file_dialogs.open)->file_name()))
        if (tarnelo::text::ascii_iequals(name, "id")) {
            ui::message_box("当前表中已有名为“" + name + "”的列，删除指定列重复时要用这个列名为各行编号。" +
                            kRenameInSource);
            return;
        }
    // Both tables are dropped first because the select-into steps below create them.
    drop_quick_table(w, kFirstRowsWorkTable);
    drop_quick_table(w, kFirstRowsTable);
    bool ace = quick_ace_mode(w);
    if (!choose_quick_target(w)) return;
    const std::string t = sql::statement_name(table);
    SaveJob job;
    job.ace = ace;
    job.steps.push_back({"alter table " + t + " add id int identity(1,1)", "alter table " + t + " drop column id"});
    // Rows with values A, B, A numbered 1, 2, 3 leave IDs 1 and 2 here, so the first row of each
    // value is kept.
    job.steps.push_back({"select min(ID) as ID into " + std::string(kFirstRowsWorkTable) + " from " + t + " group by " +
                         sql::statement_name(column)});
    job.steps.push_back({"select * into " + std::string(kFirstRowsTable) + " from " + t +
                         " where ID in(select ID from " + kFirstRowsWorkTable + ")"});
    job.steps.push_back({"alter table " + std::string(kFirstRowsTable) + " drop column id", "", false});
    job.result_table = kFirstRowsTable;
    job.done_message = kRemovedMessage;
    run_and_save(w, job);
}

}  // namespace tarnelo::quick
