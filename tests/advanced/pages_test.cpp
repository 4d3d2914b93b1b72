// The query, update and delete pages driven as a user drives them: sources opened and read through the
// scripted prompter, condition grids and update/delete grids edited cell by cell, lists double-clicked, the
// "导出最后结果" buttons clicked. Results are read back by independent readers (Python's csv, xlrd, dbfread,
// openpyxl, mdbtools), and the working database by Python's sqlite3 module.
// Each case is one row {setup, action, expected} on a fresh window, so that a fault fails the cases it touches.
#include "advanced/runs.h"
#include "engine/ado/ado.h"
#include "tests/advanced/pages_fixture.h"
#include "tests/support/page_cases.h"
#include "workspace/export_writer.h"

#include <cstdio>
#include <functional>
#include <tuple>

using namespace tarnelo::test::advanced_pages;

namespace {

// The fixture's steps, open to the cases' steps; `before` keeps the working tables as a setup left them.
class Cases : public AdvancedPages {
public:
    using AdvancedPages::condition_row;
    using AdvancedPages::last_message;
    using AdvancedPages::out;
    using AdvancedPages::prompter_;
    using AdvancedPages::read_back;
    using AdvancedPages::read_csv;
    using AdvancedPages::reference_into;
    using AdvancedPages::run_to;
    using AdvancedPages::show;
    using AdvancedPages::src;
    using AdvancedPages::w;
    using AdvancedPages::work_tables;
    std::string before;
};

using Table = tarnelo::test::PageCases<Cases>;
using Step = Table::Step;
using PageCase = Table::Case;
const auto all = &Table::all;

Step on(const Page& p) {
    return [&p](Cases& t) { t.show(p); };
}
Step csv(const Page& p, const std::string& name, const char* text, int columns) {
    return [&p, name, text, columns](Cases& t) { t.read_csv(p, name, text, columns); };
}
Step keep_tables = [](Cases& t) { t.before = t.work_tables(); };
Step skip(const Page& p, bool on) {
    return [&p, on](Cases& t) { t.w().get(p.conditions->skip_box)->set_checked(on); };
}
Step condition(const Page& p, int row, const std::string& connector, const std::string& table,
               const std::string& column, const std::string& op, const std::string& value) {
    return [=, &p](Cases& t) { t.condition_row(p, row, connector, table, column, op, value); };
}
// Row 1 compares F1 of 1_1 with a reference to F1 of 2_1, written by a double-click.
Step same_key_in_2_1(const Page& p) {
    return all({condition(p, 1, "", "1_1", "F1", "=", ""), [&p](Cases& t) { t.reference_into(p, 1, 4, 1, 0); }});
}
Step run_to(const Page& p, const std::string& file) {
    return [&p, file](Cases& t) { t.run_to(p, t.out(file)); };
}
Step says(const std::string& message) {
    return [=](Cases& t) { EXPECT_EQ(t.last_message(), message); };
}
Step fails_to_save = [](Cases& t) {
    EXPECT_EQ(t.last_message().rfind("保存失败\n", 0), 0u) << t.last_message();
    EXPECT_GT(t.last_message().size(), std::string("保存失败\n").size());
};
Step reads_back(const std::string& file, const std::string& text, const std::string& sheet = {}) {
    return [=](Cases& t) { EXPECT_EQ(t.read_back(t.out(file), sheet), text); };
}
Step no_file(const std::string& file) {
    return [=](Cases& t) { EXPECT_FALSE(fs::exists(t.out(file))); };
}
Step tables_as_before = [](Cases& t) { EXPECT_EQ(t.work_tables(), t.before); };
Step no_progress_during_message = [](Cases& t) { EXPECT_FALSE(t.prompter_.progress_during_message); };
const Step kNothing = [](Cases&) {};

class AdvancedCases : public Cases, public testing::WithParamInterface<PageCase> {};

TEST_P(AdvancedCases, GiveWhatTheUserExpects) { Table::run(GetParam(), *this); }

// ---- the condition grids, on each of the three pages ----------------------------------------------------------

struct GridCase {
    const char* name;
    std::function<void(Cases&, const Page&)> setup, action_and_expected;
};

void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class ConditionGrids : public Cases, public testing::WithParamInterface<std::tuple<Page, GridCase>> {};

TEST_P(ConditionGrids, FollowTheLoadedTables) {
    const Page& p = std::get<0>(GetParam());
    const GridCase& c = std::get<1>(GetParam());
    ASSERT_NO_FATAL_FAILURE(show(p));
    ASSERT_EQ(w().get(p.conditions->grid)->row_count(), 2);
    ASSERT_NO_FATAL_FAILURE(c.setup(*this, p));
    c.action_and_expected(*this, p);
    EXPECT_TRUE(prompter_.messages().empty());
}

void two_tables(Cases& t, const Page& p) {
    t.read_csv(p, "a.csv", kA, 2);
    t.read_csv(p, "c.csv", kC, 3);
}
// Two rows naming the two tables, the second joined by "或者".
void two_rows(Cases& t, const Page& p) {
    two_tables(t, p);
    ui::Grid* g = t.w().get(p.conditions->grid);
    ASSERT_TRUE(g->edit_cell(1, 1, "1_1"));
    t.w().get(p.conditions->add_button)->click();
    ASSERT_TRUE(g->edit_cell(2, 0, "或者"));
    ASSERT_TRUE(g->edit_cell(2, 1, "2_1"));
}

const GridCase kGridCases[] = {
    // the first row joins to nothing; with nothing loaded no table is offered
    {"NothingLoadedOffersNoTable", [](Cases&, const Page&) {},
     [](Cases& t, const Page& p) {
         ui::Grid* g = t.w().get(p.conditions->grid);
         EXPECT_FALSE(g->edit_cell(1, 0, "并且"));
         EXPECT_FALSE(g->edit_cell(1, 1, "1_1"));
         EXPECT_TRUE(g->column_dropdown_items(1).empty());
     }},
    {"LoadedTablesAreOfferedAndLaterRowsJoin", two_tables,
     [](Cases& t, const Page& p) {
         ui::Grid* g = t.w().get(p.conditions->grid);
         ASSERT_TRUE(g->edit_cell(1, 1, "1_1"));
         EXPECT_EQ(g->column_dropdown_items(1), (Strings{"", "1_1", "2_1"}));
         EXPECT_FALSE(g->edit_cell(1, 0, "并且"));
         EXPECT_EQ(g->cell_text(1, 0), "");
         t.w().get(p.conditions->add_button)->click();
         ASSERT_TRUE(g->edit_cell(2, 0, "或者"));
         EXPECT_EQ(g->column_dropdown_items(0), (Strings{"或者", "并且"}));
         EXPECT_TRUE(g->edit_cell(2, 1, "2_1"));
     }},
    // a column edit makes the row's table the page's current table first
    {"AColumnEditMakesTheRowsTableCurrent", two_rows,
     [](Cases& t, const Page& p) {
         ui::Grid* g = t.w().get(p.conditions->grid);
         ASSERT_TRUE(g->edit_cell(1, 2, "F2"));
         EXPECT_EQ(g->column_dropdown_items(2), (Strings{"", "F1", "F2"}));
         ASSERT_TRUE(g->edit_cell(2, 2, "F3"));
         EXPECT_EQ(g->column_dropdown_items(2), (Strings{"", "F1", "F2", "F3"}));
         for (auto list : {p.source->opened_list, p.conditions->status.files, p.conditions->status.temp_tables})
             EXPECT_EQ(t.w().get(list)->current_index(), 1) << list.name;
         EXPECT_EQ(t.w().get(p.conditions->status.columns)->items(), (Strings{"F1", "F2", "F3"}));
         EXPECT_EQ(t.w().get(p.source->structure_grid)->row_count(), 4);
     }},
    // the value cell shows the operator's help in the page's own box
    {"TheValueCellShowsTheOperatorsHelp", two_rows,
     [](Cases& t, const Page& p) {
         ui::Grid* g = t.w().get(p.conditions->grid);
         ASSERT_TRUE(g->edit_cell(1, 3, "Between"));
         EXPECT_EQ(g->column_dropdown_items(3).size(), 15u);
         EXPECT_FALSE(g->edit_cell(1, 3, "between"));
         ASSERT_TRUE(g->edit_cell(1, 4, "50 and 100"));
         const std::string between = t.w().get(p.conditions->help_box)->text();
         EXPECT_EQ(between.rfind("Between 表示在某个范围之内的值", 0), 0u) << between;
         ASSERT_TRUE(g->edit_cell(2, 3, "我要自己输入条件"));
         ASSERT_TRUE(g->edit_cell(2, 4, "[1_1].F2 Is Null"));
         EXPECT_EQ(t.w().get(p.conditions->help_box)->text().rfind("如果您熟悉jet-sql语句", 0), 0u);
         for (const Page* other : {&kQuery, &kUpdate, &kDelete})
             if (other->conditions->help_box.name != p.conditions->help_box.name) {
                 EXPECT_EQ(t.w().get(other->conditions->help_box)->text(), "") << other->conditions->help_box.name;
             }
         g->set_cell_text(2, 3, "between");
         ASSERT_TRUE(g->edit_cell(2, 4, "x"));
         EXPECT_EQ(t.w().get(p.conditions->help_box)->text(), "");
     }},
    // a double-click writes the column reference into whatever cell is current
    {"ADoubleClickWritesAReferenceIntoTheCurrentCell", two_rows,
     [](Cases& t, const Page& p) {
         ui::Grid* g = t.w().get(p.conditions->grid);
         t.reference_into(p, 1, 4, 0, 0);
         EXPECT_EQ(g->cell_text(1, 4), "[1_1]![F1]");
         t.reference_into(p, 2, 1, 1, 2);
         EXPECT_EQ(g->cell_text(2, 1), "[2_1]![F3]");
     }},
    // three more rows, then the last one goes with its contents; down to the caption row, and one click more;
    // a double-click then has no cell to write into
    {"RowsComeAndGo", two_rows,
     [](Cases& t, const Page& p) {
         ui::Grid* g = t.w().get(p.conditions->grid);
         for (int i = 0; i < 3; ++i) t.w().get(p.conditions->add_button)->click();
         EXPECT_EQ(g->row_count(), 6);
         g->set_cell_text(5, 4, "last");
         t.w().get(p.conditions->remove_button)->click();
         EXPECT_EQ(g->row_count(), 5);
         t.w().get(p.conditions->add_button)->click();
         EXPECT_EQ(g->cell_text(5, 4), "");
         for (int i = 0; i < 6; ++i) t.w().get(p.conditions->remove_button)->click();
         EXPECT_EQ(g->row_count(), 1);
         t.w().get(p.conditions->status.columns)->double_click(0);
         EXPECT_EQ(g->cell_text(0, 4), "输入自定义内容");
     }},
};

INSTANTIATE_TEST_SUITE_P(Pages, ConditionGrids,
                         testing::Combine(testing::Values(kQuery, kUpdate, kDelete), testing::ValuesIn(kGridCases)),
                         [](const testing::TestParamInfo<std::tuple<Page, GridCase>>& i) {
                             return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
                         });

// ---- the update-values and delete-target grids ----------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    ValueGrids, AdvancedCases,
    testing::Values(
        // the new rows of the update-values grid bring their "," and "="
        PageCase{"UpdateRowsBringCommaAndEquals", on(kUpdate),
                 [](Cases& t) {
                     for (int i = 0; i < 2; ++i) t.w().get(ctl::增加一列条件按钮2)->click();
                 },
                 [](Cases& t) {
                     ui::Grid* values = t.w().get(ctl::超级表格5);
                     ASSERT_EQ(values->row_count(), 4);
                     for (int r = 2; r <= 3; ++r) {
                         EXPECT_EQ(values->cell_text(r, 0), ",");
                         EXPECT_EQ(values->cell_text(r, 2), "=");
                     }
                     EXPECT_EQ(values->cell_text(1, 2), "");
                 }},
        // the "," and "=" cells refuse the user's edits; a column picked in the structure grid lands in the
        // current cell, also a "," cell
        PageCase{"UpdateValuesFollowTheLoadedTables",
                 all({on(kUpdate),
                      [](Cases& t) {
                          for (int i = 0; i < 2; ++i) t.w().get(ctl::增加一列条件按钮2)->click();
                      },
                      csv(kUpdate, "a.csv", kA, 2), csv(kUpdate, "c.csv", kC, 3)}),
                 [](Cases& t) { ASSERT_TRUE(t.w().get(ctl::超级表格5)->edit_cell(1, 0, "2_1")); },
                 [](Cases& t) {
                     ui::Grid* values = t.w().get(ctl::超级表格5);
                     EXPECT_EQ(values->cell_text(1, 2), "=");
                     EXPECT_EQ(values->column_dropdown_items(0), (Strings{"", "1_1", "2_1"}));
                     EXPECT_FALSE(values->edit_cell(2, 0, "x"));
                     for (int r = 1; r <= 3; ++r) EXPECT_FALSE(values->edit_cell(r, 2, "<")) << r;
                     EXPECT_EQ(values->cell_text(2, 0), ",");
                     ASSERT_TRUE(values->edit_cell(2, 1, "anything at all"));
                     ASSERT_TRUE(values->edit_cell(2, 3, "'v'"));
                     values->set_current_cell(2, 0);
                     t.w().get(ctl::超级表格3)->begin_edit(1, 0);
                     EXPECT_EQ(values->cell_text(2, 0), "[2_1].F1");
                 }},
        PageCase{"DeleteTargetFollowsTheLoadedTables", all({on(kDelete), csv(kDelete, "a.csv", kA, 2)}),
                 [](Cases& t) {
                     ui::Grid* target = t.w().get(ctl::超级表格8);
                     ASSERT_TRUE(target->edit_cell(1, 0, "1_1"));
                     EXPECT_EQ(target->column_dropdown_items(0), (Strings{"", "1_1"}));
                     t.read_csv(kDelete, "c.csv", kC, 3);
                 },
                 [](Cases& t) {
                     ui::Grid* target = t.w().get(ctl::超级表格8);
                     ASSERT_TRUE(target->edit_cell(1, 0, "2_1"));
                     EXPECT_EQ(target->column_dropdown_items(0), (Strings{"", "1_1", "2_1"}));
                 }}),
    Table::name);

