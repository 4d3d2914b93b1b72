// The query, update and delete pages driven as a user drives them: sources opened and read through the
// scripted prompter, condition grids and update/delete grids edited cell by cell, lists double-clicked, the
// "导出最后结果" buttons clicked. Results are read back by independent readers (Python's csv, xlrd, dbfread,
// openpyxl, mdbtools), and the working database by Python's sqlite3 module.
#include "advanced/runs.h"
#include "engine/ado/ado.h"
#include "tests/advanced/pages_fixture.h"
#include "workspace/export_writer.h"

#include <cstdio>

using namespace tarnelo::test::advanced_pages;

namespace {

class ConditionGrids : public AdvancedPages, public testing::WithParamInterface<Page> {};

TEST_P(ConditionGrids, DropDownsHelpAndReferencesFollowTheLoadedTables) {
    const Page& p = GetParam();
    show(p);
    ui::Grid* g = w().get(p.conditions->grid);
    ASSERT_EQ(g->row_count(), 2);
    // the first row joins to nothing; with nothing loaded no table is offered
    EXPECT_FALSE(g->edit_cell(1, 0, "并且"));
    EXPECT_FALSE(g->edit_cell(1, 1, "1_1"));
    EXPECT_TRUE(g->column_dropdown_items(1).empty());

    read_csv(p, "a.csv", kA, 2);
    read_csv(p, "c.csv", kC, 3);
    ASSERT_TRUE(g->edit_cell(1, 1, "1_1"));
    EXPECT_EQ(g->column_dropdown_items(1), (Strings{"", "1_1", "2_1"}));
    EXPECT_FALSE(g->edit_cell(1, 0, "并且"));
    EXPECT_EQ(g->cell_text(1, 0), "");
    w().get(p.conditions->add_button)->click();
    ASSERT_TRUE(g->edit_cell(2, 0, "或者"));
    EXPECT_EQ(g->column_dropdown_items(0), (Strings{"或者", "并且"}));
    ASSERT_TRUE(g->edit_cell(2, 1, "2_1"));

    // a column edit makes the row's table the page's current table first
    ASSERT_TRUE(g->edit_cell(1, 2, "F2"));
    EXPECT_EQ(g->column_dropdown_items(2), (Strings{"", "F1", "F2"}));
    ASSERT_TRUE(g->edit_cell(2, 2, "F3"));
    EXPECT_EQ(g->column_dropdown_items(2), (Strings{"", "F1", "F2", "F3"}));
    for (auto list : {p.source->opened_list, p.conditions->status.files, p.conditions->status.temp_tables})
        EXPECT_EQ(w().get(list)->current_index(), 1) << list.name;
    EXPECT_EQ(w().get(p.conditions->status.columns)->items(), (Strings{"F1", "F2", "F3"}));
    EXPECT_EQ(w().get(p.source->structure_grid)->row_count(), 4);

    ASSERT_TRUE(g->edit_cell(1, 3, "Between"));
    EXPECT_EQ(g->column_dropdown_items(3).size(), 15u);
    EXPECT_FALSE(g->edit_cell(1, 3, "between"));
    // the value cell shows the operator's help in the page's own box
    ASSERT_TRUE(g->edit_cell(1, 4, "50 and 100"));
    const std::string between = w().get(p.conditions->help_box)->text();
    EXPECT_EQ(between.rfind("Between 表示在某个范围之内的值", 0), 0u) << between;
    ASSERT_TRUE(g->edit_cell(2, 3, "我要自己输入条件"));
    ASSERT_TRUE(g->edit_cell(2, 4, "[1_1].F2 Is Null"));
    EXPECT_EQ(w().get(p.conditions->help_box)->text().rfind("如果您熟悉jet-sql语句", 0), 0u);
    for (const Page* other : {&kQuery, &kUpdate, &kDelete})
        if (other->conditions->help_box.name != p.conditions->help_box.name) {
            EXPECT_EQ(w().get(other->conditions->help_box)->text(), "") << other->conditions->help_box.name;
        }
    g->set_cell_text(2, 3, "between");
    ASSERT_TRUE(g->edit_cell(2, 4, "x"));
    EXPECT_EQ(w().get(p.conditions->help_box)->text(), "");

    // a double-click writes the column reference into whatever cell is current
    reference_into(p, 1, 4, 0, 0);
    EXPECT_EQ(g->cell_text(1, 4), "[1_1]![F1]");
    reference_into(p, 2, 1, 1, 2);
    EXPECT_EQ(g->cell_text(2, 1), "[2_1]![F3]");

    // three more rows, then the last one goes with its contents
    for (int i = 0; i < 3; ++i) w().get(p.conditions->add_button)->click();
    EXPECT_EQ(g->row_count(), 6);
    g->set_cell_text(5, 4, "last");
    w().get(p.conditions->remove_button)->click();
    EXPECT_EQ(g->row_count(), 5);
    w().get(p.conditions->add_button)->click();
    EXPECT_EQ(g->cell_text(5, 4), "");
    // down to the caption row, and one click more; a double-click then has no cell to write into
    for (int i = 0; i < 6; ++i) w().get(p.conditions->remove_button)->click();
    EXPECT_EQ(g->row_count(), 1);
    w().get(p.conditions->status.columns)->double_click(0);
    EXPECT_EQ(g->cell_text(0, 4), "输入自定义内容");
    EXPECT_TRUE(prompter_.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Pages, ConditionGrids, testing::Values(kQuery, kUpdate, kDelete),
                         [](const testing::TestParamInfo<Page>& i) { return std::string(i.param.name); });

TEST_F(AdvancedPages, UpdateValuesAndDeleteTargetGrids) {
    show(kUpdate);
    ui::Grid* values = w().get(ctl::超级表格5);
    for (int i = 0; i < 2; ++i) w().get(ctl::增加一列条件按钮2)->click();
    ASSERT_EQ(values->row_count(), 4);
    for (int r = 2; r <= 3; ++r) {
        EXPECT_EQ(values->cell_text(r, 0), ",");
        EXPECT_EQ(values->cell_text(r, 2), "=");
    }
    EXPECT_EQ(values->cell_text(1, 2), "");
    read_csv(kUpdate, "a.csv", kA, 2);
    read_csv(kUpdate, "c.csv", kC, 3);
    ASSERT_TRUE(values->edit_cell(1, 0, "2_1"));
    EXPECT_EQ(values->cell_text(1, 2), "=");
    EXPECT_EQ(values->column_dropdown_items(0), (Strings{"", "1_1", "2_1"}));
    // the "," and "=" cells refuse the user's edits
    EXPECT_FALSE(values->edit_cell(2, 0, "x"));
    for (int r = 1; r <= 3; ++r) EXPECT_FALSE(values->edit_cell(r, 2, "<")) << r;
    EXPECT_EQ(values->cell_text(2, 0), ",");
    ASSERT_TRUE(values->edit_cell(2, 1, "anything at all"));
    ASSERT_TRUE(values->edit_cell(2, 3, "'v'"));
    // a column picked in the structure grid lands in the current cell, also a "," cell
    values->set_current_cell(2, 0);
    w().get(ctl::超级表格3)->begin_edit(1, 0);
    EXPECT_EQ(values->cell_text(2, 0), "[2_1].F1");

    show(kDelete);
    ui::Grid* target = w().get(ctl::超级表格8);
    read_csv(kDelete, "a.csv", kA, 2);
    ASSERT_TRUE(target->edit_cell(1, 0, "1_1"));
    EXPECT_EQ(target->column_dropdown_items(0), (Strings{"", "1_1"}));
    read_csv(kDelete, "c.csv", kC, 3);
    ASSERT_TRUE(target->edit_cell(1, 0, "2_1"));
    EXPECT_EQ(target->column_dropdown_items(0), (Strings{"", "1_1", "2_1"}));
}

TEST_F(AdvancedPages, QueryJoinsTheTablesRowByRow) {
    show(kQuery);
    read_csv(kQuery, "a.csv", kA, 2);
    read_csv(kQuery, "b.csv", kB, 2);
    read_csv(kQuery, "c.csv", kC, 3);
    // result columns picked in the structure grid: F1 of 1_1, F2 of 2_1, F3 of 3_1
    ui::ListBox* temp = w().get(kQuery.conditions->status.temp_tables);
    for (auto [entry, field] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 3}}) {
        temp->double_click(entry);
        w().get(ctl::超级表格1)->begin_edit(field, 0);
    }
    EXPECT_EQ(w().get(ctl::列表框10)->items(), (Strings{"1_1.F1", "2_1.F2", "3_1.F3"}));
    w().get(kQuery.conditions->skip_box)->set_checked(true);
    run_to(kQuery, out("q.csv"));
    EXPECT_EQ(last_message(), "保存完毕！");
    EXPECT_FALSE(prompter_.progress_during_message);
    EXPECT_EQ(w().get(ctl::通用对话框8)->filter(), ws::kAdvancedSaveFilterJet);
    const std::string joined = read_back(out("q.csv"));
    EXPECT_EQ(joined, "F1|F2|F3\nk1|x|p\nk2|y|q\nk3|z|r\nk4||\nk5||\n");

