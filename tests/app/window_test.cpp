/*
 * Drives the main window in process on the shared test QApplication. It checks that every declared
 * control exists once with its declared type, and checks the captions, sizes and geometry. It
 * checks that the workspace reset deletes the working-database files in the program folder,
 * empties the lists, drop-downs and grids, and leaves other input alone. ShellWindow gives each
 * test its own temporary folder and registers it as the program folder before building the window;
 * TearDown undoes this in reverse order. fill_pages and pages_empty walk the same eighteen list
 * boxes, so a list added to one must be added to the other. Further tests cover the page buttons,
 * tray and minimise, dragging by the title strip, the progress window, the readme links, and the
 * program name and Qt's own texts.
 */
#include "app/application.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "platform/fs/fs.h"
#include "platform/ui/progress_window.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/test_application.h"
#include "tests/app/url_catcher.h"

#include <QDesktopServices>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <type_traits>

using tarnelo::app::MainWindow;
namespace fs = tarnelo::fs;
namespace ui = tarnelo::ui;
namespace ctl = tarnelo::app::ctl;

namespace {

// ShellWindow::SetUp calls this before any widget is built, and the free ShellApplication test
// hands it to prepare_application.
QApplication& app() { return tarnelo::test::test_application(); }

class ShellWindow : public testing::Test {
protected:
    void SetUp() override {
        app();
        // The folder name joins the process id and the test name, so each test, and each
        // concurrent run, gets a folder of its own. remove_all then clears anything an earlier
        // crashed run left there.
        folder_ =
            std::filesystem::temp_directory_path() / ("tarnelo_shell_" + std::to_string(::getpid()) + "_" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        // Set before the window is constructed, so the working-database files the window deletes
        // and the README.md it opens are looked for in folder_.
        fs::set_program_folder_override(folder_.string());
        window_ = std::make_unique<MainWindow>();
    }
    void TearDown() override {
        // Reverse of SetUp: the window is destroyed while the override still points at folder_,
        // and only then is the override cleared and the folder removed.
        window_.reset();
        fs::set_program_folder_override("");
        std::filesystem::remove_all(folder_);
    }
    std::string in_folder(const std::string& name) const { return (folder_ / name).string(); }
    // Writes "x" into folder_. A failing ASSERT inside this void helper only returns from the
    // helper; the calling test goes on.
    void touch(const std::string& name) const { ASSERT_TRUE(fs::write_file(in_folder(name), "x")); }

    // Puts something into every list, drop-down and grid that the reset empties.
    void fill_pages() {
        MainWindow& w = *window_;
        // These are the same eighteen list boxes that pages_empty checks, each given one entry.
        for (const auto& l :
             {ctl::列表框1, ctl::列表框2, ctl::列表框3, ctl::列表框4, ctl::隐藏列表框3, ctl::列表框8, ctl::列表框10,
              ctl::列表框9, ctl::列表框11, ctl::隐藏列表框, ctl::列表框12, ctl::列表框14, ctl::列表框15,
              ctl::隐藏列表框1, ctl::列表框13, ctl::列表框17, ctl::列表框18, ctl::隐藏列表框2})
            w.get(l)->add_item("entry");
        for (const auto& c : {ctl::cx选择表名8, ctl::cx选择表名2, ctl::cx选择表名4, ctl::cx选择表名6})
            w.get(c)->add_item("Sheet1");
        // These four grids get four rows with text in row 2, and reset must bring them back to one
        // heading row. The six grids in the next loop get three rows, and reset must bring them
        // back to two, with row 1 emptied.
        for (const auto& g : {ctl::超级表格9, ctl::超级表格1, ctl::超级表格3, ctl::超级表格6}) {
            w.get(g)->set_row_count(4);
            w.get(g)->set_cell_text(2, 0, "F1");
        }
        for (const auto& g :
             {ctl::超级表格10, ctl::超级表格2, ctl::超级表格4, ctl::超级表格7, ctl::超级表格5, ctl::超级表格8}) {
            w.get(g)->set_row_count(3);
            w.get(g)->set_cell_text(1, 0, "1_1.F1");
        }
        for (const auto& b : {ctl::选择框1, ctl::选择框3, ctl::选择框5, ctl::选择框7}) w.get(b)->set_checked(true);
        // The filters are narrowed and the enabled states of 按钮5 and 按钮4 are swapped, so the reset
        // test can see each one restored.
        w.get(ctl::通用对话框7)->set_filter("Excel2007(*.xlsx)|*.xlsx");
        w.get(ctl::通用对话框8)->set_filter("x|*.x");
        w.get(ctl::按钮5)->setEnabled(false);
        w.get(ctl::按钮4)->setEnabled(true);
    }

    // Looks only at the list boxes and returns false at the first one holding an item. Drop-downs,
    // grids and check boxes are checked separately in the reset test.
    bool pages_empty() const {
        MainWindow& w = *window_;
        for (const auto& l :
             {ctl::列表框1, ctl::列表框2, ctl::列表框3, ctl::列表框4, ctl::隐藏列表框3, ctl::列表框8, ctl::列表框10,
              ctl::列表框9, ctl::列表框11, ctl::隐藏列表框, ctl::列表框12, ctl::列表框14, ctl::列表框15,
              ctl::隐藏列表框1, ctl::列表框13, ctl::列表框17, ctl::列表框18, ctl::隐藏列表框2})
            if (w.get(l)->item_count() != 0) return false;
        return true;
    }

    std::filesystem::path folder_;
    std::unique_ptr<MainWindow> window_;
};

// Caption and pattern pairs separated by "|", six formats in all. Reset puts this back on both
// 通用对话框7 and 通用对话框8.
const char* const kSixFormatFilter =
    "dBASE III (*.dbf)|*.dbf|Excel2003及以下(*.xls)|*.xls|Excel2007(*.xlsx)|*.xlsx|CSV文档(逗号分隔符)(*.csv)|*.csv|"
    "文本文档(自定义分隔符)(*.txt)|*.txt|access文件(*.mdb)|*.mdb";

}  // namespace

// The names and kinds, written out: a declaration renamed by mistake shows here.
TEST_F(ShellWindow, EveryNamedControlIsThereWithItsKind) {
    // Each name is looked up with findChild of its expected type, so a control that exists under
    // the wrong type fails just like a missing one. The name is streamed into each failure
    // message.
    MainWindow& w = *window_;
    const char* grids[] = {"超级表格1", "超级表格2", "超级表格3", "超级表格4", "超级表格5",
                           "超级表格6", "超级表格7", "超级表格8", "超级表格9", "超级表格10"};
    for (const char* n : grids) EXPECT_TRUE(w.findChild<ui::Grid*>(QString::fromUtf8(n))) << n;
    const char* lists[] = {"列表框1",  "列表框2",  "列表框3",    "列表框4",     "列表框8",     "列表框9",
                           "列表框10", "列表框11", "列表框12",   "列表框13",    "列表框14",    "列表框15",
                           "列表框17", "列表框18", "隐藏列表框", "隐藏列表框1", "隐藏列表框2", "隐藏列表框3"};
    for (const char* n : lists) EXPECT_TRUE(w.findChild<ui::ListBox*>(QString::fromUtf8(n))) << n;
    const char* buttons[] = {"按钮1",
                             "按钮2",
                             "按钮3",
                             "按钮4",
                             "按钮5",
                             "按钮6",
                             "按钮7",
                             "按钮13",
                             "按钮14",
                             "按钮15",
                             "按钮16",
                             "按钮17",
                             "按钮18",
                             "按钮19",
                             "按钮20",
                             "按钮21",
                             "按钮22",
                             "按钮23",
                             "按钮24",
                             "清空全部1",
                             "清空全部3",
                             "清空全部4",
                             "清空全部5",
                             "取交集",
                             "取表一不含表二",
                             "取表二不含表一",
                             "取表一和表二的相似数按钮",
                             "去完全重复",
                             "快捷删除指定列重复按钮",
                             "选出某列重复指定条件次数的数据按钮",
                             "某列符合指定长度条件的数据按钮",
                             "快捷合并相同行值相加",
                             "快捷合并相同行统计笔数",
                             "增加一列条件按钮",
                             "增加一列条件按钮1",
                             "增加一列条件按钮2",
                             "增加一列条件按钮3",
                             "减少一列条件按钮2",
                             "减少一列条件按钮3",
                             "减少一列条件按钮4",
                             "简易去重复",
                             "简易取交集",
                             "简易取B中不含A数",
                             "简易取A中不含B数",
                             "简易合并AB",
                             "简易去引号",
                             "简易去首尾空及空行",
                             "复制表A",
                             "复制表B",
                             "复制结果表",
                             "t_剔除表A重复行",
                             "t_剔除表B重复行",
                             "t_剔除结果表重复行",
                             "t_清空AB表",
                             "t_去半角引号",
                             "t_取交集",
                             "t_取B减交集",
                             "t_取A减交集",
                             "t_取并集",
                             "t_去首尾空格及空行"};
    for (const char* n : buttons) EXPECT_TRUE(w.findChild<QPushButton*>(QString::fromUtf8(n))) << n;
    for (const char* n : {"最小化按钮", "图形按钮1", "图形按钮2", "图形按钮3", "图形按钮4", "图形按钮5", "图形按钮6"})
        EXPECT_TRUE(w.findChild<ui::PictureButton*>(QString::fromUtf8(n))) << n;
    for (const char* n : {"cx选择表名2", "cx选择表名4", "cx选择表名6", "cx选择表名8"})
        EXPECT_TRUE(w.findChild<ui::ComboBox*>(QString::fromUtf8(n))) << n;
    for (const char* n : {"cx选择表名1", "cx选择表名3", "cx选择表名5", "cx选择表名7", "cx列数1", "cx列数3", "cx列数5",
                          "cx列数7", "cx自定义分隔符1", "cx自定义分隔符3", "cx自定义分隔符5", "cx自定义分隔符7"})
        EXPECT_TRUE(w.findChild<QLabel*>(QString::fromUtf8(n))) << n;
    for (const char* n : {"cx列数2", "cx列数4", "cx列数6", "cx列数8", "cx自定义分隔符2", "cx自定义分隔符4",
                          "cx自定义分隔符6", "cx自定义分隔符8"}) {
        QLineEdit* box = w.findChild<QLineEdit*>(QString::fromUtf8(n));
        ASSERT_TRUE(box) << n;
        EXPECT_FALSE(box->isVisibleTo(&w)) << n;  // source options start hidden
    }
    // 列数8 starts at "1" and 自定义分隔符8 starts empty. The reset test sets 列数8 to "3" and expects that
    // value kept.
    EXPECT_EQ(w.get(ctl::cx列数8)->text(), "1");
    EXPECT_EQ(w.get(ctl::cx自定义分隔符8)->text(), "");
    for (const char* n : {"选择框1", "选择框3", "选择框4", "选择框5", "选择框6", "选择框7", "选择框8"})
        EXPECT_TRUE(w.findChild<ui::CheckBox*>(QString::fromUtf8(n))) << n;
    EXPECT_EQ(w.get(ctl::选择框4)->text(), "跳过此步，我不需要设置条件");
    for (const char* n : {"提示编辑框", "提示编辑框1", "提示编辑框2", "t_编辑框1", "t_编辑框2", "t_编辑框3", "编辑框1"})
        EXPECT_TRUE(w.findChild<ui::TextBox*>(QString::fromUtf8(n))) << n;
    for (const char* n : {"通用对话框7", "通用对话框8", "简易通用对话框"})
        EXPECT_TRUE(w.findChild<ui::CommonDialog*>(QString::fromUtf8(n))) << n;
    for (const char* n : {"分组框1", "分组框2", "分组框3", "分组框4", "分组框5", "分组框6", "分组框7", "分组框8",
                          "分组框9", "分组框10"})
        EXPECT_TRUE(w.findChild<QGroupBox*>(QString::fromUtf8(n))) << n;
    for (const char* n :
         {"选择夹1", "高级选择夹1", "高级选择夹2", "高级选择夹3", "高级选择夹4", "高级选择夹5", "高级选择夹6"})
        EXPECT_TRUE(w.findChild<QTabWidget*>(QString::fromUtf8(n))) << n;
    for (const char* n :
         {"标签4",   "标签5",     "标签6",       "标签7",       "标签8",    "标签9",   "标签10",  "标签11",
          "标签12",  "标签13",    "标签17",      "标签18",      "标签19",   "标签20",  "标签22",  "标签26",
          "标签30",  "标签31",    "标签32",      "标签43",      "标签46",   "标签51",  "标签54",  "标签59",
          "图片框1", "透明标签1", "超级链接框1", "超级链接框2", "t_总说明", "t_表A",   "t_表B",   "t_结果表",
          "t_标签1", "t_标签2",   "t_标签3",     "t_标签4",     "t_标签5",  "t_标签6", "t_标签7", "t_标签8"})
        EXPECT_TRUE(w.findChild<QLabel*>(QString::fromUtf8(n))) << n;
}

TEST_F(ShellWindow, ControlNamesAreUnique) {
    std::map<QString, int> seen;
    // Only names holding a character above 0x7f are counted, which covers the window's own
    // controls. ASCII-named objects that Qt creates itself may repeat and are skipped.
    for (QObject* o : window_->findChildren<QObject*>()) {
        const QString name = o->objectName();
        if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() > 0x7f; }))
            ++seen[name];  // ours all hold Chinese; Qt's own parts are ASCII
    }
    for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name.toStdString();
    // This lower bound keeps the uniqueness check from passing when the filter matches almost
    // nothing.
    EXPECT_GT(seen.size(), 180u);
}

