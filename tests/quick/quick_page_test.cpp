// Drives the quick page as a user would: files opened and read through the scripted prompter, compare
// columns and result columns set, buttons clicked; results read back by Python's csv module.
#include "app/main_window.h"
#include "app/shell.h"
#include "platform/fs/fs.h"
#include "quick/dialogs.h"
#include "quick/dialogs.h"
#include "quick/wiring.h"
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

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

using tarnelo::app::MainWindow;
namespace fs = tarnelo::fs;
using tarnelo::test::ScopedPrompter;
using tarnelo::test::ScriptedPrompter;

namespace ctl = tarnelo::app::ctl;
namespace dlg = tarnelo::quick::dlg;
using tarnelo::app::find_control;
namespace {

class QuickPage : public testing::Test {
protected:
    void SetUp() override {
        tarnelo::test::test_application();
        folder_ =
            std::filesystem::temp_directory_path() / ("tarnelo_quick_" + std::to_string(::getpid()) + "_" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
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
        w().get(ctl::按钮5)->click();
        w().get(ctl::cx列数8)->setText(QString::number(columns));
        w().get(ctl::按钮4)->click();
    }
    // Writes a one-sheet workbook with openpyxl (rows as a Python list of lists, the first the header) and
    // opens and reads it on the quick page, first row as header.
    void read_workbook(const std::string& name, const std::string& rows) {
        const std::string src = path("src/" + name);
        std::string cmd =
            "/usr/bin/python3 -c \"import openpyxl,sys\nwb=openpyxl.Workbook();ws=wb.active;ws.title='S'\n"
            "[ws.append(r) for r in " +
            rows + "]\nwb.save(sys.argv[1])\" '" + src + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        prompter_.answer_file(src);
        w().get(ctl::按钮5)->click();
        w().get(ctl::cx选择表名8)->set_current_index(0);
        w().get(ctl::选择框1)->set_checked(true);
        w().get(ctl::按钮4)->click();
    }
    MainWindow& w() { return *window_; }
    void set_compare(const std::string& c1, const std::string& c2) {
        w().get(ctl::超级表格10)->set_cell_text(1, 0, c1);
        w().get(ctl::超级表格10)->set_cell_text(1, 1, c2);
    }
    void set_result(std::initializer_list<const char*> cols) {
        w().get(ctl::列表框2)->clear_items();
        for (auto* c : cols) w().get(ctl::列表框2)->add_item(c);
    }
    std::string last_message() const { return prompter_.messages().empty() ? "" : prompter_.messages().back(); }

    // Data rows of a CSV file as Python's csv module reads them (header line left out), one "a|b|c" each.
    std::multiset<std::string> csv_rows(const std::string& file) {
        std::string cmd =
            "/usr/bin/python3 -c \"import csv,sys\nr=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig')))\n"
            "[print('|'.join(x)) for x in r[1:]]\" '" +
            file + "'";
        std::multiset<std::string> rows;
        FILE* p = popen(cmd.c_str(), "r");
        char buf[4096];
        while (p && fgets(buf, sizeof buf, p)) {
            std::string s(buf);
            if (!s.empty() && s.back() == '\n') s.pop_back();
            rows.insert(s);
        }
        if (p) pclose(p);
        return rows;
    }

    std::filesystem::path folder_;
    std::unique_ptr<MainWindow> window_;
    ScriptedPrompter prompter_;
    std::unique_ptr<ScopedPrompter> scoped_;
};

}  // namespace

TEST_F(QuickPage, CommonRowsMinusAndSimilarRowsOnTwoCsvTables) {
    read_csv("a.csv", "k1,x\nk2,y\nK3,z\nＫ-4 ,w\n", 2);
    read_csv("b.csv", "k2,p\nk3,q\nk4,r\n", 2);
    ASSERT_EQ(w().get(ctl::隐藏列表框3)->items(), (std::vector<std::string>{"1_1", "2_1"}));
    set_compare("1_1.F1", "2_1.F1");

    // common rows; text compares without regard to letter case
    set_result({"1_1.F1", "1_1.F2", "2_1.F2"});
    prompter_.answer_file(path("common.csv"));
    w().get(ctl::取交集)->click();
    EXPECT_EQ(last_message(), "对比完毕，保存完毕！");
    EXPECT_EQ(csv_rows(path("common.csv")), (std::multiset<std::string>{"k2|y|p", "K3|z|q"}));
    // a second run meets idx1/idx2 and the old result table, and still works
    prompter_.answer_file(path("common2.csv"));
    w().get(ctl::取交集)->click();
    EXPECT_EQ(last_message(), "对比完毕，保存完毕！");
    EXPECT_EQ(csv_rows(path("common2.csv")).size(), 2u);

    // table one minus table two refuses a column of table two, the refused entry stays selected
    prompter_.answer_file(path("never.csv"));
    w().get(ctl::取表一不含表二)->click();
    EXPECT_EQ(last_message(), "用此方法时，结果表中不能含表二的数据列");
    EXPECT_EQ(w().get(ctl::列表框2)->current_index(), 2);
    EXPECT_EQ(prompter_.pending_answers(), 1u);
    prompter_.answer_cancel();  // drops the unused answer: next dialog gets a fresh one
    prompter_ = ScriptedPrompter();
    set_result({"1_1.F1", "1_1.F2"});
    prompter_.answer_file(path("minus.CSV"));  // capital extension
    w().get(ctl::取表一不含表二)->click();
    EXPECT_EQ(last_message(), "对比完毕，保存完毕！");
    EXPECT_EQ(csv_rows(path("minus.CSV")), (std::multiset<std::string>{"k1|x", "Ｋ-4 |w"}));

    set_result({"2_1.F1"});
    prompter_.answer_file(path("minus2.csv"));
    w().get(ctl::取表二不含表一)->click();
    EXPECT_EQ(csv_rows(path("minus2.csv")), (std::multiset<std::string>{"k4"}));

    // similar rows: "Ｋ-4 " folds to "K4" and meets "k4"
    set_result({"1_1.F2", "2_1.F2"});
    prompter_.answer_file(path("similar.csv"));
    w().get(ctl::取表一和表二的相似数按钮)->click();
    EXPECT_EQ(last_message(), "对比完毕，保存完毕！");
    EXPECT_EQ(csv_rows(path("similar.csv")), (std::multiset<std::string>{"y|p", "z|q", "w|r"}));

    // Jet mode with an extension none of the five
    prompter_.answer_file(path("out.xlsx"));
    w().get(ctl::取交集)->click();
    EXPECT_EQ(last_message(), "保存失败\n不能保存为“out.xlsx”：只能保存为 .dbf、.xls、.csv、.txt 或 .mdb 文件。");
    EXPECT_FALSE(std::filesystem::exists(path("out.xlsx")));
}

// Keys from spreadsheets carry trailing blanks and letters in other cases; Jet's = meets them all.
TEST_F(QuickPage, CommonRowsMeetKeysThatDifferInTrailingBlanksOrCase) {
    read_csv("a.csv", "ef3 ,x\nÉcole,y\nＡ1,z\n k5,w\n", 2);
    read_csv("b.csv", "ef3,p\nécole  ,q\nａ1,r\nk5,s\n", 2);
    set_compare("1_1.F1", "2_1.F1");
    set_result({"1_1.F2", "2_1.F2"});
    prompter_.answer_file(path("common.csv"));
    w().get(ctl::取交集)->click();
    EXPECT_EQ(last_message(), "对比完毕，保存完毕！");
    EXPECT_EQ(csv_rows(path("common.csv")), (std::multiset<std::string>{"x|p", "y|q", "z|r"}));
    set_result({"1_1.F2"});
    prompter_.answer_file(path("minus.csv"));
    w().get(ctl::取表一不含表二)->click();
    EXPECT_EQ(csv_rows(path("minus.csv")), (std::multiset<std::string>{"w"}));  // a leading blank counts
}

TEST_F(QuickPage, RefusalsBeforeAnything) {
    w().get(ctl::取交集)->click();
    EXPECT_EQ(last_message(), "结果表列不能为空！");
    set_result({"1_1.F1"});
    w().get(ctl::取交集)->click();
    EXPECT_EQ(last_message(), "还没有选择表一或表二的对比列");
    EXPECT_EQ(prompter_.file_requests().size(), 0u);
    // nothing read: the full-duplicate removal refuses before its save dialog
    w().get(ctl::去完全重复)->click();
    EXPECT_EQ(prompter_.file_requests().size(), 0u);
    EXPECT_NE(last_message().find("还没有读入"), std::string::npos);
    // a file opened and not read: the guard
    std::ofstream(path("src/c.csv")) << "1\n";
    prompter_.answer_file(path("src/c.csv"));
    w().get(ctl::按钮5)->click();
    for (const auto& b :
         {ctl::去完全重复, ctl::快捷删除指定列重复按钮, ctl::快捷合并相同行统计笔数, ctl::快捷合并相同行值相加,
          ctl::选出某列重复指定条件次数的数据按钮, ctl::某列符合指定长度条件的数据按钮}) {
        prompter_.clear_messages();
        w().get(b)->click();
        EXPECT_EQ(last_message(), "还没有完成初始化") << b.name;
    }
    EXPECT_EQ(prompter_.modal_count(), 0);
}

TEST_F(QuickPage, DuplicateRemovalsAndTheFourDialogs) {
    read_csv("t.csv", "a,1\nb,2\na,1\nA,3\nccc,4\n", 2);
    prompter_.answer_file(path("distinct.csv"));
    w().get(ctl::去完全重复)->click();
    EXPECT_EQ(last_message(), "删除完毕，保存成功！");
    EXPECT_EQ(csv_rows(path("distinct.csv")).size(), 4u);

    auto pick = [](QDialog& d, const tarnelo::app::Control<tarnelo::ui::ListBox>& list, std::vector<int> rows) {
        auto* l = find_control(d, list);
        for (int r : rows) {
            l->set_current_index(r);
            l->item(r)->setSelected(true);
        }
    };
    auto ok = [](QDialog& d) { find_control(d, dlg::确定按钮)->click(); };

    // first row of every value of F1
    prompter_.on_modal([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "删除指定列重复，保留首条");
        ok(d);
        EXPECT_EQ(last_message(), "还没有选择指定列");
        pick(d, dlg::列表框1, {0});
        ok(d);
    });
    prompter_.answer_file(path("first.csv"));
    w().get(ctl::快捷删除指定列重复按钮)->click();
    EXPECT_EQ(last_message(), "删除完毕，保存成功！");
    EXPECT_EQ(csv_rows(path("first.csv")), (std::multiset<std::string>{"a|1", "b|2", "ccc|4"}));