    // a condition: same key in row n of 1_1 and 2_1, or F2 of 1_1 is '5'; a capital extension
    w().get(kQuery.conditions->skip_box)->set_checked(false);
    condition_row(kQuery, 1, "", "1_1", "F1", "=", "");
    reference_into(kQuery, 1, 4, 1, 0);
    condition_row(kQuery, 2, "或者", "1_1", "F2", "=", "'5'");
    EXPECT_EQ(w().get(kQuery.conditions->grid)->cell_text(1, 4), "[2_1]![F1]");
    run_to(kQuery, out("q.XLS"));
    EXPECT_EQ(last_message(), "保存完毕！");
    EXPECT_EQ(read_back(out("q.XLS"), "高级查询"), "sheets:高级查询\nF1|F2|F3\nk1|x|p\nk3|z|r\nk5||\n");
    // again, to another format: same rows, no second row-number column or index
    run_to(kQuery, out("q.dbf"));
    EXPECT_EQ(last_message(), "保存完毕！");
    EXPECT_EQ(read_back(out("q.dbf")), "F1|F2|F3\nk1|x|p\nk3|z|r\nk5||\n");
    const std::string tables = work_tables();
    for (const char* t :
         {"table 1_1\ncolumns F1,F2,access_临时id\nindexes idx1\n",
          "table 2_1\ncolumns F1,F2,access_临时id\nindexes idx2\n",
          "table 3_1\ncolumns F1,F2,F3,access_临时id\nindexes idx3\n", "table 高级查询\ncolumns F1,F2,F3\n"})
        EXPECT_NE(tables.find(t), std::string::npos) << t << "\n" << tables;