// Every declaration is built with its type, and every named control of the window is declared.
TEST_F(ShellWindow, TheDeclarationsAreTheWindowsControls) {
    std::set<QString> declared;
    // Widget is the member type of each declaration that names its widget class. The name is
    // converted with its explicit length, so it needs no terminator. Each name must be found with
    // that class and may be inserted into declared only once across all thirteen lists.
    auto built = [&](const auto& controls) {
        for (const auto& c : controls) {
            using W = typename std::decay_t<decltype(c)>::Widget;
            const QString name = QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size()));
            EXPECT_TRUE(window_->findChild<W*>(name)) << c.name;
            EXPECT_TRUE(declared.insert(name).second) << "declared twice: " << c.name;
        }
    };
    built(ctl::all<QLabel>);
    built(ctl::all<QPushButton>);
    built(ctl::all<QGroupBox>);
    built(ctl::all<QLineEdit>);
    built(ctl::all<QTabWidget>);
    built(ctl::all<ui::PictureButton>);
    built(ctl::all<ui::ListBox>);
    built(ctl::all<ui::ComboBox>);
    built(ctl::all<ui::CheckBox>);
    built(ctl::all<ui::TextBox>);
    built(ctl::all<ui::Grid>);
    built(ctl::all<ui::CommonDialog>);
    built(ctl::all<ui::TrayIcon>);
    // This is the reverse direction: every non-ASCII-named object in the window must have been
    // declared. Together with built, it makes the declarations and the window's controls match one
    // to one.
    for (QObject* o : window_->findChildren<QObject*>()) {
        const QString name = o->objectName();
        if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() > 0x7f; })) {
            EXPECT_TRUE(declared.count(name)) << "not declared: " << name.toStdString();
        }
    }
}

