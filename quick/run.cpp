/*
 * Shared by the quick operations: a guard on the single-table buttons, helpers that read the mode
 * and the save target from the two file dialogs, and the run that executes a job's statements and
 * exports its result. run_and_save holds one connection and the progress window for the whole run.
 * It ends in a single message box.
 */
#include "quick/run.h"

#include "app/main_window.h"
#include "engine/ado/ado.h"
#include "platform/ui/progress_window.h"
#include "platform/ui/prompter.h"
#include "workspace/export_writer.h"
#include "workspace/working_database.h"

namespace tarnelo::quick {

namespace ctl = app::ctl;

namespace ado = engine::ado;

bool refused_by_guard(app::MainWindow& w) {
    if (!w.get(ctl::quick_source.read_button)->isEnabled()) return false;
    ui::message_box("还没有完成初始化");
    return true;
}

bool quick_ace_mode(app::MainWindow& w) { return workspace::is_ace_mode(w.get(ctl::file_dialogs.open)->file_name()); }

bool choose_quick_target(app::MainWindow& w) {
    return workspace::choose_export_target(*w.get(ctl::file_dialogs.save),
                                           workspace::quick_save_filter(w.get(ctl::file_dialogs.open)->file_name()));
}

void drop_quick_table(app::MainWindow& w, const std::string& table) {
    workspace::drop_work_table_if_exists(table, w.get(ctl::quick_source.opened_list)->current_text());
}

void run_and_save(app::MainWindow& w, const SaveJob& job) {
    const ui::CommonDialog& save_dialog = *w.get(ctl::file_dialogs.save);
    ui::load_progress_window();

    std::string message;
    ado::Connection con;
    if (!con.open(workspace::work_connection_string(job.ace))) {
        message = workspace::save_failure_text(con.last_error());
    } else {
        std::vector<std::string> undo;
        bool ok = true;
        for (const Step& s : job.steps) {
            bool done = s.program ? con.execute_program_statement(s.sql) : con.execute(s.sql);
            // Only a step that succeeded queues its undo. An unseen step that fails is passed
            // over, and the loop goes on.
            if (done && !s.undo.empty()) undo.push_back(s.undo);
            if (!done && s.seen) {
                message = workspace::save_failure_text(con.last_error());
                ok = false;
                break;
            }
        }
        // Undo statements run last first, after a failure too, and their results are ignored. They
        // run before the export: after steps A then B, B's undo runs, then A's.
        for (auto it = undo.rbegin(); it != undo.rend(); ++it) con.execute(*it);
        if (ok) {
            bool written = false;
            std::string why;
            bool offered =
                job.write ? job.write(con, &written, &why)
                          : workspace::export_work_table(con, job.result_table, save_dialog, job.ace, &written, &why);
            // Offered false means the mode has no writing statement for the extension, and written
            // false means that statement failed. Either gives the failure text with the reason.
            if (!offered || !written)
                message = workspace::save_failure_text(why);
            else
                message = job.done_message;
        }
        con.close();
    }
    ui::destroy_progress_window();
    ui::message_box(message);
}

}  // namespace tarnelo::quick
