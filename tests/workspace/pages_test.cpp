// The workspace pages driven as a user drives them: the open dialog answered by the scripted prompter,
// buttons clicked, lists double-clicked and grid cells edited by control name. Sources are written by
// independent writers (openpyxl, xlwt, a plain dBASE III writer, an Access-made .mdb); exports are read back
// by openpyxl, xlrd, csv, dbfread and mdbtools.
#include "app/instance.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "engine/ado/ado.h"
#include "engine/isam/driver.h"
#include "platform/fs/fs.h"
#include "tests/support/command_output.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_application.h"
#include "workspace/export_writer.h"
#include "workspace/open_source.h"
#include "workspace/result_columns.h"
#include "workspace/structure.h"
#include "workspace/wiring.h"
#include "workspace/working_database.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using tarnelo::app::MainWindow;
namespace fs = tarnelo::fs;
namespace ws = tarnelo::workspace;
namespace ado = tarnelo::engine::ado;
namespace ctl = tarnelo::app::ctl;

namespace {

template <class W>
using Control = tarnelo::app::Control<W>;
namespace ui = tarnelo::ui;

struct PageNames {
    int tab;
    Control<QPushButton> open;
    Control<QPushButton> read;
    Control<ui::ListBox> opened;
    Control<ui::ListBox> status;
    Control<ui::ListBox> temp;
    Control<ui::ListBox> columns;
    Control<ui::Grid> grid;
    Control<QPushButton> change;
    Control<ui::ComboBox> combo;
    Control<QLineEdit> count;
    Control<QLineEdit> delimiter;
    Control<ui::CheckBox> header;
};
const PageNames kPages[] = {
    {1, ctl::按钮5, ctl::按钮4, ctl::列表框1, ctl::列表框4, ctl::隐藏列表框3, ctl::列表框3, ctl::超级表格9, ctl::按钮3,
     ctl::cx选择表名8, ctl::cx列数8, ctl::cx自定义分隔符8, ctl::选择框1},
    {2, ctl::按钮13, ctl::按钮14, ctl::列表框8, ctl::列表框11, ctl::隐藏列表框, ctl::列表框9, ctl::超级表格1,
     ctl::按钮15, ctl::cx选择表名2, ctl::cx列数2, ctl::cx自定义分隔符2, ctl::选择框3},
    {3, ctl::按钮19, ctl::按钮18, ctl::列表框12, ctl::列表框15, ctl::隐藏列表框1, ctl::列表框14, ctl::超级表格3,
     ctl::按钮17, ctl::cx选择表名4, ctl::cx列数4, ctl::cx自定义分隔符4, ctl::选择框5},
    {4, ctl::按钮23, ctl::按钮22, ctl::列表框13, ctl::列表框18, ctl::隐藏列表框2, ctl::列表框17, ctl::超级表格6,
     ctl::按钮21, ctl::cx选择表名6, ctl::cx列数6, ctl::cx自定义分隔符6, ctl::选择框7},
};

// A workbook driver that kills the process when the statement starts writing the target.
class KillingWorkbookDriver : public tarnelo::isam::Driver {
public:
    std::string name() const override { return "excel 12.0"; }
    bool accepts(const tarnelo::isam::ConnectInfo& c) const override { return c.type == "excel 12.0"; }
    std::unique_ptr<tarnelo::isam::RowReader> open_source(const tarnelo::isam::ExternalRef&) override {
        return nullptr;
    }
    std::unique_ptr<tarnelo::isam::RowWriter> create_target(const tarnelo::isam::ExternalRef&,
                                                           const std::vector<tarnelo::isam::Column>&) override {
        ::kill(::getpid(), SIGKILL);
        return nullptr;
    }
};

// The six kinds of result a save writes over a file of the user's, and a line its read-back holds.
struct SaveCase {
    const char* ext;
    bool ace;
    const char* sheet;
    const char* expect;
};
const SaveCase kSaveCases[] = {
    {"xls", false, "1_1", "1|甲|3.5"}, {"csv", false, "", "1|甲|3.5"},   {"txt", false, "", "1|甲|3.5"},
    {"dbf", false, "", "1|甲|3.5"},    {"mdb", false, "1_1", "2|乙|4"}, {"xlsx", true, "1_1", "1|甲|3.5"},
};

using tarnelo::test::command_output;

std::string quoted(const std::string& s) { return tarnelo::test::shell_quoted(s); }

class WorkspacePages : public testing::Test {
protected:
    void SetUp() override {
        tarnelo::test::test_application();
        folder_ =
            std::filesystem::temp_directory_path() / ("tarnelo_ws_" + std::to_string(::getpid()) + "_" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "src");
        std::filesystem::create_directories(folder_ / "out");
        fs::set_program_folder_override(folder_.string());
        ASSERT_EQ(
            std::system(("/usr/bin/python3 " TARNELO_SOURCE_DIR "/tests/workspace/make_fixtures.py " + quoted(src("")))
                            .c_str()),
            0);
        std::filesystem::copy_file(TARNELO_REAL_FIXTURES "/delColTestV2000.mdb", src("源表.mdb"));
        std::filesystem::permissions(src("源表.mdb"), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
        window_ = std::make_unique<MainWindow>();
        ws::wire_main_window(*window_);
        tarnelo::app::reset_workspace(*window_);
    }
    void TearDown() override {
        window_.reset();
        fs::set_program_folder_override("");
        std::filesystem::remove_all(folder_);
    }

    std::string src(const std::string& name) const { return (folder_ / "src" / name).string(); }
    std::string out(const std::string& name) const { return (folder_ / "out" / name).string(); }
    MainWindow& w() { return *window_; }

    void show_page(const PageNames& p) {
        w().get(ctl::选择夹1)->setCurrentIndex(p.tab);
        if (p.tab == 1) w().get(ctl::高级选择夹1)->setCurrentIndex(1);
    }
    void open(const PageNames& p, const std::string& path) {
        prompter_.answer_file(path);
        w().get(p.open)->click();
    }
    void read(const PageNames& p) { w().get(p.read)->click(); }
    // Open and read a workbook or Access file, picking the drop-down entry `entry`.
    void open_pick_read(const PageNames& p, const std::string& path, int entry) {
        open(p, path);
        w().get(p.combo)->set_current_index(entry);
        read(p);
    }
    std::vector<std::string> items(const Control<ui::ListBox>& list) { return w().get(list)->items(); }
    std::vector<std::string> grid_column(const Control<ui::Grid>& grid, int column) {
        std::vector<std::string> v;
        auto* g = w().get(grid);
        for (int r = 1; r < g->row_count(); ++r) v.push_back(g->cell_text(r, column));
        return v;
    }
    long long row_count(const std::string& table, bool ace = false) {
        ado::Connection con;
        if (!con.open(ws::work_connection_string(ace))) return -1;
        ado::Recordset rs;
        if (!rs.open(con, "select count(*) from " + table, ado::Source::Text) || rs.eof()) return -1;
        const auto& v = rs.value(0);
        long long n = std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v) : -1;
        rs.close();
        con.close();
        return n;
    }
    // The workbook source read as table 1_1 on the page of the mode (the quick page in the Jet mode).
    void read_source_of_mode(bool ace) {
        const PageNames& p = kPages[ace ? 1 : 0];
        show_page(p);
        w().get(p.header)->set_checked(true);
        open_pick_read(p, src(ace ? "源表.xlsx" : "源表.xls"), 0);
    }
    // Exports a working table through the save dialog, as the operations do.
    bool export_to(const std::string& table, const std::string& target, bool ace, bool* written,
                   std::string* why = nullptr) {
        auto* save = w().get(ctl::通用对话框8);
        save->set_file_name(target);
        ado::Connection con;
        con.open(ws::work_connection_string(ace));
        bool r = ws::export_work_table(con, table, *save, ace, written, why);
        con.close();
        return r;
    }
    std::string read_back(const std::string& file, const std::string& sheet = {}) {
        return command_output("/usr/bin/python3 " TARNELO_SOURCE_DIR "/tests/workspace/check_export.py " +
                              quoted(file) + " " + quoted(sheet) + " 2>&1");
    }