TEST_F(ShellWindow, CaptionsAndLayout) {
    MainWindow& w = *window_;
    // These are exact pixel and caption values, so any layout change has to update them here.
    EXPECT_EQ(w.size(), QSize(784, 597));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.get(ctl::选择夹1)->count(), 6);
    EXPECT_EQ(w.get(ctl::选择夹1)->currentIndex(), 0);
    EXPECT_EQ(w.get(ctl::选择夹1)->size(), QSize(755, 455));
    EXPECT_EQ(w.get(ctl::高级选择夹1)->tabText(0), "简易操作");
    EXPECT_EQ(w.get(ctl::高级选择夹1)->tabText(1), "快捷操作");
    EXPECT_EQ(w.get(ctl::高级选择夹2)->tabText(2), "两表操作");
    EXPECT_EQ(w.get(ctl::高级选择夹3)->tabText(1), "复制粘贴式操作");
    for (const auto& t : {ctl::高级选择夹4, ctl::高级选择夹5, ctl::高级选择夹6}) {
        EXPECT_EQ(w.get(t)->tabText(0), "第一步");
        EXPECT_EQ(w.get(t)->tabText(2), "第三步");
    }
    EXPECT_EQ(w.get(ctl::按钮5)->text(), "1.打开文件");
    EXPECT_EQ(w.get(ctl::按钮14)->text(), "读入数据");
    EXPECT_EQ(w.get(ctl::取表一和表二的相似数按钮)->geometry(), QRect(546, 256, 146, 32));
    EXPECT_EQ(w.get(ctl::超级表格10)->geometry(), QRect(381, 128, 348, 43));
    // The trailing spaces are part of the expected heading text.
    EXPECT_EQ(w.get(ctl::超级表格10)->cell_text(0, 0), "表一对比列          ");
    EXPECT_EQ(w.get(ctl::超级表格2)->cell_text(0, 4), "输入自定义内容");
    EXPECT_EQ(w.get(ctl::超级表格5)->cell_text(0, 2), "等于");
    EXPECT_EQ(w.get(ctl::超级表格9)->cell_text(0, 2), "字节长度");
    EXPECT_EQ(w.get(ctl::分组框4)->title(), "当前数据状态（供参考，可双击查看）");
    // right(7) compares only the last seven characters of the caption.
    EXPECT_EQ(w.get(ctl::标签59)->text().right(7), "为\"\" 来解决");
    EXPECT_EQ(w.get(ctl::简易通用对话框)->filter(), "文本文档(*.txt)|*.txt");
    for (const auto& nav : {ctl::图形按钮2, ctl::图形按钮3, ctl::图形按钮4, ctl::图形按钮5, ctl::图形按钮6})
        EXPECT_EQ(w.get(nav)->size(), QSize(80, 80));
}

