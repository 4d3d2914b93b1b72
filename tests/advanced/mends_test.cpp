// The advanced runs where a run once reported success and did nothing, or failed with the engine's words:
// the tables a statement stands on, the runs that cannot start (nothing loaded, a target of the other
// mode's kind, a condition grid that makes no condition), long flat chains of conditions, and where the
// "—首行无—" label and the message boxes show. Driven through the window as a user drives it.
#include "advanced/runs.h"
#include "platform/ui/prompter.h"
#include "tests/advanced/pages_fixture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

using namespace tarnelo::test::advanced_pages;

namespace {

// Parameters are copies of the page constants.
bool same(const Page& a, const Page& b) { return std::string(a.name) == b.name; }

const char* kSkipCaption = "跳过此步，我不需要设置条件";

class Mends : public AdvancedPages {
protected:
    // A workbook whose sheet holds the header F1, F2, ... and no row: read, a table without rows.
    void read_empty(const Page& p, const std::string& name, int columns) {
        ASSERT_EQ(std::system(("/usr/bin/python3 -c \"import xlwt,sys\nb=xlwt.Workbook()\ns=b.add_sheet('empty')\n"
                               "[s.write(0,c,'F%d'%(c+1)) for c in range(int(sys.argv[2]))]\nb.save(sys.argv[1])\" " +
                               quoted(src(name)) + " " + std::to_string(columns))
                                  .c_str()),
                  0);
        read_file(p, src(name));
        const std::string t = w().get(p.conditions->status.temp_tables)->items().back();
        ASSERT_NE(work_tables().find("table " + t + "\ncolumns F1,F2"), std::string::npos) << work_tables();
    }
    static const char* done(const Page& p) { return same(p, kUpdate) ? "操作完毕！" : "保存完毕！"; }
    // Row 1 of the update-values grid: the table, the column to change, its new value.
    void value_row(const std::string& table, const std::string& column, const std::string& value) {
        ui::Grid* values = w().get(ctl::超级表格5);
        ASSERT_TRUE(values->edit_cell(1, 0, table));
        ASSERT_TRUE(values->edit_cell(1, 1, column));
        ASSERT_TRUE(values->edit_cell(1, 3, value));
    }
    // What a page's run needs besides its conditions, on table 1_1 and the column given.
    void ready_to_run(const Page& p, const std::string& column) {
        if (same(p, kUpdate)) value_row("1_1", column, "'x'");
        if (same(p, kDelete)) { ASSERT_TRUE(w().get(ctl::超级表格8)->edit_cell(1, 0, "1_1")); }
        if (same(p, kQuery)) w().get(ctl::列表框10)->add_item("1_1." + column);
    }
    // Runs the page to the file, which must then hold the rows (read back from the sheet, where given).
    void saved(const Page& p, const std::string& name, const std::string& rows, const std::string& sheet = {}) {
        run_to(p, out(name));
        EXPECT_EQ(last_message(), done(p)) << name;
        EXPECT_EQ(read_back(out(name), sheet), rows) << name;
    }
    static std::string file_text(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void make_xlsx(const std::string& file) {
        ASSERT_EQ(std::system(("/usr/bin/python3 -c \"import openpyxl,sys\nwb=openpyxl.Workbook()\nws=wb.active\n"
                               "ws.title='数据'\n[ws.append(r) for r in [('编号','名称'),(1,'甲'),(2,'乙')]]\n"
                               "wb.save(sys.argv[1])\" " +
                               quoted(file))
                                  .c_str()),
                  0);
    }
};

class EveryPage : public Mends, public testing::WithParamInterface<Page> {};

// Eleven files: a condition on 11_1 names 11_1, not 1_1 inside it. 1_1 is empty, so a FROM list that took
// it in would delete nothing.
TEST_F(Mends, DeleteFromListTakesWholeNamesOnly) {
    show(kDelete);
    read_empty(kDelete, "f1.xls", 2);
    for (int i = 2; i <= 11; ++i) read_csv(kDelete, "f" + std::to_string(i) + ".csv", kA, 2);
    ASSERT_EQ(w().get(kDelete.conditions->status.temp_tables)->items().back(), "11_1");
    const std::string before = work_tables();
    ASSERT_TRUE(w().get(ctl::超级表格8)->edit_cell(1, 0, "11_1"));
    condition_row(kDelete, 1, "", "11_1", "F2", ">", "'3'");
    // a column reference of 11_1 by a double-click: "[11_1]![F1]"
    condition_row(kDelete, 2, "并且", "11_1", "F1", "=", "");
    reference_into(kDelete, 2, 4, 10, 0);
    ASSERT_EQ(w().get(kDelete.conditions->grid)->cell_text(2, 4), "[11_1]![F1]");
    saved(kDelete, "d.csv", "F1|F2\nk1|1\nk2|2\nk3|3\n");

    // the same in an own condition whose table cell is empty
    for (int i = 0; i < 2; ++i) w().get(kDelete.conditions->remove_button)->click();
    condition_row(kDelete, 1, "", "", "", "我要自己输入条件", "[11_1].F2 <= '2'");
    saved(kDelete, "own.csv", "F1|F2\nk3|3\nk4|4\nk5|5\n");
    EXPECT_EQ(work_tables(), before);
}

// A loaded table that neither the set list nor the condition names, and that is empty, takes no part.
TEST_F(Mends, AnUnnamedEmptyTableLeavesTheUpdateAlone) {
    show(kUpdate);
    read_csv(kUpdate, "a.csv", kA, 2);
    read_empty(kUpdate, "empty.xls", 2);
    const std::string before = work_tables();
    value_row("1_1", "[1_1].F2", "'x'");
    condition_row(kUpdate, 1, "", "1_1", "F1", "=", "'k2'");
    saved(kUpdate, "u.csv", "F1|F2\nk1|1\nk2|x\nk3|3\nk4|4\nk5|5\n");
    EXPECT_EQ(work_tables(), before);

    // named in the set list, the empty table stands in the statement as before: no row to change
    ASSERT_TRUE(w().get(ctl::超级表格5)->edit_cell(1, 3, "[2_1]![F2]"));
    saved(kUpdate, "named.csv", "F1|F2\nk1|1\nk2|2\nk3|3\nk4|4\nk5|5\n");
    EXPECT_EQ(work_tables(), before);
}

TEST_F(Mends, AnUnnamedEmptyTableLeavesTheDeleteAlone) {
    show(kDelete);
    read_csv(kDelete, "a.csv", kA, 2);
    read_csv(kDelete, "b.csv", kB, 2);
    read_empty(kDelete, "empty.xls", 3);
    const std::string before = work_tables();
    ASSERT_TRUE(w().get(ctl::超级表格8)->edit_cell(1, 0, "1_1"));
    condition_row(kDelete, 1, "", "1_1", "F1", "=", "");
    reference_into(kDelete, 1, 4, 1, 0);
    saved(kDelete, "d.xls", "sheets:1_1\nF1|F2\nk2|2\nk4|4\nk5|5\n", "1_1");
    EXPECT_EQ(work_tables(), before);

    // with the conditions skipped nothing names 2_1 either: every row goes
    w().get(kDelete.conditions->skip_box)->set_checked(true);
    saved(kDelete, "all.csv", "F1|F2\n");
}

TEST_P(EveryPage, NothingLoadedRunsNoStatement) {
    const Page& p = GetParam();
    show(p);
    std::ofstream(out("old.csv")) << "old\n";
    run_to(p, out("old.csv"));
    EXPECT_EQ(prompter_.messages(), (Strings{tarnelo::advanced::kNothingLoaded}));
    EXPECT_EQ(file_text(out("old.csv")), "old\n");
    EXPECT_FALSE(fs::exists(ws::work_database_path(false)));
}

// A name of the other mode's kind: the page's tables are not in that mode's working database.
TEST_P(EveryPage, TargetOfTheOtherModeSaysWhatCanBeSaved) {
    const Page& p = GetParam();
    show(p);
    read_csv(p, "a.csv", kA, 2);
    ready_to_run(p, "F1");
    w().get(p.conditions->skip_box)->set_checked(true);
    const std::string before = work_tables();
    std::ofstream(out("r.xlsx")) << "old\n";
    prompter_.clear_messages();
    run_to(p, out("r.xlsx"));
    EXPECT_EQ(prompter_.messages(),
              (Strings{"保存失败\n不能保存为“r.xlsx”：只能保存为 .dbf、.xls、.csv、.txt 或 .mdb 文件。"}));
    EXPECT_EQ(file_text(out("r.xlsx")), "old\n");
    EXPECT_EQ(work_tables(), before);
    EXPECT_FALSE(fs::exists(ws::work_database_path(true)));

    // the other way round: tables of a workbook, a .xls name
    show(p);
    make_xlsx(src("t.xlsx"));
    read_file(p, src("t.xlsx"));
    ready_to_run(p, "名称");
    w().get(p.conditions->skip_box)->set_checked(true);
    const std::string ace_before = work_tables(true);
    ASSERT_NE(ace_before.find("table 1_1\n"), std::string::npos) << ace_before;
    prompter_.clear_messages();
    run_to(p, out("r.xls"));
    EXPECT_EQ(prompter_.messages(), (Strings{"保存失败\n不能保存为“r.xls”：只能保存为 .xlsx 文件。"}));
    EXPECT_FALSE(fs::exists(out("r.xls")));
    EXPECT_EQ(work_tables(true), ace_before);
    // the page's own kind still goes through
    run_to(p, out("r2.xlsx"));
    EXPECT_EQ(last_message(), done(p));
    EXPECT_TRUE(fs::exists(out("r2.xlsx")));
}

struct GridCase {
    const char* name;
    // the condition rows as typed (connector, table, column, operator, value); nullptr: all rows removed
    std::vector<std::vector<std::string>> rows;
    bool remove_all;
    std::string message;  // empty: the run goes ahead
};

void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

const std::string kSkipHint = std::string("不需要条件时请勾选“") + kSkipCaption + "”";

const GridCase kGridCases[] = {
    {"AsTheResetLeavesIt", {}, false, "第1行条件不完整；" + kSkipHint},
    {"AllRowsRemoved", {}, true, "还没有设置条件；" + kSkipHint},
    {"SecondRowWithoutConnector",
     {{"", "1_1", "F1", "=", "'k1'"}, {"", "1_1", "F2", "=", "'2'"}},
     false,
     "第2行缺少连接条件"},
    {"FirstRowWithoutColumnAndValue", {{"", "1_1", "", "=", ""}}, false, "第1行条件不完整，缺少列名、自定义内容"},
    {"SecondRowWithoutOperator",
     {{"", "1_1", "F1", "=", "'k1'"}, {"或者", "1_1", "F2", "", "'2'"}},
     false,
     "第2行条件不完整，缺少条件"},
    {"OwnConditionLeftEmpty", {{"", "", "", "我要自己输入条件", ""}}, false, "第1行条件不完整，缺少自定义内容"},
    {"IsNullTakesNoValue", {{"", "1_1", "F2", "Is Null", ""}, {"或者", "1_1", "F1", "=", "'k1'"}}, false, ""},
};

class GridMistakes : public Mends, public testing::WithParamInterface<std::tuple<Page, GridCase>> {};

TEST_P(GridMistakes, AreNamedBeforeTheRun) {
    const Page& p = std::get<0>(GetParam());
    const GridCase& c = std::get<1>(GetParam());
    show(p);
    read_csv(p, "a.csv", kA, 2);
    ready_to_run(p, "F1");
    ASSERT_EQ(w().get(p.conditions->skip_box)->text().toStdString(), kSkipCaption);
    ui::Grid* g = w().get(p.conditions->grid);
    for (size_t r = 0; r < c.rows.size(); ++r) {
        const auto& cells = c.rows[r];
        const int row = static_cast<int>(r) + 1;
        while (g->row_count() <= row) w().get(p.conditions->add_button)->click();
        for (int col = 0; col < 5; ++col)
            if (!cells[col].empty()) { ASSERT_TRUE(g->edit_cell(row, col, cells[col])) << row << "," << col; }
    }
    if (c.remove_all)
        while (g->row_count() > 1) w().get(p.conditions->remove_button)->click();
    const std::string before = work_tables();
    prompter_.clear_messages();
    run_to(p, out("g.csv"));
    if (c.message.empty()) {
        EXPECT_EQ(last_message(), done(p));
        EXPECT_TRUE(fs::exists(out("g.csv")));
        return;
    }
    EXPECT_EQ(prompter_.messages(), (Strings{c.message}));
    EXPECT_FALSE(fs::exists(out("g.csv")));
    // no statement: not even the row-number columns came
    EXPECT_EQ(work_tables(), before);
    // ticked, the same grid is no longer read
    w().get(p.conditions->skip_box)->set_checked(true);
    run_to(p, out("g.csv"));
    EXPECT_EQ(last_message(), done(p));
}

INSTANTIATE_TEST_SUITE_P(Pages, GridMistakes,
                         testing::Combine(testing::Values(kQuery, kUpdate, kDelete), testing::ValuesIn(kGridCases)),
                         [](const testing::TestParamInfo<std::tuple<Page, GridCase>>& i) {
                             return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
                         });

// The table of the delete, or of the update, not picked.
TEST_F(Mends, AnEmptyTableCellIsNamed) {
    show(kDelete);
    read_csv(kDelete, "a.csv", kA, 2);
    condition_row(kDelete, 1, "", "1_1", "F1", "=", "'k1'");
    prompter_.clear_messages();
    run_to(kDelete, out("d.csv"));
    EXPECT_EQ(prompter_.messages(), (Strings{"还没有选择需删除的表，请在“需删除的表”中选好后按回车确认"}));
    EXPECT_FALSE(fs::exists(out("d.csv")));

    show(kUpdate);
    read_csv(kUpdate, "a.csv", kA, 2);
    ASSERT_TRUE(w().get(ctl::超级表格5)->edit_cell(1, 1, "[1_1].F2"));
    ASSERT_TRUE(w().get(ctl::超级表格5)->edit_cell(1, 3, "'x'"));
    condition_row(kUpdate, 1, "", "1_1", "F1", "=", "'k1'");
    prompter_.clear_messages();
    run_to(kUpdate, out("u.csv"));
    EXPECT_EQ(prompter_.messages(), (Strings{"还没有选择需更新的表，请在“需更新的表”中选好后按回车确认"}));
    EXPECT_FALSE(fs::exists(out("u.csv")));
}

// 99 rows joined by "或者", and one own condition of 1,000 ORs: a flat chain is no nesting.
TEST_F(Mends, LongFlatChainsOfConditions) {
    show(kQuery);
    read_csv(kQuery, "a.csv", kA, 2);
    w().get(ctl::列表框10)->add_item("1_1.F1");
    for (int row = 1; row <= 99; ++row) {
        // k2 and k4 among many keys that match nothing
        const std::string key = row == 40 ? "k2" : row == 77 ? "k4" : "n" + std::to_string(row);
        condition_row(kQuery, row, row == 1 ? "" : "或者", "", "", "我要自己输入条件", "[1_1].F1 = '" + key + "'");
    }
    saved(kQuery, "q99.csv", "F1\nk2\nk4\n");

    while (w().get(kQuery.conditions->grid)->row_count() > 2) w().get(kQuery.conditions->remove_button)->click();
    std::string ors;
    for (int i = 0; i < 1000; ++i)
        ors += std::string(i ? " or " : "") + "[1_1].F1 = '" + (i == 500 ? "k5" : "n" + std::to_string(i)) + "'";
    // and the same as an AND chain that holds for k1 alone
    condition_row(kQuery, 1, "", "", "", "我要自己输入条件", "(" + ors + ")");
    std::string ands;
    for (int i = 0; i < 1000; ++i) ands += std::string(i ? " and " : "") + "[1_1].F1 <> 'n" + std::to_string(i) + "'";
    condition_row(kQuery, 2, "或者", "", "", "我要自己输入条件", "(" + ands + " and [1_1].F2 = '1')");
    saved(kQuery, "q1000.csv", "F1\nk1\nk5\n");
}

// The label lies over the first row's connector cell while there is a first row.
TEST_F(Mends, FirstRowLabelGoesWithTheFirstRow) {
    w().show();
    show(kQuery);
    w().get(ctl::高级选择夹4)->setCurrentIndex(1);
    QApplication::processEvents();
    ui::Grid* g = w().get(kQuery.conditions->grid);
    QLabel* label = nullptr;
    for (QLabel* l : g->viewport()->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("—首行无—")) label = l;
    ASSERT_NE(label, nullptr);
    const auto over_first_cell = [&] {
        return !label->isHidden() && label->geometry() == g->visualRect(g->model()->index(0, 0));
    };
    EXPECT_TRUE(over_first_cell());
    w().get(kQuery.conditions->remove_button)->click();
    EXPECT_TRUE(label->isHidden());
    w().get(kQuery.conditions->add_button)->click();
    EXPECT_TRUE(over_first_cell());
    // scrolled down far enough, the first row is out of sight and the label with it
    for (int i = 0; i < 30; ++i) w().get(kQuery.conditions->add_button)->click();
    QApplication::processEvents();
    g->scrollToBottom();
    QApplication::processEvents();
    EXPECT_TRUE(label->isHidden());
    g->scrollToTop();
    QApplication::processEvents();
    EXPECT_TRUE(over_first_cell());
    g->setColumnWidth(0, 90);
    EXPECT_TRUE(over_first_cell());
    // the reset brings the one empty row back, and the label over it
    show(kUpdate);
    show(kQuery);
    EXPECT_TRUE(over_first_cell());
}

// The Qt message box: centred on the main window also where no window is active, and wide enough for the
// title bar to show the program's name whole.
TEST_F(Mends, MessageBoxOpensCentredAndWideEnoughForItsTitle) {
    w().setAttribute(Qt::WA_ShowWithoutActivating);
    w().move(0, 0);
    w().show();
    QApplication::processEvents();
    tarnelo::ui::set_prompter(nullptr);
    for (const char* text : {tarnelo::advanced::kNothingLoaded, "读入失败！\n表“1_1”已存在。"}) {
        QRect box_geometry;
        QString box_title;
        QFont box_font;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            box_geometry = box->frameGeometry();
            box_title = box->windowTitle();
            box_font = box->font();
            box->accept();
        });
        tarnelo::ui::message_box(text);
        ASSERT_TRUE(box_geometry.isValid()) << text;
        const QPoint off = box_geometry.center() - w().frameGeometry().center();
        EXPECT_LE(std::abs(off.x()), 2) << text << " " << off.x();
        EXPECT_LE(std::abs(off.y()), 2) << text << " " << off.y();
        ASSERT_TRUE(box_title.isEmpty());
        box_font.setBold(true);
        EXPECT_GE(box_geometry.width(), QFontMetrics(box_font).horizontalAdvance(QApplication::applicationDisplayName()) +
                                            tarnelo::ui::kMessageTitleBarRoom)
            << text;
    }
    tarnelo::ui::set_prompter(&prompter_);
}

INSTANTIATE_TEST_SUITE_P(Pages, EveryPage, testing::Values(kQuery, kUpdate, kDelete),
                         [](const testing::TestParamInfo<Page>& i) { return std::string(i.param.name); });

}  // namespace