// ---- the query --------------------------------------------------------------------------------------------------

// Three tables, the result columns picked in the structure grid: F1 of 1_1, F2 of 2_1, F3 of 3_1.
const Step kThreeTablesPicked = all(
    {on(kQuery), csv(kQuery, "a.csv", kA, 2), csv(kQuery, "b.csv", kB, 2), csv(kQuery, "c.csv", kC, 3), [](Cases& t) {
         ui::ListBox* temp = t.w().get(kQuery.conditions->status.temp_tables);
         for (auto [entry, field] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 3}}) {
             temp->double_click(entry);
             t.w().get(ctl::超级表格1)->begin_edit(field, 0);
         }
         ASSERT_EQ(t.w().get(ctl::列表框10)->items(), (Strings{"1_1.F1", "2_1.F2", "3_1.F3"}));
     }});
// A condition: same key in row n of 1_1 and 2_1, or F2 of 1_1 is '5'.
const Step kQueryCondition =
    all({skip(kQuery, false), same_key_in_2_1(kQuery), condition(kQuery, 2, "或者", "1_1", "F2", "=", "'5'")});
const char* const kConditionRows = "F1|F2|F3\nk1|x|p\nk3|z|r\nk5||\n";

INSTANTIATE_TEST_SUITE_P(
    Query, AdvancedCases,
    testing::Values(
        PageCase{
            "SkippedConditionsJoinTheTablesRowByRow", kThreeTablesPicked,
            all({skip(kQuery, true), run_to(kQuery, "q.csv")}),
            all({says("保存完毕！"), no_progress_during_message,
                 [](Cases& t) { EXPECT_EQ(t.w().get(ctl::file_dialogs.save)->filter(), ws::kAdvancedSaveFilterJet); },
                 reads_back("q.csv", "F1|F2|F3\nk1|x|p\nk2|y|q\nk3|z|r\nk4||\nk5||\n")})},
        // a capital extension
        PageCase{"ConditionWithAReference", kThreeTablesPicked, all({kQueryCondition, run_to(kQuery, "q.XLS")}),
                 all({[](Cases& t) { EXPECT_EQ(t.w().get(kQuery.conditions->grid)->cell_text(1, 4), "[2_1]![F1]"); },
                      says("保存完毕！"),
                      reads_back("q.XLS", std::string("sheets:高级查询\n") + kConditionRows, "高级查询")})},
        // again, to another format: same rows, no second row-number column or index
        PageCase{"AgainToAnotherFormat", all({kThreeTablesPicked, kQueryCondition, run_to(kQuery, "q.XLS")}),
                 run_to(kQuery, "q.dbf"),
                 all({says("保存完毕！"), reads_back("q.dbf", kConditionRows),
                      [](Cases& t) {
                          const std::string tables = t.work_tables();
                          for (const char* table : {"table 1_1\ncolumns F1,F2,access_临时id\nindexes idx1\n",
                                                    "table 2_1\ncolumns F1,F2,access_临时id\nindexes idx2\n",
                                                    "table 3_1\ncolumns F1,F2,F3,access_临时id\nindexes idx3\n",
                                                    "table 高级查询\ncolumns F1,F2,F3\n"})
                              EXPECT_NE(tables.find(table), std::string::npos) << table << "\n" << tables;
                      }})},
        // cancelled: nothing is deleted, dropped or run
        PageCase{"CancelledRunsNothing",
                 all({kThreeTablesPicked, kQueryCondition, run_to(kQuery, "q.XLS"), keep_tables}),
                 [](Cases& t) {
                     std::ofstream(t.out("keep.csv")) << "kept\n";
                     t.prompter_.answer_cancel();
                     t.w().get(kQuery.steps_run->run_button)->click();
                 },
                 all({reads_back("keep.csv", "kept\n"), tables_as_before})},
        // the query's own statement fails (no result column): the error is shown and no file is left
        PageCase{"FailedStatementLeavesNoFile", all({kThreeTablesPicked, kQueryCondition}),
                 all({[](Cases& t) { t.w().get(ctl::按钮16)->click(); }, run_to(kQuery, "empty.mdb")}),
                 all({fails_to_save, no_file("empty.mdb")})},
        // an extension the mode does not offer writes nothing
        PageCase{"AnExtensionOfTheOtherMode", all({kThreeTablesPicked, kQueryCondition}), run_to(kQuery, "q.xlsx"),
                 all({[](Cases& t) { EXPECT_EQ(t.last_message().rfind("保存失败", 0), 0u); }, no_file("q.xlsx")})},
        PageCase{"AnExtensionOfNoFormat", all({kThreeTablesPicked, kQueryCondition}), run_to(kQuery, "q.doc"),
                 all({says("保存失败\n不能保存为“q.doc”：只能保存为 .dbf、.xls、.csv、.txt 或 .mdb 文件。"),
                      no_file("q.doc")})}),
    Table::name);