// All ten working-database names must go, while 结果表.xlsx and schema.ini in the same folder must
// survive. Reset therefore deletes those particular suffixes, not every file sharing the base
// name.
TEST_F(ShellWindow, ResetDeletesWorkingDatabaseFilesAndEmptiesThePages) {
    for (const char* f :
         {"结果表.mdb", "结果表.ldb", "结果表.accdb", "结果表.laccdb", "结果表.mdb-journal", "结果表.mdb-wal",
          "结果表.mdb-shm", "结果表.accdb-wal", "结果表.accdb-shm", "结果表.accdb-journal"})
        touch(f);
    touch("结果表.xlsx");
    touch("schema.ini");
    MainWindow& w = *window_;
    fill_pages();
    // what the reset must leave alone
    w.get(ctl::选择框4)->set_checked(true);
    w.get(ctl::提示编辑框)->set_text("help");
    w.get(ctl::t_编辑框1)->set_text("a\r\nb");
    w.get(ctl::按钮14)->setEnabled(true);
    w.get(ctl::cx列数8)->setText("3");
    w.get(ctl::通用对话框7)->set_file_name("/data/a.xlsx");

    // The overload taking a window works on the one given.
    // ResetWithoutArgumentsWorksOnTheMainWindow covers the overload without arguments.
    tarnelo::app::reset_workspace(w);

    for (const char* f :
         {"结果表.mdb", "结果表.ldb", "结果表.accdb", "结果表.laccdb", "结果表.mdb-journal", "结果表.mdb-wal",
          "结果表.mdb-shm", "结果表.accdb-wal", "结果表.accdb-shm", "结果表.accdb-journal"})
        EXPECT_FALSE(fs::exists(in_folder(f))) << f;
    EXPECT_TRUE(fs::exists(in_folder("结果表.xlsx")));
    EXPECT_TRUE(fs::exists(in_folder("schema.ini")));
    EXPECT_TRUE(pages_empty());
    for (const auto& c : {ctl::cx选择表名8, ctl::cx选择表名2, ctl::cx选择表名4, ctl::cx选择表名6})
        EXPECT_EQ(w.get(c)->item_count(), 0);
    for (const auto& g : {ctl::超级表格9, ctl::超级表格1, ctl::超级表格3, ctl::超级表格6}) {
        // Worked example: a grid filled with four rows comes back as one row reading 列名称, and a
        // grid filled with three rows comes back as two, with every cell of row 1 empty.
        EXPECT_EQ(w.get(g)->row_count(), 1) << g.name;
        EXPECT_EQ(w.get(g)->cell_text(0, 0), "列名称") << g.name;
    }
    for (const auto& g :
         {ctl::超级表格10, ctl::超级表格2, ctl::超级表格4, ctl::超级表格7, ctl::超级表格5, ctl::超级表格8}) {
        EXPECT_EQ(w.get(g)->row_count(), 2) << g.name;
        for (int c = 0; c < w.get(g)->column_count(); ++c) EXPECT_EQ(w.get(g)->cell_text(1, c), "") << g.name;
    }
    for (const auto& b : {ctl::选择框1, ctl::选择框3, ctl::选择框5, ctl::选择框7})
        EXPECT_FALSE(w.get(b)->checked()) << b.name;
    EXPECT_EQ(w.get(ctl::通用对话框7)->filter(), kSixFormatFilter);
    EXPECT_EQ(w.get(ctl::通用对话框8)->filter(), kSixFormatFilter);
    EXPECT_TRUE(w.get(ctl::按钮5)->isEnabled());
    EXPECT_FALSE(w.get(ctl::按钮4)->isEnabled());

    // From here on are the values set before the reset, which must come through unchanged.
    EXPECT_TRUE(w.get(ctl::选择框4)->checked());
    EXPECT_EQ(w.get(ctl::提示编辑框)->text(), "help");
    EXPECT_EQ(w.get(ctl::t_编辑框1)->text(), "a\r\nb");
    EXPECT_TRUE(w.get(ctl::按钮14)->isEnabled());
    EXPECT_EQ(w.get(ctl::cx列数8)->text(), "3");
    EXPECT_EQ(w.get(ctl::通用对话框7)->file_name(), "/data/a.xlsx");
}

