// Drives the quick page as a user would: files opened and read through the scripted prompter, compare
// columns and result columns set, buttons clicked; results read back by Python's csv module and openpyxl.
// Each case is one row {setup, action, expected} on a fresh window, so that a fault fails the cases it touches.
#include "app/main_window.h"
#include "app/shell.h"
#include "platform/fs/fs.h"
#include "quick/dialogs.h"
#include "quick/wiring.h"
#include "tests/support/command_output.h"
#include "tests/support/page_cases.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/test_application.h"
#include "workspace/wiring.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

using tarnelo::app::MainWindow;
namespace fs = tarnelo::fs;
using tarnelo::test::ScopedPrompter;
using tarnelo::test::ScriptedPrompter;

namespace ctl = tarnelo::app::ctl;
namespace dlg = tarnelo::quick::dlg;
using tarnelo::app::find_control;
using Button = tarnelo::app::Control<QPushButton>;
using Rows = std::multiset<std::string>;
using Strings = std::vector<std::string>;

namespace {

class QuickPage : public testing::Test {
public:
    void SetUp() override {
        tarnelo::test::test_application();
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        folder_ = std::filesystem::temp_directory_path() / ("tarnelo_quick_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "src");
        fs::set_program_folder_override(folder_.string());
        window_ = std::make_unique<MainWindow>();
        tarnelo::workspace::wire_main_window(*window_);
        tarnelo::quick::wire_main_window(*window_);
        tarnelo::app::reset_workspace(*window_);
        scoped_ = std::make_unique<ScopedPrompter>(prompter_);
    }
    void TearDown() override {
        scoped_.reset();
        window_.reset();
        fs::set_program_folder_override("");
        std::filesystem::remove_all(folder_);
    }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    // Opens and reads a CSV of `columns` columns on the quick page.
    void read_csv(const std::string& name, const std::string& text, int columns) {
        std::ofstream(path("src/" + name)) << text;
        prompter_.answer_file(path("src/" + name));
        w().get(ctl::quick_source.open_button)->click();
        w().get(ctl::quick_source.count_box)->setText(QString::number(columns));
        w().get(ctl::quick_source.read_button)->click();
    }
    // Writes a one-sheet workbook with openpyxl (rows as a Python list of lists, the first the header) and
    // opens and reads it on the quick page, first row as header.
    void read_workbook(const std::string& name, const std::string& rows) {
        const std::string src = path("src/" + name);
        std::string cmd =
            "/usr/bin/python3 -c \"import openpyxl,sys\nwb=openpyxl.Workbook();ws=wb.active;ws.title='S'\n"
            "[ws.append(r) for r in " +
            rows + "]\nwb.save(sys.argv[1])\" " + tarnelo::test::shell_quoted(src);
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        prompter_.answer_file(src);
        w().get(ctl::quick_source.open_button)->click();
        w().get(ctl::quick_source.table_combo)->set_current_index(0);
        w().get(ctl::quick_source.header_box)->set_checked(true);
        w().get(ctl::quick_source.read_button)->click();
    }
    MainWindow& w() { return *window_; }
    void set_compare(const std::string& c1, const std::string& c2) {
        w().get(ctl::quick_compare.compare_grid)->set_cell_text(1, 0, c1);
        w().get(ctl::quick_compare.compare_grid)->set_cell_text(1, 1, c2);
    }
    void set_result(const Strings& cols) {
        w().get(ctl::quick_compare.result_columns)->clear_items();
        for (const auto& c : cols) w().get(ctl::quick_compare.result_columns)->add_item(c);
    }
    std::string last_message() const { return prompter_.messages().empty() ? "" : prompter_.messages().back(); }

    // Lines a Python program prints about a file, one element each.
    Rows printed(const std::string& program, const std::string& file, const std::string& arg = {}) {
        std::istringstream out(tarnelo::test::command_output("/usr/bin/python3 -c \"" + program + "\" " +
                                                             tarnelo::test::shell_quoted(file) + " " +
                                                             tarnelo::test::shell_quoted(arg)));
        Rows rows;
        for (std::string line; std::getline(out, line);) rows.insert(line);
        return rows;
    }
    // Data rows of a CSV file as Python's csv module reads them (header line left out), one "a|b|c" each.
    Rows csv_rows(const std::string& file) {
        return printed(
            "import csv,sys\nr=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig')))\n"
            "[print('|'.join(x)) for x in r[1:]]",
            path(file));
    }
    // Every row of a workbook's sheet as openpyxl reads it, header included.
    Rows sheet_rows(const std::string& file, const std::string& sheet) {
        return printed(
            "import openpyxl,sys\nwb=openpyxl.load_workbook(open(sys.argv[1],'rb'))\n"
            "[print('|'.join(str(c) for c in r)) for r in wb[sys.argv[2]].iter_rows(values_only=True)]",
            path(file), sheet);
    }

    std::filesystem::path folder_;
    std::unique_ptr<MainWindow> window_;
    ScriptedPrompter prompter_;
    std::unique_ptr<ScopedPrompter> scoped_;
};

// ---- the steps of a case ---------------------------------------------------------------------------------------

using Cases = tarnelo::test::PageCases<QuickPage>;
using Step = Cases::Step;
using PageCase = Cases::Case;
const auto all = &Cases::all;

Step csv(const std::string& name, const std::string& text, int columns) {
    return [=](QuickPage& p) { p.read_csv(name, text, columns); };
}
Step book(const std::string& name, const std::string& rows) {
    return [=](QuickPage& p) { p.read_workbook(name, rows); };
}
Step tables_are(const Strings& tables) {
    return [=](QuickPage& p) { ASSERT_EQ(p.w().get(ctl::quick_status.temp_tables)->items(), tables); };
}
Step compare(const std::string& c1, const std::string& c2) {
    return [=](QuickPage& p) { p.set_compare(c1, c2); };
}
Step result(const Strings& columns) {
    return [=](QuickPage& p) { p.set_result(columns); };
}
Step click(Button b) {
    return [=](QuickPage& p) { p.w().get(b)->click(); };
}
// The button, its save dialog answered with the file.
Step save(Button b, const std::string& file) {
    return [=](QuickPage& p) {
        p.prompter_.answer_file(p.path(file));
        p.w().get(b)->click();
    };
}
// The button, each dialog it opens handled by `modal`, then its save dialog answered with the file (if any).
Step in_dialog(Button b, std::function<void(QuickPage&, QDialog&)> modal, const std::string& file = {}) {
    return [=](QuickPage& p) {
        p.prompter_.on_modal([&p, modal](QDialog& d) { modal(p, d); });
        if (!file.empty()) p.prompter_.answer_file(p.path(file));
        p.w().get(b)->click();
    };
}
Step says(const std::string& message) {
    return [=](QuickPage& p) { EXPECT_EQ(p.last_message(), message); };
}
Step says_part(const std::string& part) {
    return [=](QuickPage& p) { EXPECT_NE(p.last_message().find(part), std::string::npos) << p.last_message(); };
}
Step csv_gives(const std::string& file, const Rows& rows) {
    return [=](QuickPage& p) { EXPECT_EQ(p.csv_rows(file), rows); };
}
Step sheet_gives(const std::string& file, const std::string& sheet, const Rows& rows) {
    return [=](QuickPage& p) { EXPECT_EQ(p.sheet_rows(file, sheet), rows); };
}
Step no_file(const std::string& file) {
    return [=](QuickPage& p) { EXPECT_FALSE(std::filesystem::exists(p.path(file))); };
}
Step save_dialogs_asked(size_t n) {
    return [=](QuickPage& p) { EXPECT_EQ(p.prompter_.file_requests().size(), n); };
}

// Picks the rows of a dialog's list, each made current and selected.
void pick(QDialog& d, const tarnelo::app::Control<tarnelo::ui::ListBox>& list, std::vector<int> rows) {
    auto* l = find_control(d, list);
    for (int r : rows) {
        l->set_current_index(r);
        l->item(r)->setSelected(true);
    }
}
void ok(QDialog& d) { find_control(d, dlg::确定按钮)->click(); }
std::function<void(QuickPage&, QDialog&)> pick_and_ok(std::vector<int> rows) {
    return [rows](QuickPage&, QDialog& d) {
        pick(d, dlg::列表框1, rows);
        ok(d);
    };
}

class QuickCases : public QuickPage, public testing::WithParamInterface<PageCase> {};

TEST_P(QuickCases, GiveWhatTheUserExpects) { Cases::run(GetParam(), *this); }

const char* const kCompared = "对比完毕，保存完毕！";
const char* const kRemoved = "删除完毕，保存成功！";
const char* const kDone = "操作完毕，保存完毕！";

// ---- two tables compared on one column -------------------------------------------------------------------------

const Step kTwoCsvTables = all({csv("a.csv", "k1,x\nk2,y\nK3,z\nＫ-4 ,w\n", 2), csv("b.csv", "k2,p\nk3,q\nk4,r\n", 2),
                                tables_are({"1_1", "2_1"}), compare("1_1.F1", "2_1.F1")});
// Keys from spreadsheets carry trailing blanks and letters in other cases; Jet's = meets them all.
const Step kKeysInOtherCases = all({csv("a.csv", "ef3 ,x\nÉcole,y\nＡ1,z\n k5,w\n", 2),
                                    csv("b.csv", "ef3,p\nécole  ,q\nａ1,r\nk5,s\n", 2), compare("1_1.F1", "2_1.F1")});

INSTANTIATE_TEST_SUITE_P(
    TwoTables, QuickCases,
    testing::Values(
        // text compares without regard to letter case
        PageCase{"CommonRows", all({kTwoCsvTables, result({"1_1.F1", "1_1.F2", "2_1.F2"})}),
                 save(ctl::取交集, "common.csv"),
                 all({says(kCompared), csv_gives("common.csv", {"k2|y|p", "K3|z|q"})})},
        // a second run meets idx1/idx2 and the old result table, and still works
        PageCase{"CommonRowsTwice", all({kTwoCsvTables, result({"1_1.F1", "1_1.F2", "2_1.F2"})}),
                 all({save(ctl::取交集, "common.csv"), save(ctl::取交集, "common2.csv")}),
                 all({says(kCompared), csv_gives("common2.csv", {"k2|y|p", "K3|z|q"})})},
        // table one minus table two refuses a column of table two; the refused entry stays selected and no
        // save dialog comes
        PageCase{"MinusRefusesAColumnOfTheOtherTable", all({kTwoCsvTables, result({"1_1.F1", "1_1.F2", "2_1.F2"})}),
                 save(ctl::取表一不含表二, "never.csv"),
                 all({says("用此方法时，结果表中不能含表二的数据列"),
                      [](QuickPage& p) {
                          EXPECT_EQ(p.w().get(ctl::quick_compare.result_columns)->current_index(), 2);
                          EXPECT_EQ(p.prompter_.pending_answers(), 1u);
                      },
                      no_file("never.csv")})},
        PageCase{"TableOneMinusTableTwoToACapitalExtension", all({kTwoCsvTables, result({"1_1.F1", "1_1.F2"})}),
                 save(ctl::取表一不含表二, "minus.CSV"),
                 all({says(kCompared), csv_gives("minus.CSV", {"k1|x", "Ｋ-4 |w"})})},
        PageCase{"TableTwoMinusTableOne", all({kTwoCsvTables, result({"2_1.F1"})}),
                 save(ctl::取表二不含表一, "minus2.csv"), all({says(kCompared), csv_gives("minus2.csv", {"k4"})})},
        // "Ｋ-4 " folds to "K4" and meets "k4"
        PageCase{"SimilarRowsFoldFullWidthAndBlanks", all({kTwoCsvTables, result({"1_1.F2", "2_1.F2"})}),
                 save(ctl::取表一和表二的相似数按钮, "similar.csv"),
                 all({says(kCompared), csv_gives("similar.csv", {"y|p", "z|q", "w|r"})})},
        // Jet mode with an extension none of the five
        PageCase{"JetModeRefusesAnotherExtension", all({kTwoCsvTables, result({"1_1.F2", "2_1.F2"})}),
                 save(ctl::取交集, "out.xlsx"),
                 all({says("保存失败\n不能保存为“out.xlsx”：只能保存为 .dbf、.xls、.csv、.txt 或 .mdb 文件。"),
                      no_file("out.xlsx")})},
        PageCase{"CommonRowsMeetTrailingBlanksAndOtherCases", all({kKeysInOtherCases, result({"1_1.F2", "2_1.F2"})}),
                 save(ctl::取交集, "common.csv"),
                 all({says(kCompared), csv_gives("common.csv", {"x|p", "y|q", "z|r"})})},
        PageCase{"MinusCountsALeadingBlank", all({kKeysInOtherCases, result({"1_1.F2"})}),
                 save(ctl::取表一不含表二, "minus.csv"), csv_gives("minus.csv", {"w"})},
        // a result column of a table that is not loaded: the statement fails, with the database's text
        PageCase{"FailedStatementIsReportedWithTheDatabaseText",
                 all({csv("a.csv", "k1,x\n", 2), csv("b.csv", "k1,p\n", 2), compare("1_1.F1", "2_1.F1"),
                      result({"9_9.F1"})}),
                 save(ctl::取交集, "bad.xls"),
                 all({[](QuickPage& p) {
                          ASSERT_EQ(p.last_message().rfind("保存失败\n", 0), 0u) << p.last_message();
                          EXPECT_GT(p.last_message().size(), std::string("保存失败\n").size());
                      },
                      no_file("bad.xls")})},
        // The similar-rows fold keeps a number's point and sign, and compares long values whole like the
        // others; the key columns are gone again afterwards.
        PageCase{
            "SimilarRowsKeepNumbersAndCompareLongValues",
            all({csv("a.csv", "12\n-5\nＫ-4 \n－５\n" + std::string(300, 'x') + "!\n", 1),
                 csv("b.csv", "1.2\n5\nk4\n-5\n" + std::string(300, 'x') + "\n" + std::string(300, 'x') + "y\n", 1),
                 compare("1_1.F1", "2_1.F1"), result({"1_1.F1", "2_1.F1"})}),
            save(ctl::取表一和表二的相似数按钮, "similar.csv"),
            all({says(kCompared),
                 csv_gives("similar.csv",
                           {"Ｋ-4 |k4", "-5|-5", "－５|-5", std::string(300, 'x') + "!|" + std::string(300, 'x')}),
                 [](QuickPage& p) {
                     p.w().get(ctl::quick_source.opened_list)->double_click(0);
                     EXPECT_EQ(p.w().get(ctl::quick_status.columns)->items(), Strings{"F1"});
                 }})}),
    Cases::name);

// Result and compare columns whose names are no plain names ("unit price", "a,b", "from", "2024") work in every
// statement of the page: the three comparisons, the similar rows and the merge with a count.
const Step kOddNames =
    all({book("a.xlsx", "[['unit price','a,b','from'],['k1','x',1],['k2','y',2],['Ｋ-3','z',3],['k2','y',2]]"),
         book("b.xlsx", "[['unit price','2024'],['k2','p'],['k3','q'],['k4','r']]"), tables_are({"1_1", "2_1"}),
         [](QuickPage& p) { ASSERT_TRUE(p.prompter_.messages().empty()) << p.prompter_.messages().front(); },
         compare("1_1.unit price", "2_1.unit price")});

INSTANTIATE_TEST_SUITE_P(
    ColumnNamesThatAreNoPlainNames, QuickCases,
    testing::Values(
        PageCase{"CommonRows", all({kOddNames, result({"1_1.unit price", "1_1.a,b", "2_1.2024"})}),
                 save(ctl::取交集, "common.xlsx"),
                 all({says(kCompared),
                      sheet_gives("common.xlsx", "表一表二共有数", {"unit price|a,b|2024", "k2|y|p", "k2|y|p"})})},
        PageCase{"TableOneMinusTableTwo", all({kOddNames, result({"1_1.unit price", "1_1.from"})}),
                 save(ctl::取表一不含表二, "minus1.xlsx"),
                 all({says(kCompared),
                      sheet_gives("minus1.xlsx", "表一中不含表二数", {"unit price|from", "k1|1", "Ｋ-3|3"})})},
        PageCase{"TableTwoMinusTableOne", all({kOddNames, result({"2_1.unit price", "2_1.2024"})}),
                 save(ctl::取表二不含表一, "minus2.xlsx"),
                 all({says(kCompared),
                      sheet_gives("minus2.xlsx", "表二中不含表一数", {"unit price|2024", "k3|q", "k4|r"})})},
        PageCase{"SimilarRows", all({kOddNames, result({"1_1.a,b", "2_1.2024"})}),
                 save(ctl::取表一和表二的相似数按钮, "similar.xlsx"),
                 all({says(kCompared),
                      sheet_gives("similar.xlsx", "表一在表二中的相似数", {"a,b|2024", "y|p", "y|p", "z|q"})})},
        // merge equal rows of "unit price" and "a,b" with a count, on table one
        PageCase{"MergeWithACount",
                 all({kOddNames, [](QuickPage& p) { p.w().get(ctl::quick_status.files)->set_current_index(0); }}),
                 in_dialog(ctl::快捷合并相同行统计笔数, pick_and_ok({0, 1}), "count.xlsx"),
                 all({says(kDone),
                      [](QuickPage& p) {
                          auto counted = p.sheet_rows("count.xlsx", "合并相同行统计笔数结果");
                          EXPECT_EQ(counted.count("k2|y|2"), 1u);
                          EXPECT_EQ(counted.size(), 4u);  // header and three groups
                      }})}),
    Cases::name);

// ---- refusals before anything is asked -------------------------------------------------------------------------

Step guard_refuses(Button b) {
    return [b](QuickPage& p) {
        p.prompter_.clear_messages();
        p.w().get(b)->click();
        EXPECT_EQ(p.last_message(), "还没有完成初始化") << b.name;
        EXPECT_EQ(p.prompter_.modal_count(), 0);
    };
}
// A file opened and not read: the buttons of the single-table operations meet the guard.
const Step kOpenedNotRead = [](QuickPage& p) {
    std::ofstream(p.path("src/c.csv")) << "1\n";
    p.prompter_.answer_file(p.path("src/c.csv"));
    p.w().get(ctl::quick_source.open_button)->click();
};
const Step kNothing = [](QuickPage&) {};

INSTANTIATE_TEST_SUITE_P(
    Refusals, QuickCases,
    testing::Values(
        PageCase{"NoResultColumns", kNothing, click(ctl::取交集), says("结果表列不能为空！")},
        PageCase{"NoCompareColumns", result({"1_1.F1"}), click(ctl::取交集),
                 all({says("还没有选择表一或表二的对比列"), save_dialogs_asked(0)})},
        // nothing read: the full-duplicate removal refuses before its save dialog
        PageCase{"NothingReadForTheFullDuplicates", kNothing, click(ctl::去完全重复),
                 all({save_dialogs_asked(0), says_part("还没有读入")})},
        PageCase{"GuardBeforeFullDuplicates", kOpenedNotRead, guard_refuses(ctl::去完全重复), kNothing},
        PageCase{"GuardBeforeDuplicatesOfAColumn", kOpenedNotRead, guard_refuses(ctl::快捷删除指定列重复按钮),
                 kNothing},
        PageCase{"GuardBeforeMergeWithACount", kOpenedNotRead, guard_refuses(ctl::快捷合并相同行统计笔数), kNothing},
        PageCase{"GuardBeforeMergeWithSums", kOpenedNotRead, guard_refuses(ctl::快捷合并相同行值相加), kNothing},
        PageCase{"GuardBeforeRepeatCount", kOpenedNotRead, guard_refuses(ctl::选出某列重复指定条件次数的数据按钮),
                 kNothing},
        PageCase{"GuardBeforeLengthCondition", kOpenedNotRead, guard_refuses(ctl::某列符合指定长度条件的数据按钮),
                 kNothing},
        // A column named id, or 笔数 among the merged ones, stands in the operation's way; the loaded table
        // cannot be renamed here, so the refusal says what the user can do, and no save is offered.
        PageCase{
            "ColumnNamedIdBeforeDuplicatesOfAColumn", book("clash.xlsx", "[['id','笔数','v'],[1,2,'a'],[2,3,'a']]"),
            in_dialog(ctl::快捷删除指定列重复按钮, pick_and_ok({2})),
            all({says_part("“id”"), says_part("请在源文件中把这一列改名，再重新打开并读入"), save_dialogs_asked(1)})},
        PageCase{"ColumnNamedCountBeforeMergeWithACount",
                 all({book("clash.xlsx", "[['id','笔数','v'],[1,2,'a'],[2,3,'a']]"),
                      [](QuickPage& p) {
                          ASSERT_EQ(p.w().get(ctl::quick_status.columns)->items(), (Strings{"id", "笔数", "v"}));
                      }}),
                 in_dialog(ctl::快捷合并相同行统计笔数, pick_and_ok({1})),
                 all({says_part("“笔数”"), says_part("请在源文件中把这一列改名，再重新打开并读入"),
                      save_dialogs_asked(1)})}),
    Cases::name);

// ---- one table: duplicates and the four dialogs ----------------------------------------------------------------

const Step kOneTable = csv("t.csv", "a,1\nb,2\na,1\nA,3\nccc,4\n", 2);

INSTANTIATE_TEST_SUITE_P(
    OneTable, QuickCases,
    testing::Values(
        PageCase{"FullDuplicatesGo", kOneTable, save(ctl::去完全重复, "distinct.csv"),
                 all({says(kRemoved), [](QuickPage& p) { EXPECT_EQ(p.csv_rows("distinct.csv").size(), 4u); }})},
        // first row of every value of F1; the dialog refuses an OK with no column chosen
        PageCase{"FirstRowOfEveryValue", kOneTable,
                 in_dialog(
                     ctl::快捷删除指定列重复按钮,
                     [](QuickPage& p, QDialog& d) {
                         EXPECT_EQ(d.windowTitle().toStdString(), "删除指定列重复，保留首条");
                         ok(d);
                         EXPECT_EQ(p.last_message(), "还没有选择指定列");
                         pick(d, dlg::列表框1, {0});
                         ok(d);
                     },
                     "first.csv"),
                 all({says(kRemoved), csv_gives("first.csv", {"a|1", "b|2", "ccc|4"})})},
        // values that occur more than once (a, a, A); the count must be a whole number
        PageCase{"RepeatCount", kOneTable,
                 in_dialog(
                     ctl::选出某列重复指定条件次数的数据按钮,
                     [](QuickPage& p, QDialog& d) {
                         pick(d, dlg::列表框1, {0});
                         find_control(d, dlg::组合框1)->setCurrentIndex(0);  // ">"
                         find_control(d, dlg::编辑框1)->setText("x");
                         ok(d);
                         EXPECT_NE(p.last_message().find("整数"), std::string::npos);
                         find_control(d, dlg::编辑框1)->setText("1");
                         ok(d);
                     },
                     "repeat.csv"),
                 all({says(kDone), csv_gives("repeat.csv", {"a|1", "a|1", "A|3"})})},
        PageCase{"LengthEqualsThree", kOneTable,
                 in_dialog(
                     ctl::某列符合指定长度条件的数据按钮,
                     [](QuickPage&, QDialog& d) {
                         pick(d, dlg::列表框1, {0});
                         find_control(d, dlg::组合框1)->setCurrentIndex(2);  // "="
                         find_control(d, dlg::编辑框1)->setText("3");
                         ok(d);
                     },
                     "length.csv"),
                 csv_gives("length.csv", {"ccc|4"})},
        PageCase{"MergeEqualRowsWithACount", kOneTable,
                 in_dialog(ctl::快捷合并相同行统计笔数, pick_and_ok({0, 1}), "count.csv"),
                 all({says(kDone),
                      [](QuickPage& p) {
                          auto rows = p.csv_rows("count.csv");
                          EXPECT_EQ(rows.size(), 4u);
                          EXPECT_EQ(rows.count("a|1|2"), 1u);
                      }})},
        // a text column cannot be summed
        PageCase{"TextColumnCannotBeSummed", kOneTable,
                 in_dialog(ctl::快捷合并相同行值相加,
                           [](QuickPage& p, QDialog& d) {
                               pick(d, dlg::列表框1, {0});
                               pick(d, dlg::列表框2, {1});
                               ok(d);
                               EXPECT_NE(p.last_message().find("F2"), std::string::npos);
                           }),
                 save_dialogs_asked(1)},
        PageCase{"AceModeWritesAWorkbookWhateverTheExtension",
                 all({book("s.xlsx", "[['k','v'],['a',1],['b',2],['a',1]]"), tables_are({"1_1"})}),
                 save(ctl::去完全重复, "out.xls"),  // another extension: still an Excel 2007 workbook
                 all({says(kRemoved),
                      [](QuickPage& p) {
                          EXPECT_EQ(p.printed("import openpyxl,sys\nwb=openpyxl.load_workbook(open(sys.argv[1],'rb'))\n"
                                              "print(wb.sheetnames[1], wb['去完全重复'].max_row)",
                                              p.path("out.xls")),
                                    Rows{"去完全重复 3"});  // header and the two distinct rows
                      }})},
        // The working database's own file is no save target: writing there would wipe every loaded table,
        // which stays, so that the next save works.
        PageCase{"WorkingDatabaseIsNoSaveTarget", csv("t.csv", "a,1\nb,2\n", 2), save(ctl::去完全重复, "结果表.mdb"),
                 all({says_part("工作数据库"),
                      [](QuickPage& p) {
                          EXPECT_EQ(p.w().get(ctl::quick_status.columns)->items(), (Strings{"F1", "F2"}));
                      },
                      save(ctl::去完全重复, "ok.csv"), says(kRemoved), csv_gives("ok.csv", {"a|1", "b|2"})})}),
    Cases::name);

// A column set to OLE 对象 (or to the empty first choice, which is Binary too) has no form in a workbook, a
// text or a dBASE file: the save is refused before anything is written, and an Access target keeps it.
Step binary_column(const std::string& type) {
    return all({csv("t.csv", "a,1\nb,2\n", 2), [type](QuickPage& p) {
                    ASSERT_TRUE(p.w().get(ctl::quick_source.structure_grid)->edit_cell(2, 1, type));
                    p.w().get(ctl::quick_source.change_button)->click();
                    ASSERT_EQ(p.w().get(ctl::quick_source.structure_grid)->cell_text(2, 1), "OLE 对象");
                }});
}
Step refused_as_binary(const std::string& target) {
    return all({[](QuickPage& p) {
                    EXPECT_EQ(p.last_message().rfind("保存失败\n列“F2”是 OLE 对象", 0), 0u) << p.last_message();
                },
                no_file(target)});
}
std::vector<PageCase> binary_cases() {
    std::vector<PageCase> out;
    for (auto [type, label] : {std::pair{"OLE 对象", "OleObject"}, std::pair{"", "EmptyChoice"}}) {
        for (auto [target, kind] : {std::pair{"b.xls", "Xls"}, std::pair{"b.csv", "Csv"}, std::pair{"b.txt", "Txt"},
                                    std::pair{"b.dbf", "Dbf"}}) {
            out.push_back({std::string(label) + "RefusedIn" + kind, binary_column(type), save(ctl::去完全重复, target),
                           refused_as_binary(target)});
        }
        out.push_back(
            {std::string(label) + "KeptInMdb", binary_column(type), save(ctl::去完全重复, "b.mdb"), says(kRemoved)});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(BinaryColumn, QuickCases, testing::ValuesIn(binary_cases()), Cases::name);

}  // namespace

// Every text of the single-table dialogs is set at the window's font and fits its unit, no two units overlap,
// and each dialog is wide enough for its title beside a title bar's icon and buttons.
TEST_F(QuickPage, DialogTextsAtTheWindowsFontAndWholeTitles) {
    const QFont before = QApplication::font();
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPointSizeF(9);
    QApplication::setFont(f);
    using tarnelo::quick::QuickDialog;
    using Make = std::unique_ptr<QuickDialog> (*)(MainWindow&);
    for (Make make : {tarnelo::quick::make_dedupe_by_column_dialog, tarnelo::quick::make_group_count_dialog,
                      tarnelo::quick::make_group_sum_dialog, tarnelo::quick::make_repeat_count_dialog,
                      tarnelo::quick::make_length_condition_dialog}) {
        std::unique_ptr<QuickDialog> d = make(w());
        SCOPED_TRACE(d->objectName().toStdString());
        const QFontMetrics m(d->font());
        EXPECT_GE(d->width(), m.horizontalAdvance(d->windowTitle()) + QuickDialog::kTitleBarRoom);
        const auto units = d->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        // a label takes the lines its text needs
        auto used = [](QWidget* u) {
            auto* l = qobject_cast<QLabel*>(u);
            return l ? QRect(l->x(), l->y(), l->width(), l->heightForWidth(l->width())) : u->geometry();
        };
        for (QWidget* u : units) {
            SCOPED_TRACE(u->objectName().toStdString());
            EXPECT_TRUE(d->rect().contains(u->geometry()));
            if (auto* l = qobject_cast<QLabel*>(u)) {
                EXPECT_EQ(l->font().pointSizeF(), 9.0);
                EXPECT_LE(l->heightForWidth(l->width()), l->height());
            }
            for (QWidget* other : units)
                if (other != u) { EXPECT_FALSE(used(u).intersects(used(other))) << other->objectName().toStdString(); }
        }
        if (const char* shots = std::getenv("TARNELO_SCREENSHOTS")) {
            d->show();
            QApplication::processEvents();
            d->grab().save(QString::fromUtf8(shots) + "/" + d->objectName() + ".png");
        }
    }
    QApplication::setFont(before);
}
