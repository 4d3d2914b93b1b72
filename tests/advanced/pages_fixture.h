// The fixture of the advanced pages' tests: a main window wired as the program wires it, a scripted prompter,
// a folder for sources and results, and the steps a user takes on one page.
#pragma once

#include "advanced/wiring.h"
#include "app/controls.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "platform/fs/fs.h"
#include "platform/ui/picture_button.h"
#include "platform/ui/progress_window.h"
#include "tests/support/command_output.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/test_application.h"
#include "workspace/wiring.h"
#include "workspace/working_database.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

namespace tarnelo::test::advanced_pages {

using tarnelo::app::MainWindow;
namespace ctl = tarnelo::app::ctl;
namespace fs = tarnelo::fs;
namespace ws = tarnelo::workspace;
namespace ui = tarnelo::ui;
using Strings = std::vector<std::string>;

// The steps of one advanced page that a user touches.
struct Page {
    const char* name;
    int tab;
    const tarnelo::app::SourceStep* source;
    const tarnelo::app::ConditionStep* conditions;
    const tarnelo::app::RunStep* steps_run;
};

inline void PrintTo(const Page& p, std::ostream* os) { *os << p.name; }

const Page kQuery{"query", 2, &ctl::query_source, &ctl::query_conditions, &ctl::query_run};
const Page kUpdate{"update", 3, &ctl::update_source, &ctl::update_conditions, &ctl::update_run};
const Page kDelete{"delete", 4, &ctl::delete_source, &ctl::delete_conditions, &ctl::delete_run};

using tarnelo::test::command_output;

inline std::string quoted(const std::string& s) { return tarnelo::test::shell_quoted(s); }

// Remembers whether the progress window was still up when a message box came.
class WatchingPrompter : public tarnelo::test::ScriptedPrompter {
public:
    void show_message(std::string_view text) override {
        if (ui::progress_window_shown()) progress_during_message = true;
        ScriptedPrompter::show_message(text);
    }
    bool progress_during_message = false;
};

// Five rows on every side, row n of each table telling its number.
const char* kA = "k1,1\nk2,2\nk3,3\nk4,4\nk5,5\n";
const char* kB = "k1,x\nzz,y\nk3,z\n";
const char* kC = "c1,10,p\nc2,20,q\nc3,30,r\nc4,40,s\nc5,50,t\n";

class AdvancedPages : public testing::Test {
protected:
    void SetUp() override {
        tarnelo::test::test_application();
        folder_ =
            std::filesystem::temp_directory_path() / ("tarnelo_adv_" + std::to_string(::getpid()) + "_" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "src");
        std::filesystem::create_directories(folder_ / "out");
        fs::set_program_folder_override(folder_.string());
        window_ = std::make_unique<MainWindow>();
        ws::wire_main_window(*window_);
        tarnelo::advanced::wire_main_window(*window_);
        tarnelo::app::reset_workspace(*window_);
    }
    void TearDown() override {
        window_.reset();
        fs::set_program_folder_override("");
        std::filesystem::remove_all(folder_);
    }

    MainWindow& w() { return *window_; }
    std::string src(const std::string& name) const { return (folder_ / "src" / name).string(); }
    std::string out(const std::string& name) const { return (folder_ / "out" / name).string(); }
    std::string last_message() const { return prompter_.messages().empty() ? "" : prompter_.messages().back(); }

    // The page's navigation button, which resets the workspace first, as every page change does.
    void show(const Page& p) {
        const tarnelo::app::Control<ui::PictureButton> buttons[] = {ctl::图形按钮2, ctl::图形按钮3, ctl::图形按钮4,
                                                                    ctl::图形按钮5, ctl::图形按钮6};
        w().get(buttons[p.tab - 1])->click();
        ASSERT_EQ(w().get(ctl::选择夹1)->currentIndex(), p.tab);
    }
    // Opens and reads a CSV of `columns` columns on the page.
    void read_csv(const Page& p, const std::string& name, const std::string& text, int columns) {
        std::ofstream(src(name)) << text;
        prompter_.answer_file(src(name));
        w().get(p.source->open_button)->click();
        w().get(p.source->count_box)->setText(QString::number(columns));
        w().get(p.source->read_button)->click();
    }
    // Opens and reads a file another program made: a workbook's or database's table by its position in the
    // drop-down, with or without the first row as the header.
    void read_file(const Page& p, const std::string& file, int table = 0, bool header = true) {
        w().get(p.source->header_box)->set_checked(header);
        prompter_.answer_file(file);
        w().get(p.source->open_button)->click();
        if (w().get(p.source->table_combo)->count() > 0) w().get(p.source->table_combo)->set_current_index(table);
        w().get(p.source->read_button)->click();
    }
    // Clicks the page's "导出最后结果" and answers the save dialog with the file.
    void run_to(const Page& p, const std::string& file) {
        prompter_.answer_file(file);
        w().get(p.steps_run->run_button)->click();
    }
    // One condition row as the user types it: each cell through its drop-down or as free text.
    void condition_row(const Page& p, int row, const std::string& connector, const std::string& table,
                       const std::string& column, const std::string& op, const std::string& value) {
        ui::Grid* g = w().get(p.conditions->grid);
        while (g->row_count() <= row) w().get(p.conditions->add_button)->click();
        if (row > 1) { ASSERT_TRUE(g->edit_cell(row, 0, connector)); }
        // an own condition leaves the table and the column untouched
        if (!table.empty()) { ASSERT_TRUE(g->edit_cell(row, 1, table)); }
        if (!column.empty()) { ASSERT_TRUE(g->edit_cell(row, 2, column)); }
        ASSERT_TRUE(g->edit_cell(row, 3, op));
        ASSERT_TRUE(g->edit_cell(row, 4, value));
    }
    // The value cell gets a column reference: the cell is made current, the column double-clicked.
    void reference_into(const Page& p, int row, int column, int table_entry, int column_entry) {
        w().get(p.conditions->status.temp_tables)->double_click(table_entry);
        w().get(p.conditions->grid)->set_current_cell(row, column);
        w().get(p.conditions->status.columns)->double_click(column_entry);
    }

    std::string read_back(const std::string& file, const std::string& sheet = {}) {
        return command_output("/usr/bin/python3 " TARNELO_SOURCE_DIR "/tests/workspace/check_export.py " +
                              quoted(file) + " " + quoted(sheet) + " 2>&1");
    }
    std::string work_tables(bool ace = false) {
        return command_output("/usr/bin/python3 " TARNELO_SOURCE_DIR "/tests/advanced/work_tables.py " +
                              quoted(ws::work_database_path(ace)) + " 2>&1");
    }

    std::filesystem::path folder_;
    WatchingPrompter prompter_;
    tarnelo::test::ScopedPrompter scoped_{prompter_};
    std::unique_ptr<MainWindow> window_;
};

}  // namespace tarnelo::test::advanced_pages