    std::filesystem::path folder_;
    tarnelo::test::ScriptedPrompter prompter_;
    tarnelo::test::ScopedPrompter scoped_{prompter_};
    std::unique_ptr<MainWindow> window_;
};

using Strings = std::vector<std::string>;

// Every page reads the five formats of the Jet mode, one after the other, each under its file number.
TEST_F(WorkspacePages, EachPageReadsTheFiveJetFormats) {
    for (const PageNames& p : kPages) {
        SCOPED_TRACE(p.open.name);
        tarnelo::app::reset_workspace(w());
        show_page(p);
        w().get(p.header)->set_checked(true);
        open_pick_read(p, src("源表.xls"), 0);
        EXPECT_EQ(items(p.columns), (Strings{"编号", "名称", "金额"}));
        EXPECT_EQ(grid_column(p.grid, 0), (Strings{"编号", "名称", "金额"}));
        EXPECT_EQ(grid_column(p.grid, 1), (Strings{"双精度型数字", "文本", "双精度型数字"}));
        EXPECT_EQ(row_count("1_1"), 3);
        EXPECT_FALSE(w().get(p.read)->isEnabled());

        open(p, src("源表.csv"));
        EXPECT_TRUE(w().get(p.read)->isEnabled());
        w().get(p.count)->setText("3");
        read(p);
        EXPECT_EQ(items(p.columns), (Strings{"F1", "F2", "F3"}));
        EXPECT_EQ(row_count("2_1"), 3);

        open(p, src("源表.txt"));
        w().get(p.delimiter)->setText(";");
        read(p);
        EXPECT_EQ(items(p.columns), (Strings{"F1", "F2", "F3"}));
        EXPECT_EQ(grid_column(p.grid, 1), (Strings{"文本", "文本", "文本"}));
        EXPECT_EQ(row_count("3_1"), 3);

        open(p, src("源表.dbf"));
        read(p);
        EXPECT_EQ(items(p.columns), (Strings{"BH", "MC", "JE"}));
        EXPECT_EQ(row_count("4_1"), 3);

        open(p, src("源表.mdb"));
        EXPECT_EQ(w().get(p.combo)->items(), (Strings{"Table1"}));  // the statement adds the CR LF
        w().get(p.combo)->set_current_index(0);
        read(p);
        EXPECT_EQ(items(p.columns), (Strings{"id", "id2", "data", "data2"}));
        EXPECT_EQ(row_count("5_1"), 2);

        EXPECT_EQ(items(p.opened), (Strings{"源表.xls", "源表.csv", "源表.txt", "源表.dbf", "源表.mdb"}));
        EXPECT_EQ(items(p.status), items(p.opened));
        EXPECT_EQ(items(p.temp), (Strings{"1_1", "2_1", "3_1", "4_1", "5_1"}));
        EXPECT_EQ(w().get(ctl::通用对话框7)->filter(), ws::kFiveFormatFilter);
        EXPECT_TRUE(prompter_.messages().empty()) << prompter_.messages().front();
    }
}

// The .xlsx sheets go into the ACE-mode working database; the header box decides the first row.
TEST_F(WorkspacePages, EachPageReadsAWorkbookSheetWithBothHeaderSettings) {
    for (const PageNames& p : kPages) {
        SCOPED_TRACE(p.open.name);
        tarnelo::app::reset_workspace(w());
        show_page(p);
        open(p, src("源表.xlsx"));
        EXPECT_EQ(w().get(ctl::通用对话框7)->filter(), ws::kExcel2007Filter);
        EXPECT_EQ(w().get(p.combo)->items(), (Strings{"数据", "其他"}));
        EXPECT_EQ(w().get(p.combo)->current_index(), -1);
        w().get(p.combo)->set_current_index(0);
        read(p);  // header box unchecked: the captions are data
        EXPECT_TRUE(fs::exists(ws::work_database_path(true)));
        EXPECT_FALSE(fs::exists(ws::work_database_path(false)));
        EXPECT_EQ(items(p.columns), (Strings{"F1", "F2", "F3"}));
        EXPECT_EQ(row_count("1_1", true), 4);
        w().get(p.header)->set_checked(true);
        open_pick_read(p, src("源表.xlsx"), 0);
        EXPECT_EQ(items(p.columns), (Strings{"编号", "名称", "金额"}));
        EXPECT_EQ(row_count("2_1", true), 3);
        open_pick_read(p, src("源表.xlsx"), 1);
        EXPECT_EQ(items(p.temp), (Strings{"1_1", "2_1", "3_2"}));
        EXPECT_TRUE(prompter_.messages().empty());
    }
}

TEST_F(WorkspacePages, SourceOptionsFollowTheFileType) {
    const PageNames& q = kPages[1];
    show_page(q);
    auto visible = [&](const auto& c) { return w().get(c)->isVisibleTo(&w()); };
    auto hidden = [&](const auto&... c) { (..., [&](const auto& one) { EXPECT_FALSE(visible(one)) << one.name; }(c)); };
    open(q, src("源表.xls"));
    EXPECT_TRUE(visible(ctl::cx选择表名2));
    EXPECT_TRUE(visible(ctl::选择框3));
    EXPECT_FALSE(visible(ctl::cx列数2));
    open(q, src("源表.txt"));
    EXPECT_FALSE(visible(ctl::cx选择表名2));
    EXPECT_TRUE(visible(ctl::cx列数2));
    EXPECT_TRUE(visible(ctl::cx自定义分隔符2));
    EXPECT_EQ(w().get(ctl::cx选择表名2)->items(), (Strings{"数据", "其他"}));  // kept while hidden
    open(q, src("源表.mdb"));
    EXPECT_TRUE(visible(ctl::cx选择表名2));
    EXPECT_FALSE(visible(ctl::选择框3));
    open(q, src("源表.dbf"));
    hidden(ctl::cx选择表名1, ctl::cx选择表名2, ctl::cx列数1, ctl::cx列数2, ctl::cx自定义分隔符1, ctl::cx自定义分隔符2,
           ctl::选择框3);
    EXPECT_FALSE(visible(ctl::cx列数4));  // other pages keep theirs
    // a cancelled dialog changes nothing
    w().get(ctl::按钮14)->setEnabled(false);
    prompter_.answer_cancel();
    w().get(ctl::按钮13)->click();
    EXPECT_FALSE(w().get(ctl::按钮14)->isEnabled());
    EXPECT_EQ(items(ctl::列表框8).size(), 4u);
}

TEST_F(WorkspacePages, Refusals) {
    const PageNames& p = kPages[0];
    show_page(p);
    // no sheet chosen
    open(p, src("源表.xls"));
    read(p);
    EXPECT_EQ(prompter_.messages(), (Strings{"还没有在下拉菜单中选择表名"}));
    EXPECT_TRUE(items(p.temp).empty());
    EXPECT_TRUE(items(p.opened).empty());  // the open's entries are taken back: the lists stay in step
    EXPECT_FALSE(w().get(p.read)->isEnabled());
    prompter_.clear_messages();

    // no delimiter for a .txt of three columns: the name is registered all the same
    open(p, src("源表.txt"));
    w().get(p.count)->setText("3");
    w().get(p.delimiter)->setText("");
    read(p);
    EXPECT_EQ(prompter_.messages(), (Strings{"您还未在右上角编辑框中设置自定义分隔符符号"}));
    EXPECT_EQ(items(p.temp), (Strings{"1_1"}));
    EXPECT_TRUE(items(p.columns).empty());
    EXPECT_EQ(w().get(p.grid)->row_count(), 1);
    prompter_.clear_messages();

    // a source that is gone by the time of the read
    open(p, src("源表.csv"));
    std::filesystem::remove(src("源表.csv"));
    read(p);
    // the database's reason follows on a second line, naming the file
    EXPECT_EQ(prompter_.messages(), (Strings{"读入失败！\n找不到文本文件：" + src("源表.csv")}));
    EXPECT_EQ(items(p.temp), (Strings{"1_1", "2_1"}));
    prompter_.clear_messages();

    // a header with a special character: message, then the full reset
    tarnelo::app::reset_workspace(w());
    w().get(p.header)->set_checked(true);
    open_pick_read(p, src("special.xlsx"), 0);
    EXPECT_EQ(prompter_.messages(), (Strings{"你读入的表头中含有特殊符号，请先行处理后，再重新操作。"}));
    EXPECT_TRUE(items(p.temp).empty());
    EXPECT_TRUE(items(p.opened).empty());
    EXPECT_FALSE(fs::exists(ws::work_database_path(true)));
    EXPECT_EQ(w().get(p.grid)->row_count(), 1);
}

TEST_F(WorkspacePages, SchemaIniIsWrittenAndAnEarlierOnePutBack) {
    const PageNames& p = kPages[2];
    show_page(p);
    open(p, src("源表.txt"));
    w().get(p.count)->setText("3");
    w().get(p.delimiter)->setText(";");
    read(p);
    std::string schema;
    ASSERT_TRUE(fs::read_file(src("schema.ini"), schema));
    EXPECT_EQ(schema,
              "[源表.txt]\r\nColNameHeader=False\r\nCharacterSet=ANSI\r\nFormat=Delimited(;)\r\n"
              "Col1=F1 text\r\nCol2=F2 text\r\nCol3=F3 text\r\n");
    // an earlier schema.ini comes back byte for byte, after a success and after a failure
    const std::string earlier("[other.csv]\r\nFormat=TabDelimited\r\n\xB1\xED\x00\x01 no newline", 46);
    ASSERT_TRUE(fs::write_file(src("schema.ini"), earlier));
    open(p, src("源表.csv"));
    w().get(p.count)->setText("3");
    read(p);
    EXPECT_EQ(row_count("2_1"), 3);
    std::string now;
    ASSERT_TRUE(fs::read_file(src("schema.ini"), now));
    EXPECT_EQ(now, earlier);
    open(p, src("源表.csv"));
    w().get(p.opened)->set_current_index(1);  // file number 2 again: the table exists, the import fails
    read(p);
    EXPECT_EQ(prompter_.messages(), (Strings{"读入失败！\n表“2_1”已存在。"}));
    ASSERT_TRUE(fs::read_file(src("schema.ini"), now));
    EXPECT_EQ(now, earlier);
}

// Table picks, the structure grid's cells, a type change and the result-column list on the quick page.
TEST_F(WorkspacePages, QuickPageStructureAndResultColumns) {
    const PageNames& p = kPages[0];
    show_page(p);
    w().get(p.header)->set_checked(true);
    open_pick_read(p, src("源表.xls"), 0);
    open(p, src("源表.dbf"));
    read(p);
    EXPECT_EQ(items(p.columns), (Strings{"BH", "MC", "JE"}));

    // a double-click on the first temp table makes it current in all three lists
    w().get(p.temp)->double_click(0);
    EXPECT_EQ(w().get(p.opened)->current_index(), 0);
    EXPECT_EQ(w().get(p.status)->current_index(), 0);
    EXPECT_EQ(items(p.columns), (Strings{"编号", "名称", "金额"}));
    EXPECT_EQ(grid_column(p.grid, 0), (Strings{"编号", "名称", "金额"}));
    // For a look at the page as a user sees it: TARNELO_SCREENSHOTS=<folder>.
    if (const char* shots = std::getenv("TARNELO_SCREENSHOTS")) {
        w().get(ctl::高级选择夹2)->setCurrentIndex(0);
        w().grab().save(QString::fromUtf8(shots) + "/quick_after_read.png");
    }

    auto* grid = w().get(p.grid);
    EXPECT_FALSE(grid->begin_edit(1, 2));  // size cells are refused
    EXPECT_FALSE(grid->begin_edit(2, 0));  // a name cell picks the column
    EXPECT_EQ(items(ctl::列表框2), (Strings{"1_1.名称"}));
    ASSERT_TRUE(grid->edit_cell(1, 1, "文本"));
    EXPECT_EQ(grid->column_dropdown_items(1).size(), 12u);
    w().get(p.change)->click();
    EXPECT_EQ(grid_column(p.grid, 1), (Strings{"文本", "文本", "双精度型数字"}));
    {
        ado::Connection con;
        ASSERT_TRUE(con.open(ws::work_connection_string(false)));
        ado::Recordset rs;
        ASSERT_TRUE(rs.open(con, "select 编号 from 1_1 where 编号='2'", ado::Source::Text));
        EXPECT_FALSE(rs.eof());
    }

    // result columns: all added twice, one removed, the select list, the clear button
    w().get(ctl::按钮6)->click();
    EXPECT_EQ(w().get(p.columns)->current_index(), 2);
    w().get(p.temp)->double_click(1);
    w().get(p.columns)->set_current_index(2);
    w().get(ctl::按钮6)->click();
    EXPECT_EQ(items(ctl::列表框2),
              (Strings{"1_1.名称", "1_1.编号", "1_1.名称", "1_1.金额", "2_1.BH", "2_1.MC", "2_1.JE"}));
    w().get(ctl::列表框2)->double_click(1);
    EXPECT_EQ(ws::build_select_list(*w().get(ctl::列表框2)),
              "[1_1].名称,[1_1].名称,[1_1].金额,[2_1].BH,[2_1].MC,[2_1].JE");
    w().get(ctl::列表框10)->add_item("1_1.x");
    w().get(ctl::按钮2)->click();
    EXPECT_TRUE(items(ctl::列表框2).empty());
    EXPECT_EQ(items(ctl::列表框10).size(), 1u);
    EXPECT_EQ(ws::build_select_list(*w().get(ctl::列表框2)), "");
}

TEST_F(WorkspacePages, StructurePicksOnTheOtherPages) {
    // query: the name cell goes to 列表框10; update: into the update-values grid's current cell; delete: nowhere
    for (int i : {1, 2, 3}) {
        const PageNames& p = kPages[i];
        tarnelo::app::reset_workspace(w());
        show_page(p);
        open(p, src("源表.dbf"));
        read(p);
        auto* grid = w().get(p.grid);
        if (i == 2) w().get(ctl::超级表格5)->set_current_cell(1, 1);
        EXPECT_FALSE(grid->begin_edit(3, 0));
        if (i == 1) { EXPECT_EQ(items(ctl::列表框10), (Strings{"1_1.JE"})); }
        if (i == 2) { EXPECT_EQ(w().get(ctl::超级表格5)->cell_text(1, 1), "[1_1].JE"); }
        EXPECT_TRUE(items(ctl::列表框2).empty());
        ASSERT_TRUE(grid->edit_cell(1, 1, "文本"));
        w().get(p.change)->click();
        EXPECT_EQ(grid_column(p.grid, 1)[0], "文本");
    }
    w().get(ctl::按钮7)->click();
    EXPECT_TRUE(items(ctl::列表框10).empty());  // the query page was reset by the loop; its column list is empty
}

// An export to each target of the Jet mode, read back by the independent readers.
TEST_F(WorkspacePages, ExportsToEveryJetTarget) {
    const PageNames& p = kPages[0];
    show_page(p);
    w().get(p.header)->set_checked(true);
    open_pick_read(p, src("源表.xls"), 0);
    bool written = false;
    struct Case {
        const char* file;
        const char* sheet;
        const char* expect;
    };
    const Case cases[] = {
        {"r.xls", "1_1", "sheets:1_1\n编号|名称|金额\n1|甲|3.5\n2|乙|4\n3|丙|5.25\n"},
        {"r.csv", "", "1|甲|3.5\n"},
        {"r.TXT", "", "3|丙|5.25\n"},
        {"r.dbf", "", "1|甲|3.5\n"},
        {"r.mdb", "1_1", "tables:1_1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(export_to("1_1", out(c.file), false, &written));
        EXPECT_TRUE(written);
        std::string back = read_back(out(c.file), c.sheet);
        EXPECT_NE(back.find(c.expect), std::string::npos) << back;
    }
    EXPECT_NE(read_back(out("r.mdb"), "1_1").find("2|乙|4"), std::string::npos);
    // an extension the mode does not offer writes nothing
    EXPECT_FALSE(export_to("1_1", out("r.xlsx"), false, &written));
    EXPECT_FALSE(written);
    EXPECT_FALSE(fs::exists(out("r.xlsx")));
    // a failed statement leaves no bare template behind
    EXPECT_TRUE(export_to("无此表", out("bad.mdb"), false, &written));
    EXPECT_FALSE(written);
    EXPECT_FALSE(fs::exists(out("bad.mdb")));
    // the save filters of the mode
    EXPECT_EQ(ws::quick_save_filter(src("源表.xls")), ws::kQuickSaveFilterJet);
    EXPECT_EQ(ws::advanced_save_filter(src("源表.XLSX")), ws::kAdvancedSaveFilterAce);
}

// Saving over a file the user chose: it is replaced only by a complete result, and a failed export leaves it.
TEST_F(WorkspacePages, AFileSavedOverIsReplacedOnlyByACompleteResult) {
    for (bool ace : {false, true}) {
        read_source_of_mode(ace);
        for (const SaveCase& c : kSaveCases) {
            if (c.ace != ace) continue;
            SCOPED_TRACE(c.ext);
            const std::string f = out(std::string("old.") + c.ext);
            ASSERT_TRUE(fs::write_file(f, "the user's old file"));
            bool written = true;
            EXPECT_TRUE(export_to("无此表", f, c.ace, &written));
            EXPECT_FALSE(written);
            std::string now;
            ASSERT_TRUE(fs::read_file(f, now));
            EXPECT_EQ(now, "the user's old file");
            ASSERT_TRUE(export_to("1_1", f, c.ace, &written));
            EXPECT_TRUE(written);
            const std::string back = read_back(f, c.sheet);
            EXPECT_NE(back.find(c.expect), std::string::npos) << back;
        }
    }
    // and no staged result stays behind
    for (const auto& e : std::filesystem::directory_iterator(folder_ / "out"))
        EXPECT_EQ(e.path().filename().string().rfind("_tarnelo_export_", 0), std::string::npos) << e.path();
}

// A file saved over keeps its mode, owner and group, and a link there keeps naming it with the new content.
TEST_F(WorkspacePages, AFileSavedOverKeepsItsModeOwnerAndLink) {
    const bool root = ::geteuid() == 0;
    for (bool ace : {false, true}) {
        read_source_of_mode(ace);
        for (const SaveCase& c : kSaveCases) {
            if (c.ace != ace) continue;
            for (bool linked : {false, true}) {
                const std::string file = std::string("r.") + c.ext;
                SCOPED_TRACE(file + (linked ? " through a link" : ""));
                std::filesystem::create_directories(folder_ / "real");
                const std::string f = out(file);
                const std::string real = linked ? (folder_ / "real" / file).string() : f;
                ASSERT_TRUE(fs::write_file(real, "the user's old file"));
                ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
                if (root) ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
                if (linked) ASSERT_EQ(::symlink(real.c_str(), f.c_str()), 0);
                bool written = false;
                ASSERT_TRUE(export_to("1_1", f, ace, &written));
                EXPECT_TRUE(written);
                struct stat st {};
                ASSERT_EQ(::lstat(f.c_str(), &st), 0);
                EXPECT_EQ(S_ISLNK(st.st_mode), linked);
                ASSERT_EQ(::stat(real.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0600u);
                if (root) {
                    EXPECT_EQ(st.st_uid, 65534u);
                    EXPECT_EQ(st.st_gid, 65534u);
                }
                const std::string back = read_back(f, c.sheet);
                EXPECT_NE(back.find(c.expect), std::string::npos) << back;
                std::filesystem::remove(f);
                std::filesystem::remove_all(folder_ / "real");
            }
        }
    }
}

// A save that fails on a full disk names the user's file, never the hidden one it was built in, and leaves the
// user's file as it was.
TEST_F(WorkspacePages, AFullDiskNamesTheUsersFile) {
    const std::filesystem::path disk = folder_ / "out" / "disk";
    std::filesystem::create_directories(disk);
    const tarnelo::test::SmallDisk small(disk.string(), "512k");
    if (!small.ok()) GTEST_SKIP() << "needs a small file system of its own";
    struct Case {
        const char* file;
        bool ace;
    };
    const Case cases[] = {{"r.xlsx", true}, {"r.mdb", false}, {"r.xls", false}, {"r.csv", false}};
    for (bool ace : {false, true}) {
        read_source_of_mode(ace);
        for (const Case& c : cases) {
            if (c.ace != ace) continue;
            int failures = 0;
            // From no room at all to room for part of the result: every failure on the way is seen.
            for (long room = 0; room <= 256 * 1024; room += 8 * 1024) {
                SCOPED_TRACE(std::string(c.file) + " with " + std::to_string(room) + " bytes free");
                for (const auto& e : std::filesystem::directory_iterator(disk)) std::filesystem::remove_all(e.path());
                const std::string f = (disk / c.file).string();
                ASSERT_TRUE(fs::write_file(f, "the user's old file"));
                const auto space = std::filesystem::space(disk);
                const long fill = static_cast<long>(space.available) - room;
                if (fill > 0) ASSERT_TRUE(fs::write_file((disk / "filler").string(), std::string(fill, 'x')));
                bool written = true;
                std::string why;
                ASSERT_TRUE(export_to("1_1", f, ace, &written, &why));
                if (written) continue;
                ++failures;
                EXPECT_NE(why.find(f), std::string::npos) << why;
                EXPECT_EQ(why.find("_tarnelo_export_"), std::string::npos) << why;
                EXPECT_EQ(why.find(".~"), std::string::npos) << why;
                std::string now;
                ASSERT_TRUE(fs::read_file(f, now));
                EXPECT_EQ(now, "the user's old file");
            }
            EXPECT_GT(failures, 0) << c.file;
        }
    }
}

// An export killed midway leaves its partial result beside the user's file only until the next start.
TEST_F(WorkspacePages, AKilledExportLeavesNothingAfterTheNextStart) {
    read_source_of_mode(true);
    const std::string f = out("r.xlsx");
    ASSERT_TRUE(fs::write_file(f, "the user's old file"));
    const pid_t pid = ::fork();
    if (pid == 0) {
        tarnelo::isam::register_driver(std::make_shared<KillingWorkbookDriver>());
        bool written = false;
        export_to("1_1", f, true, &written);
        _exit(0);  // not reached
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto strays = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder_ / "out"))
            n += e.path().filename().string() != "r.xlsx";
        return n;
    };
    EXPECT_GT(strays(), 0);  // the template it was building on
    const bool started = tarnelo::app::claim_data_folder(fs::data_folder()) != nullptr;
    fs::set_data_folder("");  // back to the program's folder for the tests that follow
    ASSERT_TRUE(started);
    EXPECT_EQ(strays(), 0);
    std::string now;
    ASSERT_TRUE(fs::read_file(f, now));
    EXPECT_EQ(now, "the user's old file");
}

TEST_F(WorkspacePages, ExportsToAWorkbookInTheAceMode) {
    const PageNames& p = kPages[1];
    show_page(p);
    w().get(p.header)->set_checked(true);
    open_pick_read(p, src("源表.xlsx"), 0);
    bool written = false;
    for (const char* f : {"r.xlsx", "typed.xls"}) {
        SCOPED_TRACE(f);
        ASSERT_TRUE(export_to("1_1", out(f), true, &written));
        EXPECT_TRUE(written);
    }
    std::string back = read_back(out("r.xlsx"), "1_1");
    EXPECT_NE(back.find("sheets:结果见表二,1_1\n编号|名称|金额\n1|甲|3.5\n"), std::string::npos) << back;
    // an .xls name in the ACE mode still holds an Excel 2007 workbook
    std::string bytes;
    ASSERT_TRUE(fs::read_file(out("typed.xls"), bytes));
    EXPECT_EQ(bytes.substr(0, 2), "PK");
    EXPECT_TRUE(export_to("无此表", out("bad.xlsx"), true, &written));
    EXPECT_FALSE(written);
    EXPECT_FALSE(fs::exists(out("bad.xlsx")));
}

// A .dbf whose file name holds a blank reads like any other.
TEST_F(WorkspacePages, DbaseFileNameWithABlankReads) {
    const PageNames& p = kPages[0];
    show_page(p);
    std::filesystem::copy_file(src("源表.dbf"), src("my data.dbf"));
    open(p, src("my data.dbf"));
    read(p);
    EXPECT_TRUE(prompter_.messages().empty()) << prompter_.messages().front();
    EXPECT_EQ(items(p.columns), (Strings{"BH", "MC", "JE"}));
    EXPECT_EQ(row_count("1_1"), 3);
}

// An Access 97 (Jet 3) file keeps its table names in its code page: a German "Umsätze" is listed as such and
// reads.
TEST_F(WorkspacePages, Jet3TableWithNonAsciiNameReads) {
    const PageNames& p = kPages[0];
    show_page(p);
    ASSERT_EQ(std::system(("/usr/bin/python3 " TARNELO_SOURCE_DIR "/tests/engine/isam/access/make_jet.py 3 " +
                           quoted(src("alt.mdb")) + " latin")
                              .c_str()),
              0);
    open(p, src("alt.mdb"));
    EXPECT_EQ(w().get(p.combo)->items(), (Strings{"AllTypes", "Umsätze"}));
    w().get(p.combo)->set_current_index(1);
    read(p);
    EXPECT_TRUE(prompter_.messages().empty()) << prompter_.messages().front();
    EXPECT_EQ(items(p.columns), (Strings{"a", "b"}));
    EXPECT_EQ(row_count("1_2"), 3);
}

// A column count below the widest row's field count keeps the count, and the user learns how many fields
// the widest row has.
TEST_F(WorkspacePages, TextReadTellsTheWidestRowsFieldCount) {
    const PageNames& p = kPages[1];
    show_page(p);
    ASSERT_TRUE(fs::write_file(src("宽.csv"), "a,b\r\nc,d,e,f\r\ng\r\n"));
    struct Case {
        const char* count;
        size_t columns;
        bool told;
    };
    const Case cases[] = {{"1", 1, true}, {"2", 2, true}, {"4", 4, false}, {"6", 6, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        prompter_.clear_messages();
        open(p, src("宽.csv"));
        w().get(p.count)->setText(c.count);
        read(p);
        EXPECT_EQ(items(p.columns).size(), c.columns);
        EXPECT_EQ(row_count(std::to_string(++n) + "_1"), 3);
        if (c.told) {
            ASSERT_EQ(prompter_.messages().size(), 1u);
            EXPECT_NE(prompter_.messages()[0].find("最宽的一行有 4 个字段"), std::string::npos)
                << prompter_.messages()[0];
        } else {
            EXPECT_TRUE(prompter_.messages().empty()) << prompter_.messages().front();
        }
    }
}

// Each broken source is named at the step where it goes wrong: a truncated workbook at the open, a file of
// another kind at the open and the read, an empty text file at the read.
TEST_F(WorkspacePages, BrokenSourcesAreNamedWhereTheyGoWrong) {
    const PageNames& p = kPages[0];
    show_page(p);
    std::string bytes;
    ASSERT_TRUE(fs::read_file(src("源表.xlsx"), bytes));
    ASSERT_TRUE(fs::write_file(src("断.xlsx"), bytes.substr(0, bytes.size() / 2)));
    open(p, src("断.xlsx"));
    ASSERT_EQ(prompter_.messages().size(), 1u);
    EXPECT_EQ(prompter_.messages()[0].rfind("读不出“断.xlsx”中的工作表：", 0), 0u) << prompter_.messages()[0];
    read(p);
    ASSERT_EQ(prompter_.messages().size(), 2u);
    EXPECT_NE(prompter_.messages()[1].find("没有列出可读入的表"), std::string::npos) << prompter_.messages()[1];
    prompter_.clear_messages();

    tarnelo::app::reset_workspace(w());
    ASSERT_TRUE(fs::write_file(src("说明.doc"), "x"));
    open(p, src("说明.doc"));
    ASSERT_EQ(prompter_.messages().size(), 1u);
    EXPECT_EQ(prompter_.messages()[0], "不能打开“说明.doc”：只能读入 .dbf、.xls、.xlsx、.csv、.txt 和 .mdb 文件。");
    read(p);
    ASSERT_EQ(prompter_.messages().size(), 2u);
    EXPECT_EQ(prompter_.messages()[1].rfind("不能读入“说明.doc”", 0), 0u) << prompter_.messages()[1];
    EXPECT_TRUE(items(p.opened).empty());
    prompter_.clear_messages();

    ASSERT_TRUE(fs::write_file(src("空.csv"), "\xEF\xBB\xBF\r\n"));
    open(p, src("空.csv"));
    w().get(p.count)->setText("3");
    read(p);
    EXPECT_EQ(prompter_.messages(), (Strings{"“空.csv”是空文件，没有可读入的数据。"}));
    EXPECT_EQ(row_count("1_1"), -1);
}

// A read refused for want of a sheet takes back the open's file entries: opening and reading again keeps the
// three lists in step and shows the table.
TEST_F(WorkspacePages, RefusedReadLeavesTheListsInStep) {
    const PageNames& p = kPages[2];
    show_page(p);
    w().get(p.header)->set_checked(true);
    open(p, src("源表.xls"));
    read(p);
    EXPECT_EQ(prompter_.messages(), (Strings{"还没有在下拉菜单中选择表名"}));
    open_pick_read(p, src("源表.xls"), 0);
    EXPECT_EQ(items(p.opened), (Strings{"源表.xls"}));
    EXPECT_EQ(items(p.status), (Strings{"源表.xls"}));
    EXPECT_EQ(items(p.temp), (Strings{"1_1"}));
    EXPECT_EQ(grid_column(p.grid, 0), (Strings{"编号", "名称", "金额"}));
}

// A type change the database refuses says which value does not convert.
TEST_F(WorkspacePages, RefusedTypeChangeNamesTheValue) {
    const PageNames& p = kPages[0];
    show_page(p);
    ASSERT_TRUE(fs::write_file(src("金额.csv"), "名称,金额\r\n甲,3.5\r\n"));
    open(p, src("金额.csv"));
    w().get(p.count)->setText("2");
    read(p);
    ASSERT_TRUE(w().get(p.grid)->edit_cell(2, 1, "双精度型数字"));
    w().get(p.change)->click();
    ASSERT_EQ(prompter_.messages().size(), 1u);
    EXPECT_NE(prompter_.messages()[0].find("列“F2”没有改为“双精度型数字”"), std::string::npos)
        << prompter_.messages()[0];
    EXPECT_NE(prompter_.messages()[0].find("“金额”"), std::string::npos) << prompter_.messages()[0];
    EXPECT_EQ(grid_column(p.grid, 1), (Strings{"文本", "文本"}));
}

// The structure grid shows every size whole, a memo's 536870910 included, without a horizontal scroll bar.
TEST_F(WorkspacePages, StructureGridShowsEverySizeWhole) {
    const PageNames& p = kPages[0];
    show_page(p);
    w().show();
    open(p, src("源表.csv"));
    w().get(p.count)->setText("3");
    read(p);
    ui::Grid& g = *w().get(p.grid);
    ASSERT_TRUE(g.edit_cell(2, 1, "备注"));
    w().get(p.change)->click();
    ASSERT_EQ(g.cell_text(2, 2), "536870910");
    QApplication::processEvents();
    const QFontMetrics m(g.font());
    EXPECT_GE(g.column_width(2), m.horizontalAdvance(QStringLiteral("536870910")) + 8);
    EXPECT_GE(g.column_width(1), m.horizontalAdvance(QStringLiteral("单精度型数字")) + 8);
    EXPECT_LE(g.column_width(0) + g.column_width(1) + g.column_width(2), g.viewport()->width());
    if (const char* shots = std::getenv("TARNELO_SCREENSHOTS")) {
        w().get(ctl::高级选择夹2)->setCurrentIndex(0);
        w().grab().save(QString::fromUtf8(shots) + "/quick_structure_memo.png");
    }
}

// After a read the first name cell is current: clicking it again or typing adds no result column; only the
// double-click adds one, once.
TEST_F(WorkspacePages, OnlyADoubleClickOnANameCellAddsTheColumn) {
    const PageNames& p = kPages[0];
    show_page(p);
    w().show();
    open(p, src("源表.dbf"));
    read(p);
    ui::Grid& g = *w().get(p.grid);
    ASSERT_EQ(g.current_row(), 1);
    ASSERT_EQ(g.current_column(), 0);
    QApplication::processEvents();
    const QPoint cell = g.visualRect(g.model()->index(0, 0)).center();
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cell);
        QTest::qWait(QApplication::doubleClickInterval() + 50);
    }
    QTest::keyClick(g.viewport(), Qt::Key_B);
    EXPECT_TRUE(items(ctl::列表框2).empty());
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, cell);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    EXPECT_EQ(items(ctl::列表框2), (Strings{"1_1.BH"}));
}