// ---- the update: only the saved file changes -------------------------------------------------------------------

// Two tables; the values grid sets F1 of 1_1 (picked in the structure grid) to 5 and F2 to 'a'.
const Step kUpdateValues =
    all({on(kUpdate), csv(kUpdate, "a.csv", kA, 2), csv(kUpdate, "b.csv", kB, 2), keep_tables, [](Cases& t) {
             ui::Grid* values = t.w().get(ctl::超级表格5);
             ASSERT_TRUE(values->edit_cell(1, 0, "1_1"));
             t.w().get(kUpdate.conditions->status.temp_tables)->double_click(0);
             values->set_current_cell(1, 1);
             t.w().get(ctl::超级表格3)->begin_edit(1, 0);
             ASSERT_TRUE(values->edit_cell(1, 3, "5"));
             t.w().get(ctl::增加一列条件按钮2)->click();
             ASSERT_TRUE(values->edit_cell(2, 1, "[1_1].F2"));
             ASSERT_TRUE(values->edit_cell(2, 3, "'a'"));
         }});

INSTANTIATE_TEST_SUITE_P(
    Update, AdvancedCases,
    testing::Values(
        PageCase{"SkippedConditionsChangeEveryRow", kUpdateValues, all({skip(kUpdate, true), run_to(kUpdate, "u.Dbf")}),
                 all({says("操作完毕！"), no_progress_during_message,
                      reads_back("u.Dbf", "F1|F2\n5|a\n5|a\n5|a\n5|a\n5|a\n"), tables_as_before})},
        // a condition on the other table, written by a double-click: every row of 1_1 whose key 2_1 holds
        PageCase{
            "ConditionOnTheOtherTable", kUpdateValues, all({same_key_in_2_1(kUpdate), run_to(kUpdate, "u.csv")}),
            all({says("操作完毕！"), reads_back("u.csv", "F1|F2\n5|a\nk2|2\n5|a\nk4|4\nk5|5\n"), tables_as_before})},
        // only 2_1 changes while row 1 names 1_1: 1_1 is saved as it was
        PageCase{"OnlyTheOtherTableChanges", all({kUpdateValues, same_key_in_2_1(kUpdate)}),
                 all({[](Cases& t) {
                          ui::Grid* values = t.w().get(ctl::超级表格5);
                          values->set_cell_text(1, 1, "[2_1].F2");
                          values->set_cell_text(2, 1, "[2_1].F1");
                      },
                      run_to(kUpdate, "same.csv")}),
                 all({says("操作完毕！"), reads_back("same.csv", "F1|F2\nk1|1\nk2|2\nk3|3\nk4|4\nk5|5\n"),
                      tables_as_before})},
        // an empty row still brings "," and "=": the update fails, nothing is saved, the tables are as before
        PageCase{"AnEmptyRowFailsTheWholeUpdate", all({kUpdateValues, same_key_in_2_1(kUpdate)}),
                 all({[](Cases& t) { t.w().get(ctl::增加一列条件按钮2)->click(); }, run_to(kUpdate, "bad.xls")}),
                 all({[](Cases& t) { EXPECT_EQ(t.last_message().rfind("保存失败\n", 0), 0u) << t.last_message(); },
                      no_file("bad.xls"), tables_as_before,
                      [](Cases& t) {
                          EXPECT_EQ(t.before.find("复制"), std::string::npos);
                          EXPECT_EQ(t.before.find("access_临时id"), std::string::npos);
                      }})}),
    Table::name);