TEST_F(ShellWindow, StartUpDeletesLeftoversAndStartsClean) {
    touch("结果表.accdb");
    touch("结果表.ldb");
    // Called directly instead of through show. Start-up must delete leftover files, empty the
    // pages, restore the button states, select page 0, and leave 超级表格2 with its two rows.
    window_->on_main_window_created();
    EXPECT_FALSE(fs::exists(in_folder("结果表.accdb")));
    EXPECT_FALSE(fs::exists(in_folder("结果表.ldb")));
    EXPECT_TRUE(pages_empty());
    EXPECT_TRUE(window_->get(ctl::按钮5)->isEnabled());
    EXPECT_FALSE(window_->get(ctl::按钮4)->isEnabled());
    EXPECT_EQ(window_->get(ctl::选择夹1)->currentIndex(), 0);
    EXPECT_EQ(window_->get(ctl::超级表格2)->row_count(), 2);
}

TEST_F(ShellWindow, NavigationResetsMarksAndShowsItsPage) {
    MainWindow& w = *window_;
    // 图形按钮6 is listed twice, so the last pass clicks the button of the page already shown, and
    // that click must still reset.
    const struct {
        tarnelo::app::Control<ui::PictureButton> button;
        int page;
    } nav[] = {{ctl::图形按钮2, 1}, {ctl::图形按钮3, 2}, {ctl::图形按钮4, 3},
               {ctl::图形按钮5, 4}, {ctl::图形按钮6, 5}, {ctl::图形按钮6, 5}};
    for (const auto& n : nav) {
        fill_pages();
        touch("结果表.mdb");
        QTest::mouseClick(w.get(n.button), Qt::LeftButton);
        EXPECT_EQ(w.get(ctl::选择夹1)->currentIndex(), n.page) << n.button.name;
        EXPECT_TRUE(pages_empty()) << n.button.name;  // also when the page was already shown
        EXPECT_FALSE(fs::exists(in_folder("结果表.mdb"))) << n.button.name;
        for (const auto& other : {ctl::图形按钮2, ctl::图形按钮3, ctl::图形按钮4, ctl::图形按钮5, ctl::图形按钮6})
            EXPECT_EQ(w.get(other)->pressed_look(), other.name == n.button.name) << other.name;
    }
}