    // repeat count: values that occur more than once (a, a, A)
    prompter_.on_modal([&](QDialog& d) {
        pick(d, dlg::列表框1, {0});
        find_control(d, dlg::组合框1)->setCurrentIndex(0);  // ">"
        find_control(d, dlg::编辑框1)->setText("x");
        ok(d);
        EXPECT_NE(last_message().find("整数"), std::string::npos);
        find_control(d, dlg::编辑框1)->setText("1");
        ok(d);
    });
    prompter_.answer_file(path("repeat.csv"));
    w().get(ctl::选出某列重复指定条件次数的数据按钮)->click();
    EXPECT_EQ(last_message(), "操作完毕，保存完毕！");
    EXPECT_EQ(csv_rows(path("repeat.csv")), (std::multiset<std::string>{"a|1", "a|1", "A|3"}));

    // length = 3
    prompter_.on_modal([&](QDialog& d) {
        pick(d, dlg::列表框1, {0});
        find_control(d, dlg::组合框1)->setCurrentIndex(2);  // "="
        find_control(d, dlg::编辑框1)->setText("3");
        ok(d);
    });
    prompter_.answer_file(path("length.csv"));
    w().get(ctl::某列符合指定长度条件的数据按钮)->click();
    EXPECT_EQ(csv_rows(path("length.csv")), (std::multiset<std::string>{"ccc|4"}));