// ---- the delete: the FROM list follows the value cells ------------------------------------------------------------

const Step kDeleteFrom1_1 = all({on(kDelete), csv(kDelete, "a.csv", kA, 2), csv(kDelete, "b.csv", kB, 2), keep_tables,
                                 [](Cases& t) { ASSERT_TRUE(t.w().get(ctl::超级表格8)->edit_cell(1, 0, "1_1")); }});

INSTANTIATE_TEST_SUITE_P(
    Delete, AdvancedCases,
    testing::Values(
        // plain values: from 1_1 alone
        PageCase{"PlainValuesDeleteFromTheTargetAlone", kDeleteFrom1_1,
                 all({condition(kDelete, 1, "", "1_1", "F2", ">", "'3'"), run_to(kDelete, "d.mdb")}),
                 all({says("保存完毕！"), reads_back("d.mdb", "tables:1_1\nF1|F2\nk1|1\nk2|2\nk3|3\n", "1_1"),
                      tables_as_before})},
        // a reference to 2_1 in a value: from every loaded table
        PageCase{"AReferenceDeletesFromEveryLoadedTable", kDeleteFrom1_1,
                 all({same_key_in_2_1(kDelete), run_to(kDelete, "d.txt")}),
                 all({says("保存完毕！"), reads_back("d.txt", "F1|F2\nk2|2\nk4|4\nk5|5\n"), tables_as_before})},
        // skipped conditions with that reference still join 2_1: every row goes
        PageCase{"SkippedConditionsWithAReferenceStillJoin", all({kDeleteFrom1_1, same_key_in_2_1(kDelete)}),
                 all({skip(kDelete, true), run_to(kDelete, "all.xls")}),
                 all({says("保存完毕！"), reads_back("all.xls", "sheets:1_1\nF1|F2\n", "1_1"), tables_as_before,
                      no_progress_during_message})}),
    Table::name);