// Moving 高级选择夹2, 高级选择夹4 and 高级选择夹3 keeps the lists filled. Only switching 高级选择夹1 empties them.
TEST_F(ShellWindow, InnerTabSwitchResetsButStepChangesKeep) {
    MainWindow& w = *window_;
    fill_pages();
    w.get(ctl::高级选择夹2)->setCurrentIndex(2);
    w.get(ctl::高级选择夹4)->setCurrentIndex(1);
    w.get(ctl::高级选择夹3)->setCurrentIndex(1);
    EXPECT_FALSE(pages_empty());
    w.get(ctl::高级选择夹1)->setCurrentIndex(1);
    EXPECT_TRUE(pages_empty());
}

TEST_F(ShellWindow, ClearButtonsReset) {
    MainWindow& w = *window_;
    // Each button gets freshly filled pages and a new file, so every button is shown to reset on
    // its own.
    for (const auto& b : {ctl::清空全部1, ctl::清空全部3, ctl::清空全部4, ctl::清空全部5}) {
        fill_pages();
        touch("结果表.accdb");
        w.get(b)->click();
        EXPECT_TRUE(pages_empty()) << b.name;
        EXPECT_FALSE(fs::exists(in_folder("结果表.accdb"))) << b.name;
    }
}

TEST_F(ShellWindow, MinimiseHidesAndOnlyTrayCodeOneShowsAgain) {
    MainWindow& w = *window_;
    // This makes the tray count as present even on a desktop without one, so minimising hides the
    // window instead of minimising it.
    w.tray_icon().set_assume_available(true);
    w.show();
    QTest::mouseClick(w.get(ctl::最小化按钮), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    // Codes 0 and 2 to 5 leave the window hidden; only code 1 shows it again.
    for (int code : {0, 2, 3, 4, 5}) {
        emit w.tray_icon().action(code);
        EXPECT_FALSE(w.isVisible()) << code;
    }
    emit w.tray_icon().action(1);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(ShellWindow, MinimiseWithoutNotificationAreaKeepsTheWindowReachable) {
    MainWindow& w = *window_;
    // This is the opposite case to the test above. With no tray, minimising must not hide the
    // window, because no tray action could bring it back.
    if (w.tray_icon().available()) GTEST_SKIP() << "this desktop has a notification area";
    w.show();
    QTest::mouseClick(w.get(ctl::最小化按钮), Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isMinimized());
}

TEST_F(ShellWindow, CloseButtonRunsTheResetAndEndsTheWindow) {
    MainWindow& w = *window_;
    w.show();
    touch("结果表.mdb");
    touch("结果表.ldb");
    // QSignalSpy counts the closed emissions. One click on 图形按钮1 must emit exactly once, hide the
    // window and delete both files.
    QSignalSpy closed(&w, &MainWindow::closed);
    QTest::mouseClick(w.get(ctl::图形按钮1), Qt::LeftButton);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(fs::exists(in_folder("结果表.mdb")));
    EXPECT_FALSE(fs::exists(in_folder("结果表.ldb")));
}

TEST_F(ShellWindow, TitleStripDragsTheWindow) {
    MainWindow& w = *window_;
    w.show();
    w.move(100, 100);
    QWidget* strip = w.get(ctl::标签4);
    const QPoint start = w.pos();
    // The move event is built by hand so that it reports the left button as held during the drag.
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(200, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(260, 40), strip->mapToGlobal(QPointF(260, 40)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &move);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(260, 40));
    // Worked numbers: pressed at (200,10) and moved to (260,40) inside the strip, so the window
    // moves by (60,30).
    EXPECT_EQ(w.pos() - start, QPoint(60, 30));
}

TEST_F(ShellWindow, ResetWithoutArgumentsWorksOnTheMainWindow) {
    fill_pages();
    tarnelo::app::reset_workspace();
    EXPECT_TRUE(pages_empty());
    // The overload without arguments finds its window through MainWindow::instance, which must be
    // the fixture's window.
    EXPECT_EQ(MainWindow::instance(), window_.get());
}

TEST_F(ShellWindow, ProgressWindowIsPaintedOnLoadAndGoesOnDestroy) {
    // Returns the visible top-level widget named 进度窗口, or nullptr when there is none.
    auto find = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "进度窗口" && top->isVisible()) return top;
        return static_cast<QWidget*>(nullptr);
    };
    EXPECT_FALSE(ui::progress_window_shown());
    ui::destroy_progress_window();  // not shown: nothing happens
    ui::load_progress_window();
    ui::load_progress_window();  // already shown: stays
    EXPECT_TRUE(ui::progress_window_shown());
    QWidget* pw = find();
    ASSERT_TRUE(pw);
    EXPECT_EQ(pw->size(), QSize(269, 120));
    EXPECT_EQ(pw->findChild<QLabel*>("标签1")->text(), "系统正在处理中…");
    EXPECT_EQ(pw->findChild<QLabel*>("标签2")->text(), "请耐心等待，时间长短取决于数据量");
    // This counts every top-level widget with that name, visible or not, so the second load must
    // not have built a second window.
    int windows = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) windows += top->objectName() == "进度窗口";
    EXPECT_EQ(windows, 1);
    ui::destroy_progress_window();
    EXPECT_FALSE(ui::progress_window_shown());
    EXPECT_FALSE(find());
}