    // cancelled: nothing is deleted, dropped or run
    std::ofstream(out("keep.csv")) << "kept\n";
    prompter_.answer_cancel();
    w().get(kQuery.steps_run->run_button)->click();
    EXPECT_EQ(read_back(out("keep.csv")), "kept\n");
    EXPECT_EQ(work_tables(), tables);

    // the query's own statement fails (no result column): the error is shown and no file is left
    w().get(ctl::按钮16)->click();
    run_to(kQuery, out("empty.mdb"));
    EXPECT_EQ(last_message().rfind("保存失败\n", 0), 0u) << last_message();
    EXPECT_GT(last_message().size(), std::string("保存失败\n").size());
    EXPECT_FALSE(fs::exists(out("empty.mdb")));
    // an extension the mode does not offer writes nothing
    w().get(ctl::列表框10)->add_item("1_1.F1");
    run_to(kQuery, out("q.xlsx"));
    EXPECT_EQ(last_message().rfind("保存失败", 0), 0u);
    EXPECT_FALSE(fs::exists(out("q.xlsx")));
    run_to(kQuery, out("q.doc"));
    EXPECT_EQ(last_message(), "保存失败\n不能保存为“q.doc”：只能保存为 .dbf、.xls、.csv、.txt 或 .mdb 文件。");
    EXPECT_FALSE(fs::exists(out("q.doc")));
}

TEST_F(AdvancedPages, QueryWithNothingLoadedRunsNoStatement) {
    show(kQuery);
    std::ofstream(out("old.csv")) << "old\n";
    run_to(kQuery, out("old.csv"));
    EXPECT_EQ(prompter_.messages(), (Strings{tarnelo::advanced::kNothingLoaded}));
    // the chosen file is replaced only by a complete result: with nothing written it stays as it was
    EXPECT_EQ(read_back(out("old.csv")), "old\n");
    EXPECT_FALSE(fs::exists(ws::work_database_path(false)));
}