    // merge equal rows with a count
    prompter_.on_modal([&](QDialog& d) {
        pick(d, dlg::列表框1, {0, 1});
        ok(d);
    });
    prompter_.answer_file(path("count.csv"));
    w().get(ctl::快捷合并相同行统计笔数)->click();
    EXPECT_EQ(last_message(), "操作完毕，保存完毕！");
    auto rows = csv_rows(path("count.csv"));
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.count("a|1|2"), 1u);

    // a text column cannot be summed
    prompter_.on_modal([&](QDialog& d) {
        pick(d, dlg::列表框1, {0});
        pick(d, dlg::列表框2, {1});
        ok(d);
        EXPECT_NE(last_message().find("F2"), std::string::npos);
    });
    w().get(ctl::快捷合并相同行值相加)->click();
}

TEST_F(QuickPage, FailedStatementIsReportedWithTheDatabaseText) {
    read_csv("a.csv", "k1,x\n", 2);
    read_csv("b.csv", "k1,p\n", 2);
    set_compare("1_1.F1", "2_1.F1");
    // a result column of a table that is not loaded: the statement fails
    set_result({"9_9.F1"});
    prompter_.answer_file(path("bad.xls"));
    w().get(ctl::取交集)->click();
    ASSERT_EQ(last_message().rfind("保存失败\n", 0), 0u) << last_message();
    EXPECT_GT(last_message().size(), std::string("保存失败\n").size());
    EXPECT_FALSE(std::filesystem::exists(path("bad.xls")));
}