TEST_F(ShellWindow, HyperlinkLabelsOpenTheReadmeBesideTheProgram) {
    UrlCatcher catcher;
    // file URLs now reach catcher.open instead of the desktop. The handler is unset before the
    // asserts, so a failing assert cannot leave it in place.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    // The link text is "readme", but both links must open README.md in folder_, which is the
    // program folder set in SetUp.
    for (const auto& link : {ctl::超级链接框1, ctl::超级链接框2}) emit window_->get(link)->linkActivated("readme");
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0].toLocalFile().toStdString(), in_folder("README.md"));
    EXPECT_EQ(catcher.urls[1], catcher.urls[0]);
}

// A window without a title of its own (every message box) shows the program's name, not the binary's; Qt's
// standard buttons and file dialogs speak the window's language.
TEST(ShellApplication, ProgramNameAndQtTextsInChinese) {
    // This sets the display name that windows without a title of their own show.
    tarnelo::app::prepare_application(app());
    EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), "Tarnelo");
    QMessageBox box(QMessageBox::NoIcon, QString(), QStringLiteral("文件已存在"),
                    QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text().toStdString(), "确定");
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), "取消");
    EXPECT_NE(box.button(QMessageBox::Yes)->text().toStdString().find("是"), std::string::npos);
    QFileDialog dialog(nullptr, QString(), QString(), QStringLiteral("Excel2007(*.xlsx)"));
    // The non-native dialog builds Qt's own widgets, so fileTypeLabel can be found. The test only
    // requires that its English default caption is gone.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    auto* type_label = dialog.findChild<QLabel*>(QStringLiteral("fileTypeLabel"));
    ASSERT_TRUE(type_label);
    EXPECT_EQ(type_label->text().toStdString().find("Files of type"), std::string::npos)
        << type_label->text().toStdString();
}