TEST_F(AdvancedPages, UpdateChangesOnlyTheSavedFile) {
    show(kUpdate);
    read_csv(kUpdate, "a.csv", kA, 2);
    read_csv(kUpdate, "b.csv", kB, 2);
    const std::string before = work_tables();
    ui::Grid* values = w().get(ctl::超级表格5);
    ASSERT_TRUE(values->edit_cell(1, 0, "1_1"));
    // the column to change from the structure grid, the value typed
    w().get(kUpdate.conditions->status.temp_tables)->double_click(0);
    values->set_current_cell(1, 1);
    w().get(ctl::超级表格3)->begin_edit(1, 0);
    ASSERT_TRUE(values->edit_cell(1, 3, "5"));
    w().get(ctl::增加一列条件按钮2)->click();
    ASSERT_TRUE(values->edit_cell(2, 1, "[1_1].F2"));
    ASSERT_TRUE(values->edit_cell(2, 3, "'a'"));
    w().get(kUpdate.conditions->skip_box)->set_checked(true);
    run_to(kUpdate, out("u.Dbf"));
    EXPECT_EQ(last_message(), "操作完毕！");
    EXPECT_FALSE(prompter_.progress_during_message);
    EXPECT_EQ(read_back(out("u.Dbf")), "F1|F2\n5|a\n5|a\n5|a\n5|a\n5|a\n");
    EXPECT_EQ(work_tables(), before);

    // a condition on the other table, written by a double-click: every row of 1_1 whose key 2_1 holds
    w().get(kUpdate.conditions->skip_box)->set_checked(false);
    condition_row(kUpdate, 1, "", "1_1", "F1", "=", "");
    reference_into(kUpdate, 1, 4, 1, 0);
    run_to(kUpdate, out("u.csv"));
    EXPECT_EQ(last_message(), "操作完毕！");
    EXPECT_EQ(read_back(out("u.csv")), "F1|F2\n5|a\nk2|2\n5|a\nk4|4\nk5|5\n");
    EXPECT_EQ(work_tables(), before);

    // only 2_1 changes while row 1 names 1_1: 1_1 is saved as it was
    values->set_cell_text(1, 1, "[2_1].F2");
    values->set_cell_text(2, 1, "[2_1].F1");
    run_to(kUpdate, out("same.csv"));
    EXPECT_EQ(last_message(), "操作完毕！");
    EXPECT_EQ(read_back(out("same.csv")), "F1|F2\nk1|1\nk2|2\nk3|3\nk4|4\nk5|5\n");
    EXPECT_EQ(work_tables(), before);

    // an empty row still brings "," and "=": the update fails, nothing is saved, the tables are as before
    w().get(ctl::增加一列条件按钮2)->click();
    run_to(kUpdate, out("bad.xls"));
    EXPECT_EQ(last_message().rfind("保存失败\n", 0), 0u) << last_message();
    EXPECT_FALSE(fs::exists(out("bad.xls")));
    EXPECT_EQ(work_tables(), before);
    EXPECT_EQ(before.find("复制"), std::string::npos);
    EXPECT_EQ(before.find("access_临时id"), std::string::npos);
}

TEST_F(AdvancedPages, DeleteFromListFollowsTheValueCells) {
    show(kDelete);
    read_csv(kDelete, "a.csv", kA, 2);
    read_csv(kDelete, "b.csv", kB, 2);
    const std::string before = work_tables();
    ASSERT_TRUE(w().get(ctl::超级表格8)->edit_cell(1, 0, "1_1"));
    // plain values: from 1_1 alone
    condition_row(kDelete, 1, "", "1_1", "F2", ">", "'3'");
    run_to(kDelete, out("d.mdb"));
    EXPECT_EQ(last_message(), "保存完毕！");
    EXPECT_EQ(read_back(out("d.mdb"), "1_1"), "tables:1_1\nF1|F2\nk1|1\nk2|2\nk3|3\n");
    EXPECT_EQ(work_tables(), before);

    // a reference to 2_1 in a value: from every loaded table
    condition_row(kDelete, 1, "", "1_1", "F1", "=", "");
    reference_into(kDelete, 1, 4, 1, 0);
    run_to(kDelete, out("d.txt"));
    EXPECT_EQ(last_message(), "保存完毕！");
    EXPECT_EQ(read_back(out("d.txt")), "F1|F2\nk2|2\nk4|4\nk5|5\n");
    EXPECT_EQ(work_tables(), before);

    // skipped conditions with that reference still join 2_1: every row goes
    w().get(kDelete.conditions->skip_box)->set_checked(true);
    run_to(kDelete, out("all.xls"));
    EXPECT_EQ(last_message(), "保存完毕！");
    EXPECT_EQ(read_back(out("all.xls"), "1_1"), "sheets:1_1\nF1|F2\n");
    EXPECT_EQ(work_tables(), before);
    EXPECT_FALSE(prompter_.progress_during_message);
}