TEST_F(QuickPage, AceModeWritesAWorkbookWhateverTheExtension) {
    read_workbook("s.xlsx", "[['k','v'],['a',1],['b',2],['a',1]]");
    ASSERT_EQ(w().get(ctl::隐藏列表框3)->items(), std::vector<std::string>{"1_1"});
    prompter_.answer_file(path("out.xls"));  // another extension: still an Excel 2007 workbook
    w().get(ctl::去完全重复)->click();
    EXPECT_EQ(last_message(), "删除完毕，保存成功！");
    std::string read =
        "/usr/bin/python3 -c \"import openpyxl,sys\nwb=openpyxl.load_workbook(open(sys.argv[1],'rb'))\n"
        "print(wb.sheetnames[1], wb['去完全重复'].max_row)\" '" +
        path("out.xls") + "'";
    FILE* p = popen(read.c_str(), "r");
    char buf[256] = {0};
    ASSERT_TRUE(p && fgets(buf, sizeof buf, p));
    pclose(p);
    EXPECT_EQ(std::string(buf), "去完全重复 3\n");  // header and the two distinct rows
}

// Result and compare columns whose names are no plain names ("unit price", "a,b", "from", "2024") work in every
// statement of the page: the three comparisons, the similar rows and the merge with a count.
TEST_F(QuickPage, ColumnNamesThatAreNoPlainNames) {
    auto book = [&](const std::string& name, const char* rows) {
        const std::string file = path("src/" + name);
        std::string cmd =
            "/usr/bin/python3 -c \"import openpyxl,sys\nwb=openpyxl.Workbook();ws=wb.active;ws.title='S'\n"
            "[ws.append(r) for r in " +
            std::string(rows) + "]\nwb.save(sys.argv[1])\" '" + file + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        prompter_.answer_file(file);
        w().get(ctl::按钮5)->click();
        w().get(ctl::cx选择表名8)->set_current_index(0);
        w().get(ctl::选择框1)->set_checked(true);
        w().get(ctl::按钮4)->click();
    };
    book("a.xlsx", "[['unit price','a,b','from'],['k1','x',1],['k2','y',2],['Ｋ-3','z',3],['k2','y',2]]");
    book("b.xlsx", "[['unit price','2024'],['k2','p'],['k3','q'],['k4','r']]");
    ASSERT_EQ(w().get(ctl::隐藏列表框3)->items(), (std::vector<std::string>{"1_1", "2_1"}));
    ASSERT_TRUE(prompter_.messages().empty()) << prompter_.messages().front();
    auto rows = [&](const std::string& file, const std::string& sheet) {
        std::string cmd =
            "/usr/bin/python3 -c \"import openpyxl,sys\nwb=openpyxl.load_workbook(open(sys.argv[1],'rb'))\n"
            "[print('|'.join(str(c) for c in r)) for r in wb[sys.argv[2]].iter_rows(values_only=True)]\" '" +
            file + "' '" + sheet + "'";
        std::multiset<std::string> out;
        FILE* p = popen(cmd.c_str(), "r");
        char buf[4096];
        while (p && fgets(buf, sizeof buf, p)) {
            std::string s(buf);
            if (!s.empty() && s.back() == '\n') s.pop_back();
            out.insert(s);
        }
        if (p) pclose(p);
        return out;
    };
    set_compare("1_1.unit price", "2_1.unit price");

    set_result({"1_1.unit price", "1_1.a,b", "2_1.2024"});
    prompter_.answer_file(path("common.xlsx"));
    w().get(ctl::取交集)->click();
    EXPECT_EQ(last_message(), "对比完毕，保存完毕！");
    EXPECT_EQ(rows(path("common.xlsx"), "表一表二共有数"),
              (std::multiset<std::string>{"unit price|a,b|2024", "k2|y|p", "k2|y|p"}));

    set_result({"1_1.unit price", "1_1.from"});
    prompter_.answer_file(path("minus1.xlsx"));
    w().get(ctl::取表一不含表二)->click();
    EXPECT_EQ(last_message(), "对比完毕，保存完毕！");
    EXPECT_EQ(rows(path("minus1.xlsx"), "表一中不含表二数"),
              (std::multiset<std::string>{"unit price|from", "k1|1", "Ｋ-3|3"}));

    set_result({"2_1.unit price", "2_1.2024"});
    prompter_.answer_file(path("minus2.xlsx"));
    w().get(ctl::取表二不含表一)->click();
    EXPECT_EQ(last_message(), "对比完毕，保存完毕！");
    EXPECT_EQ(rows(path("minus2.xlsx"), "表二中不含表一数"),
              (std::multiset<std::string>{"unit price|2024", "k3|q", "k4|r"}));

    set_result({"1_1.a,b", "2_1.2024"});
    prompter_.answer_file(path("similar.xlsx"));
    w().get(ctl::取表一和表二的相似数按钮)->click();
    EXPECT_EQ(last_message(), "对比完毕，保存完毕！");
    EXPECT_EQ(rows(path("similar.xlsx"), "表一在表二中的相似数"),
              (std::multiset<std::string>{"a,b|2024", "y|p", "y|p", "z|q"}));

    // merge equal rows of "unit price" and "a,b" with a count, on table one
    w().get(ctl::列表框4)->set_current_index(0);
    prompter_.on_modal([&](QDialog& d) {
        auto* l = d.findChild<tarnelo::ui::ListBox*>(QStringLiteral("列表框1"));
        for (int r : {0, 1}) {
            l->set_current_index(r);
            l->item(r)->setSelected(true);
        }
        d.findChild<QPushButton*>(QStringLiteral("确定按钮"))->click();
    });
    prompter_.answer_file(path("count.xlsx"));
    w().get(ctl::快捷合并相同行统计笔数)->click();
    EXPECT_EQ(last_message(), "操作完毕，保存完毕！");
    auto counted = rows(path("count.xlsx"), "合并相同行统计笔数结果");
    EXPECT_EQ(counted.count("k2|y|2"), 1u);
    EXPECT_EQ(counted.size(), 4u);  // header and three groups
}

