#include "app/main_window.h"
#include "app/shell.h"
#include "app/working_files.h"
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
    const std::string folder = fs::program_folder();
    for (const std::string& name : working_database_files()) {
        const std::string path = folder + "/" + name;
        if (fs::exists(path)) fs::remove_file(path);
    }
    // 2. the four first-row-header boxes
    for (const char* box : {"选择框1", "选择框3", "选择框5", "选择框7"}) w.check_box(box)->set_checked(false);
    // 3. the six-format filter on the open dialog, then on the save dialog
    w.common_dialog("通用对话框7")->set_filter(kSixFormatFilter);
    w.common_dialog("通用对话框8")->set_filter(kSixFormatFilter);
    // 4. the quick page's open and read buttons
    w.button("按钮5")->setEnabled(true);
    w.button("按钮4")->setEnabled(false);
    // 5. quick page
    w.combo_box("cx选择表名8")->clear_items();
    w.list_box("列表框1")->clear_items();
    w.list_box("列表框2")->clear_items();
    w.grid("超级表格9")->set_row_count(1);
    w.list_box("列表框3")->clear_items();
    w.list_box("列表框4")->clear_items();
    w.list_box("隐藏列表框3")->clear_items();
    grid_to_header_and_one_empty_row(w.grid("超级表格10"));
    // 6. query page
    w.combo_box("cx选择表名2")->clear_items();
    w.list_box("列表框8")->clear_items();
    w.list_box("列表框10")->clear_items();
    w.grid("超级表格1")->set_row_count(1);
    w.list_box("列表框9")->clear_items();
    w.list_box("列表框11")->clear_items();
    w.list_box("隐藏列表框")->clear_items();
    grid_to_header_and_one_empty_row(w.grid("超级表格2"));
    // 7. update page
    w.combo_box("cx选择表名4")->clear_items();
    w.list_box("列表框12")->clear_items();
    w.grid("超级表格3")->set_row_count(1);
    grid_to_header_and_one_empty_row(w.grid("超级表格5"));
    w.list_box("列表框14")->clear_items();
    w.list_box("列表框15")->clear_items();
    w.list_box("隐藏列表框1")->clear_items();
    grid_to_header_and_one_empty_row(w.grid("超级表格4"));
    // 8. delete page
    w.combo_box("cx选择表名6")->clear_items();
    w.list_box("列表框13")->clear_items();
    w.grid("超级表格6")->set_row_count(1);
    grid_to_header_and_one_empty_row(w.grid("超级表格8"));
    w.list_box("列表框17")->clear_items();
    w.list_box("列表框18")->clear_items();
    w.list_box("隐藏列表框2")->clear_items();
    grid_to_header_and_one_empty_row(w.grid("超级表格7"));
}

}  // namespace tarnelo::app