// A temp name that stands twice, and one whose read failed.
TEST_F(AdvancedPages, RepeatedAndFailedTempNames) {
    show(kUpdate);
    read_csv(kUpdate, "a.csv", kA, 2);
    read_csv(kUpdate, "b.csv", kB, 2);
    // a third file read under the first entry's number: its read fails, 1_1 is registered again
    std::ofstream(src("c.csv")) << kC;
    prompter_.answer_file(src("c.csv"));
    w().get(kUpdate.source->open_button)->click();
    w().get(kUpdate.source->count_box)->setText("3");
    w().get(kUpdate.source->opened_list)->set_current_index(0);
    w().get(kUpdate.source->read_button)->click();
    EXPECT_EQ(last_message(), "读入失败！\n表“1_1”已存在。");
    ASSERT_EQ(w().get(kUpdate.conditions->status.temp_tables)->items(), (Strings{"1_1", "2_1", "1_1"}));
    const std::string before = work_tables();
    ui::Grid* values = w().get(ctl::超级表格5);
    ASSERT_TRUE(values->edit_cell(1, 0, "2_1"));
    ASSERT_TRUE(values->edit_cell(1, 1, "[2_1].F2"));
    ASSERT_TRUE(values->edit_cell(1, 3, "[1_1].F2"));
    condition_row(kUpdate, 1, "", "2_1", "F1", "=", "");
    reference_into(kUpdate, 1, 4, 0, 0);
    run_to(kUpdate, out("r.csv"));
    EXPECT_EQ(last_message(), "操作完毕！");
    EXPECT_EQ(read_back(out("r.csv")), "F1|F2\nk1|1\nzz|y\nk3|3\n");
    EXPECT_EQ(work_tables(), before);

    // a source gone before its read: the name stands for no table, the update fails as a whole
    std::ofstream(src("d.csv")) << kC;
    prompter_.answer_file(src("d.csv"));
    w().get(kUpdate.source->open_button)->click();
    std::filesystem::remove(src("d.csv"));
    w().get(kUpdate.source->read_button)->click();
    ASSERT_EQ(w().get(kUpdate.conditions->status.temp_tables)->items().back(), "4_1");
    run_to(kUpdate, out("r2.csv"));
    EXPECT_EQ(last_message().rfind("保存失败\n", 0), 0u) << last_message();
    EXPECT_FALSE(fs::exists(out("r2.csv")));
    EXPECT_EQ(work_tables(), before);
}

// A workbook source with a capital extension: every step goes to the ACE working database.
TEST_F(AdvancedPages, AceModeFromACapitalExtension) {
    show(kDelete);
    ASSERT_EQ(std::system(("/usr/bin/python3 -c \"import openpyxl,sys\nwb=openpyxl.Workbook()\nws=wb.active\n"
                           "ws.title='数据'\n[ws.append(r) for r in [('编号','名称'),(1,'甲'),(2,'乙'),(3,'丙')]]\n"
                           "wb.save(sys.argv[1])\" " +
                           quoted(src("t.XLSX")))
                              .c_str()),
              0);
    w().get(ctl::选择框7)->set_checked(true);
    prompter_.answer_file(src("t.XLSX"));
    w().get(kDelete.source->open_button)->click();
    w().get(ctl::cx选择表名6)->set_current_index(0);
    w().get(kDelete.source->read_button)->click();
    const std::string before = work_tables(true);
    ASSERT_NE(before.find("table 1_1\ncolumns 编号,名称\n"), std::string::npos) << before;
    ASSERT_TRUE(w().get(ctl::超级表格8)->edit_cell(1, 0, "1_1"));
    condition_row(kDelete, 1, "", "1_1", "编号", "=", "2");
    run_to(kDelete, out("d.xlsx"));
    EXPECT_EQ(last_message(), "保存完毕！");
    EXPECT_EQ(w().get(ctl::通用对话框8)->filter(), ws::kAdvancedSaveFilterAce);
    const std::string back = read_back(out("d.xlsx"), "1_1");
    EXPECT_NE(back.find(",1_1\n编号|名称\n1|甲\n3|丙\n"), std::string::npos) << back;
    EXPECT_EQ(work_tables(true), before);
    EXPECT_FALSE(fs::exists(ws::work_database_path(false)));
}

// The rebuild drops and re-creates only the tables whose backup copy exists.
TEST_F(AdvancedPages, RebuildKeepsATableWithoutBackupCopy) {
    show(kUpdate);
    read_csv(kUpdate, "a.csv", kA, 2);
    read_csv(kUpdate, "b.csv", kB, 2);
    {
        tarnelo::engine::ado::Connection con;
        ASSERT_TRUE(con.open(ws::work_connection_string(false)));
        ASSERT_TRUE(con.execute("select * into 复制2_1 from 2_1 where F1 = 'k1'"));
        ASSERT_TRUE(con.execute("update 2_1 set F2 = 'changed'"));
        con.close();
    }
    tarnelo::advanced::rebuild_work_tables(*w().get(kUpdate.conditions->status.temp_tables),
                                           *w().get(kUpdate.source->opened_list));
    EXPECT_EQ(work_tables(),
              "table 1_1\ncolumns F1,F2\nindexes \nk1|1\nk2|2\nk3|3\nk4|4\nk5|5\n"
              "table 2_1\ncolumns F1,F2\nindexes \nk1|x\n");
}

}  // namespace