// ---- a temp name that stands twice, and one whose read failed ----------------------------------------------------

// A third file read under the first entry's number: its read fails, 1_1 is registered again.
const Step kNameTwice =
    all({on(kUpdate), csv(kUpdate, "a.csv", kA, 2), csv(kUpdate, "b.csv", kB, 2),
         [](Cases& t) {
             std::ofstream(t.src("c.csv")) << kC;
             t.prompter_.answer_file(t.src("c.csv"));
             t.w().get(kUpdate.source->open_button)->click();
             t.w().get(kUpdate.source->count_box)->setText("3");
             t.w().get(kUpdate.source->opened_list)->set_current_index(0);
             t.w().get(kUpdate.source->read_button)->click();
             EXPECT_EQ(t.last_message(), "读入失败！\n表“1_1”已存在。");
             ASSERT_EQ(t.w().get(kUpdate.conditions->status.temp_tables)->items(), (Strings{"1_1", "2_1", "1_1"}));
         },
         keep_tables,
         [](Cases& t) {
             ui::Grid* values = t.w().get(ctl::超级表格5);
             ASSERT_TRUE(values->edit_cell(1, 0, "2_1"));
             ASSERT_TRUE(values->edit_cell(1, 1, "[2_1].F2"));
             ASSERT_TRUE(values->edit_cell(1, 3, "[1_1].F2"));
             t.condition_row(kUpdate, 1, "", "2_1", "F1", "=", "");
             t.reference_into(kUpdate, 1, 4, 0, 0);
         }});