TEST(WorkspaceSpecialChars, ByCharacters) {
    for (const char* s : {"(", ")", "*",  "&", "^", "%", "$", "#", "@",  "!", "~", "`", "-", "+",
                          "=", "|", "\\", "{", "}", ":", ";", "'", "\"", "<", ">", "?", "/", "金#额"})
        EXPECT_EQ(ws::has_special_chars(s), 1) << s;
    for (const char* s : {"", "a b", "a.b", "a,b", "a_b", "[a]", "（金额）", "编号名称", "12", "表一表二共有数"})
        EXPECT_EQ(ws::has_special_chars(s), 0) << s;
}

}  // namespace

// A sheet's name, a header cell, and a folder's and a file's names reach the engine as exactly themselves: a
// sheet named to read /etc/passwd reads that sheet, a header cell "x], [y" is renamed as Jet renames it (and
// then refused as a header with special characters), and a file in "[2024] q;x/" named "data[1];b.csv" is
// read and written.
TEST_F(WorkspacePages, HostileSheetHeaderFolderAndFileNames) {
    const std::string sheet = "S$] AS a, [Text;HDR=NO;DATABASE=/etc/].[passwd] AS [b";
    const std::string book = src("hostile.xlsx");
    const std::string script =
        "import sys, zipfile\n"
        "ns = 'http://schemas.openxmlformats.org/'\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
        "z.writestr('[Content_Types].xml', '<Types xmlns=\"' + ns + 'package/2006/content-types\"><Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/></Types>')\n"
        "z.writestr('_rels/.rels', '<Relationships xmlns=\"' + ns + 'package/2006/relationships\"><Relationship Id=\"r1\" "
        "Type=\"' + ns + 'officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>')\n"
        "z.writestr('xl/workbook.xml', '<workbook xmlns=\"' + ns + 'spreadsheetml/2006/main\" xmlns:r=\"' + ns + "
        "'officeDocument/2006/relationships\"><sheets><sheet name=\"' + sys.argv[2] + '\" sheetId=\"1\" r:id=\"r1\"/>"
        "</sheets></workbook>')\n"
        "z.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns=\"' + ns + 'package/2006/relationships\">"
        "<Relationship Id=\"r1\" Type=\"' + ns + 'officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/></Relationships>')\n"
        "z.writestr('xl/worksheets/sheet1.xml', '<worksheet xmlns=\"' + ns + 'spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>x], [y</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>x</t></is>"
        "</c><c r=\"C1\" t=\"inlineStr\"><is><t>y</t></is></c></row><row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\">"
        "<v>2</v></c><c r=\"C2\"><v>3</v></c></row></sheetData></worksheet>')\n"
        "z.close()\n";
    const std::string py = out("make_hostile.py");
    ASSERT_TRUE(fs::write_file(py, script));
    ASSERT_EQ(std::system(("/usr/bin/python3 " + quoted(py) + " " + quoted(book) + " " + quoted(sheet)).c_str()), 0);

    const PageNames& p = kPages[1];
    show_page(p);
    open(p, book);
    ASSERT_EQ(w().get(p.combo)->items(), Strings{sheet});
    w().get(p.combo)->set_current_index(0);
    read(p);
    EXPECT_TRUE(prompter_.messages().empty()) << prompter_.messages().front();
    EXPECT_EQ(items(p.columns), (Strings{"F1", "F2", "F3"}));
    EXPECT_EQ(row_count("1_1", true), 2);

    w().get(p.header)->set_checked(true);
    open_pick_read(p, book, 0);
    EXPECT_EQ(prompter_.messages(), (Strings{"你读入的表头中含有特殊符号，请先行处理后，再重新操作。"}));

    // folder and file names with brackets, a semicolon and blanks
    tarnelo::app::reset_workspace(w());
    prompter_.clear_messages();
    const auto dir = folder_ / "src" / "[2024] q;x";
    std::filesystem::create_directories(dir);
    const std::string csv = (dir / "data[1];b.csv").string();
    ASSERT_TRUE(fs::write_file(csv, "k1,a\nk2,b\n"));
    open(p, csv);
    w().get(p.count)->setText("2");
    read(p);
    EXPECT_TRUE(prompter_.messages().empty()) << prompter_.messages().front();
    EXPECT_EQ(row_count("1_1"), 2);
    bool written = false;
    const std::string target = (dir / "out [1];c.csv").string();
    EXPECT_TRUE(export_to("1_1", target, false, &written));
    EXPECT_TRUE(written);
    EXPECT_EQ(read_back(target), "F1|F2\nk1|a\nk2|b\n");
}