// A column set to OLE 对象 (or to the empty first choice, which is Binary too) has no form in a workbook, a
// text or a dBASE file: the save is refused before anything is written, and an Access target keeps it.
TEST_F(QuickPage, BinaryColumnIsRefusedBeforeAnythingIsWritten) {
    read_csv("t.csv", "a,1\nb,2\n", 2);
    for (const char* type : {"OLE 对象", ""}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(w().get(ctl::超级表格9)->edit_cell(2, 1, type));
        w().get(ctl::按钮3)->click();
        ASSERT_EQ(w().get(ctl::超级表格9)->cell_text(2, 1), "OLE 对象");
        for (const char* target : {"b.xls", "b.csv", "b.txt", "b.dbf"}) {
            SCOPED_TRACE(target);
            prompter_.answer_file(path(target));
            w().get(ctl::去完全重复)->click();
            EXPECT_EQ(last_message().rfind("保存失败\n列“F2”是 OLE 对象", 0), 0u) << last_message();
            EXPECT_FALSE(std::filesystem::exists(path(target)));
        }
        prompter_.answer_file(path("b.mdb"));
        w().get(ctl::去完全重复)->click();
        EXPECT_EQ(last_message(), "删除完毕，保存成功！");
        std::filesystem::remove(path("b.mdb"));
        ASSERT_TRUE(w().get(ctl::超级表格9)->edit_cell(2, 1, "文本"));
        w().get(ctl::按钮3)->click();
    }
}

