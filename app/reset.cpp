#include "app/main_window.h"
#include "app/shell.h"
#include "app/working_files.h"
#include "platform/fs/data_folder.h"
#include "platform/fs/fs.h"

#include <string>
#include <vector>

namespace tarnelo::app {
namespace {

// The working database, its engine lock files, and the side files SQLite may leave beside it.
std::vector<std::string> working_database_files() {
    std::vector<std::string> out;
    for (const char* db : {kJetWorkDatabaseName, kAceWorkDatabaseName})
        for (const char* side : {"", "-journal", "-wal", "-shm"}) out.push_back(std::string(db) + side);
    out.push_back(kJetWorkLockName);
    out.push_back(kAceWorkLockName);
    return out;
}

void grid_to_header_and_one_empty_row(ui::Grid* g) {
    g->set_row_count(2);
    g->clear_row(1);
}

}  // namespace

void reset_workspace() {
    if (MainWindow* w = MainWindow::instance()) reset_workspace(*w);
}

void reset_workspace(MainWindow& w) {
    // 1. working database files; a file that cannot be deleted stays and the reset goes on
    const std::string folder = fs::data_folder();
    for (const std::string& name : working_database_files()) {
        const std::string path = folder + "/" + name;
        if (fs::exists(path)) fs::remove_file(path);
    }
    // 2. the four first-row-header boxes
    for (const auto& box : ctl::all<ui::CheckBox>)
        if (is_source_step(box.page)) w.get(box)->set_checked(false);
    // 3. the six-format filter on the open dialog, then on the save dialog
    w.get(ctl::通用对话框7)->set_filter(kSixFormatFilter);
    w.get(ctl::通用对话框8)->set_filter(kSixFormatFilter);
    // 4. the quick page's open and read buttons
    w.get(ctl::按钮5)->setEnabled(true);
    w.get(ctl::按钮4)->setEnabled(false);
    // 5. the table pages' table choices, lists and grids
    for (const auto& combo : ctl::all<ui::ComboBox>)
        if (is_table_page(combo.page)) w.get(combo)->clear_items();
    for (const auto& list : ctl::all<ui::ListBox>)
        if (is_table_page(list.page)) w.get(list)->clear_items();
    for (const auto& grid : ctl::all<ui::Grid>) {
        if (!is_table_page(grid.page)) continue;
        if (ctl::is_entry_grid(grid))
            grid_to_header_and_one_empty_row(w.get(grid));
        else
            w.get(grid)->set_row_count(1);
    }
}

}  // namespace tarnelo::app
