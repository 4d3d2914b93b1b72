// What every quick operation shares: the guard of the single-table buttons, and the run that builds a result in
// the working database and saves it to the file chosen in the save dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarnelo::app {
class MainWindow;
}
namespace tarnelo::engine::ado {
class Connection;
}

namespace tarnelo::quick {

// What a user can do about a column name that stands in an operation's way: the loaded table cannot be renamed
// here, its source can.
inline constexpr const char* kRenameInSource = "请在源文件中把这一列改名，再重新打开并读入，然后再操作。";

// The single-table buttons refuse while the quick page's "2.读入数据" is enabled (a file opened, not read).
// True when refused; the message has been shown.
bool refused_by_guard(app::MainWindow& w);

// The working-database mode of the quick operations: the open dialog's file name decides.
bool quick_ace_mode(app::MainWindow& w);
// Puts the quick operations' filter of the mode on the save dialog and shows it; false when cancelled.
bool choose_quick_target(app::MainWindow& w);
// Drops a work table of the working database when it is there (decided by the opened-file list).
void drop_quick_table(app::MainWindow& w, const std::string& table);

// One statement of a run. A statement that fails ends the run with "保存失败" and the database's text,
// unless `seen` is false (an index that already stands, a column that is not there). After a statement that
// succeeded, its `undo` (when given) runs at the end of the run whatever happened, last first, unseen.
struct Step {
    std::string sql;
    std::string undo = {};
    bool seen = true;
    // Built by the program whole: it may call the engine's own functions.
    bool program = false;
};

struct SaveJob {
    bool ace = false;
    std::vector<Step> steps;
    // The table written to the chosen file by the export writer.
    std::string result_table;
    // Instead of the export writer: writes the target itself; returns false when the mode offers no statement
    // for the target's extension, sets *written to whether the writing statement succeeded and *why to the
    // reason when it did not write.
    std::function<bool(engine::ado::Connection&, bool* written, std::string* why)> write;
    std::string done_message;
};

// The run after the save dialog: progress window, the connection, the statements, the export (which replaces
// the chosen file only when complete), the connection closed, the progress window destroyed, then one message:
// the done message, or "保存失败" (with the database's error text on a second line when a statement failed).
void run_and_save(app::MainWindow& w, const SaveJob& job);

}  // namespace tarnelo::quick