// The working database's own file is no save target: writing there would wipe every loaded table.
TEST_F(QuickPage, WorkingDatabaseIsNoSaveTarget) {
    read_csv("t.csv", "a,1\nb,2\n", 2);
    prompter_.answer_file(path("结果表.mdb"));
    w().get(ctl::去完全重复)->click();
    EXPECT_NE(last_message().find("工作数据库"), std::string::npos) << last_message();
    EXPECT_EQ(w().get(ctl::列表框3)->items(), (std::vector<std::string>{"F1", "F2"}));
    // the table is still there: the next save works
    prompter_.answer_file(path("ok.csv"));
    w().get(ctl::去完全重复)->click();
    EXPECT_EQ(last_message(), "删除完毕，保存成功！");
    EXPECT_EQ(csv_rows(path("ok.csv")), (std::multiset<std::string>{"a|1", "b|2"}));
}

// The similar-rows fold keeps a number's point and sign, and compares long values whole like the others.
TEST_F(QuickPage, SimilarRowsKeepNumbersAndCompareLongValues) {
    const std::string long_a = std::string(300, 'x') + "!", long_b = std::string(300, 'x');
    const std::string long_c = std::string(300, 'x') + "y";
    read_csv("a.csv", "12\n-5\nＫ-4 \n－５\n" + long_a + "\n", 1);
    read_csv("b.csv", "1.2\n5\nk4\n-5\n" + long_b + "\n" + long_c + "\n", 1);
    set_compare("1_1.F1", "2_1.F1");
    set_result({"1_1.F1", "2_1.F1"});
    prompter_.answer_file(path("similar.csv"));
    w().get(ctl::取表一和表二的相似数按钮)->click();
    EXPECT_EQ(last_message(), "对比完毕，保存完毕！");
    EXPECT_EQ(csv_rows(path("similar.csv")),
              (std::multiset<std::string>{"Ｋ-4 |k4", "-5|-5", "－５|-5", long_a + "|" + long_b}));
    // the key columns are gone again
    w().get(ctl::列表框1)->double_click(0);
    EXPECT_EQ(w().get(ctl::列表框3)->items(), std::vector<std::string>{"F1"});
}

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

// A column named id, or 笔数 among the merged ones, stands in the operation's way; the loaded table cannot be
// renamed here, so the refusal says what the user can do: rename it in the source and read it again.
TEST_F(QuickPage, NameClashRefusalsSayWhatTheUserCanDo) {
    read_workbook("clash.xlsx", "[['id','笔数','v'],[1,2,'a'],[2,3,'a']]");
    ASSERT_EQ(w().get(ctl::列表框3)->items(), (std::vector<std::string>{"id", "笔数", "v"}));
    auto pick_and_ok = [](int row) {
        return [row](QDialog& d) {
            auto* l = d.findChild<tarnelo::ui::ListBox*>(QStringLiteral("列表框1"));
            l->set_current_index(row);
            l->item(row)->setSelected(true);
            d.findChild<QPushButton*>(QStringLiteral("确定按钮"))->click();
        };
    };
    const std::string what_to_do = "请在源文件中把这一列改名，再重新打开并读入";
    prompter_.on_modal(pick_and_ok(2));
    w().get(ctl::快捷删除指定列重复按钮)->click();
    EXPECT_NE(last_message().find("“id”"), std::string::npos) << last_message();
    EXPECT_NE(last_message().find(what_to_do), std::string::npos) << last_message();
    prompter_.on_modal(pick_and_ok(1));
    w().get(ctl::快捷合并相同行统计笔数)->click();
    EXPECT_NE(last_message().find("“笔数”"), std::string::npos) << last_message();
    EXPECT_NE(last_message().find(what_to_do), std::string::npos) << last_message();
    EXPECT_TRUE(prompter_.file_requests().size() == 1u);  // only the open: no save was offered
}
