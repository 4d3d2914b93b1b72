#include "app/main_window.h"
#include "app/shell.h"
#include "platform/fs/fs.h"

namespace tarnelo::app {
namespace {

constexpr const char* kSixFormatFilter =
    "dBASE III (*.dbf)|*.dbf|Excel2003及以下(*.xls)|*.xls|Excel2007(*.xlsx)|*.xlsx|CSV文档(逗号分隔符)(*.csv)|*.csv|"
    "文本文档(自定义分隔符)(*.txt)|*.txt|access文件(*.mdb)|*.mdb";

// The working database, its engine lock files, and the side files SQLite may leave beside it.
constexpr const char* kWorkingDatabaseFiles[] = {
    "/结果表.mdb",   "/结果表.ldb",       "/结果表.accdb",     "/结果表.laccdb",
    "/结果表.mdb-journal", "/结果表.mdb-wal", "/结果表.mdb-shm",
    "/结果表.accdb-journal", "/结果表.accdb-wal", "/结果表.accdb-shm",
};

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
    for (const char* name : kWorkingDatabaseFiles) {
        const std::string path = folder + name;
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