INSTANTIATE_TEST_SUITE_P(
    TempNames, AdvancedCases,
    testing::Values(
        PageCase{"ANameThatStandsTwice", kNameTwice, run_to(kUpdate, "r.csv"),
                 all({says("操作完毕！"), reads_back("r.csv", "F1|F2\nk1|1\nzz|y\nk3|3\n"), tables_as_before})},
        // a source gone before its read: its name stands for no table, and the update names no such table
        PageCase{"ASourceGoneBeforeItsRead",
                 all({kNameTwice,
                      [](Cases& t) {
                          std::ofstream(t.src("d.csv")) << kC;
                          t.prompter_.answer_file(t.src("d.csv"));
                          t.w().get(kUpdate.source->open_button)->click();
                          std::filesystem::remove(t.src("d.csv"));
                          t.w().get(kUpdate.source->read_button)->click();
                          ASSERT_EQ(t.w().get(kUpdate.conditions->status.temp_tables)->items().back(), "4_1");
                      }}),
                 run_to(kUpdate, "r2.csv"),
                 all({says("操作完毕！"), reads_back("r2.csv", "F1|F2\nk1|1\nzz|y\nk3|3\n"), tables_as_before})}),
    Table::name);

TEST_F(AdvancedPages, QueryWithNothingLoadedRunsNoStatement) {
    show(kQuery);
    std::ofstream(out("old.csv")) << "old\n";
    run_to(kQuery, out("old.csv"));
    EXPECT_EQ(prompter_.messages(), (Strings{tarnelo::advanced::kNothingLoaded}));
    // the chosen file is replaced only by a complete result: with nothing written it stays as it was
    EXPECT_EQ(read_back(out("old.csv")), "old\n");
    EXPECT_FALSE(fs::exists(ws::work_database_path(false)));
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
