// The advanced pages over files that other programs wrote (openpyxl, xlwt, a dBASE writer, an Access writer,
// a CSV with a byte-order mark, CR LF and quoted line breaks), tried as an office worker would.
#include "tests/advanced/pages_fixture.h"

#include <sstream>

using namespace tarnelo::test::advanced_pages;

namespace {

class RealSources : public AdvancedPages {
protected:
    void SetUp() override {
        AdvancedPages::SetUp();
        ASSERT_EQ(std::system(("/usr/bin/python3 " TARNELO_SOURCE_DIR "/tests/advanced/make_sources.py " +
                               quoted((folder_ / "src").string()))
                                  .c_str()),
                  0);
    }
    // Every column of the current table into the result-column list, through the structure grid.
    void all_columns() {
        ui::Grid* g = w().get(ctl::超级表格1);
        for (int r = 1; r < g->row_count(); ++r) g->begin_edit(r, 0);
    }
};

// What each target keeps of the list (a workbook written by xlwt, or by openpyxl for the Excel 2007 target),
// read back by another program: codes with leading zeros and 15 digits, a name with a quote and one with a
// trailing blank (a dBASE field cannot end in one), full-width letters, an amount, a date, a text of 300
// characters, and the empty cells.
struct Target {
    const char* ext;
    const char* rows;  // after the header line; "{long}" stands for the 300-character text
};

class QueryTargets : public RealSources, public testing::WithParamInterface<Target> {};

TEST_P(QueryTargets, KeepEveryValue) {
    const Target& t = GetParam();
    show(kQuery);
    // the Excel 2007 target takes a workbook of its own family, written by openpyxl
    read_file(kQuery, src(std::string(t.ext) == "xlsx" ? "names.xlsx" : "names.xls"));
    w().get(kQuery.conditions->status.temp_tables)->double_click(0);
    all_columns();
    w().get(kQuery.conditions->skip_box)->set_checked(true);
    const std::string file = out(std::string("结果.") + t.ext);
    run_to(kQuery, file);
    ASSERT_EQ(last_message(), "保存完毕！");
    std::string want = t.rows;
    want.replace(want.find("{long}"), 6, [] {
        std::string s;
        for (int i = 0; i < 300; ++i) s += "长";
        return s;
    }());
    const std::string back = read_back(file, "高级查询");
    EXPECT_NE(back.find("编号|姓名|金额|日期|备注\n" + want), std::string::npos) << back;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, QueryTargets,
    testing::Values(Target{"csv",
                           "000123|O'Brien|12.5|2009/6/8|a,b\n123456789012345|张三|288|2009/6/9|\n"
                           "007|李四 |-3|2006/2/1|{long}\nＡＢＣ|Ball|0||\nabc|Bell|100|2010/1/1|中文\n"
                           "b1d|bill|50|2006/3/1|1#3\n"},
                    Target{"txt",
                           "000123|O'Brien|12.5|2009/6/8|a,b\n123456789012345|张三|288|2009/6/9|\n"
                           "007|李四 |-3|2006/2/1|{long}\nＡＢＣ|Ball|0||\nabc|Bell|100|2010/1/1|中文\n"
                           "b1d|bill|50|2006/3/1|1#3\n"},
                    Target{"xls",
                           "000123|O'Brien|12.5|39972|a,b\n123456789012345|张三|288|39973|\n"
                           "007|李四 |-3|38749|{long}\nＡＢＣ|Ball|0||\nabc|Bell|100|40179|中文\n"
                           "b1d|bill|50|38777|1#3\n"},
                    Target{"dbf",
                           "000123|O'Brien|12.5|2009-06-08|a,b\n123456789012345|张三|288|2009-06-09|\n"
                           "007|李四|-3|2006-02-01|{long}\nＡＢＣ|Ball|0||\nabc|Bell|100|2010-01-01|中文\n"
                           "b1d|bill|50|2006-03-01|1#3\n"},
                    Target{"mdb",
                           "000123|O'Brien|12.5|06/08/09 00:00:00|a,b\n"
                           "123456789012345|张三|288|06/09/09 00:00:00|\n"
                           "007|李四 |-3|02/01/06 00:00:00|{long}\nＡＢＣ|Ball|0||\n"
                           "abc|Bell|100|01/01/10 00:00:00|中文\nb1d|bill|50|03/01/06 00:00:00|1#3\n"},
                    Target{"xlsx",
                           "000123|O'Brien|12.5|2009-06-08 00:00:00|a,b\n"
                           "123456789012345|张三|288|2009-06-09 00:00:00|\n"
                           "007|李四 |-3|2006-02-01 00:00:00|{long}\nＡＢＣ|Ball|0||\n"
                           "abc|Bell|100|2010-01-01 00:00:00|中文\nb1d|bill|50|2006-03-01 00:00:00|1#3\n"}),
    [](const testing::TestParamInfo<Target>& i) { return std::string(i.param.ext); });

// Conditions typed as the operator help texts teach, over a workbook written by xlwt (1_1), a CSV with a
// byte-order mark, CR LF and quoted fields (2_1) and a dBASE file (3_1); each run saves the codes it finds.
struct Typed {
    const char* column;  // empty for an own condition
    const char* op;
    const char* value;
    const char* codes;  // the 编号 of the rows found, or the start of the failure message
};

TEST_F(RealSources, ConditionsTypedAsTheHelpTextsTeach) {
    show(kQuery);
    read_file(kQuery, src("names.xls"));
    w().get(kQuery.source->count_box)->setText("5");
    read_file(kQuery, src("names.csv"));
    read_file(kQuery, src("names.dbf"));
    ASSERT_TRUE(prompter_.messages().empty()) << prompter_.messages().front();
    w().get(ctl::列表框10)->add_item("1_1.编号");
    const Typed cases[] = {
        {"姓名", "=", "'O''Brien'", "000123"},
        {"姓名", "=", "\"O'Brien\"", "000123"},
        {"姓名", "=", "'李四'", "007"},  // = ignores trailing blanks
        {"姓名", "like", "'李四'", ""},  // like does not
        {"姓名", "like", "'B_ll'", "ＡＢＣ,abc,b1d"},
        {"姓名", "like", "'B[ae]ll'", "ＡＢＣ,abc"},
        {"姓名", "like", "'b[!ae]ll'", "b1d"},
        {"编号", "like", "'00#'", "007"},
        {"编号", "like", "'%1%'", "000123,123456789012345,b1d"},
        {"姓名", "like", "'*'", ""},
        {"姓名", "not like", "'B%'", "000123,123456789012345,007"},
        {"编号", "=", "'ａｂｃ'", "ＡＢＣ"},
        {"编号", "=", "'abc'", "abc"},
        {"编号", "=", "'123456789012345'", "123456789012345"},
        {"编号", "=", "123456789012345", "保存失败\n标准表达式中数据类型不匹配。"},
        {"金额", ">", "50", "123456789012345,abc"},
        {"金额", "Between", "50 and 100", "abc,b1d"},
        // rows 5 and 6 find no row of 3_1: it is joined to 2_1, which has four
        {"金额", "=", "[3_1]![JE]", "000123,123456789012345,007,ＡＢＣ"},
        {"日期", ">", "#6/8/2009#", "123456789012345,abc"},
        {"日期", "Between", "#1/1/2006# and #12/31/2006#", "007,b1d"},
        {"日期", "In", "(#2/1/2006#, #3/1/2006#, #4/1/2006#)", "007,b1d"},
        {"日期", "=", "[3_1]![RQ]", "000123,123456789012345,007"},
        {"备注", "Is Null", "", "123456789012345,ＡＢＣ"},
        {"备注", "Is Not Null", "", "000123,007,abc,b1d"},
        {"姓名", "In", "('O''Brien', '张三')", "000123,123456789012345"},
        {"编号", "not in", "(select [2_1].F1 from 2_1)", "abc,b1d"},
        {"编号", "In", "(select [3_1].BH from 3_1)", "000123,123456789012345,007,ＡＢＣ,abc,b1d"},
        {"", "我要自己输入条件", "not exists (Select * From 2_1 Where [1_1].编号 = [2_1].F1)", "abc,b1d"},
        {"", "我要自己输入条件", "[1_1].金额 > 50 and ([1_1].姓名 like 'B%' or IIf([1_1].金额 > 99, 1, 0) = 1)",
         "123456789012345,abc"},
        {"", "我要自己输入条件", "[1_1].编号 & [1_1].姓名 = '007李四 '", "007"},
        {"", "我要自己输入条件", "Len([1_1].备注) > 255 or Year([1_1].日期) = 2010", "007,abc"},
        {"", "我要自己输入条件", "[2_1].F5 like '%' & Chr(13) & Chr(10) & '%'", "000123"},
    };
    ui::Grid* g = w().get(kQuery.conditions->grid);
    for (const Typed& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.op + " " + c.value);
        g->clear_row(1);
        condition_row(kQuery, 1, "", *c.column ? "1_1" : "", c.column, c.op, c.value);
        std::filesystem::remove(out("codes.csv"));
        run_to(kQuery, out("codes.csv"));
        std::string found;
        if (last_message() == "保存完毕！") {
            std::istringstream lines(read_back(out("codes.csv")));
            std::string line;
            std::getline(lines, line);  // the header
            while (std::getline(lines, line)) found += (found.empty() ? "" : ",") + line;
        } else {
            found = last_message();
        }
        EXPECT_EQ(found, c.codes);
    }
}

// One page's statement set up over the loaded table 1_1, every row concerned.
void prepare_run(AdvancedPages& t, MainWindow& w, const Page& p, const std::string& column) {
    if (p.tab == kQuery.tab) w.get(ctl::列表框10)->add_item("1_1." + column);
    if (p.tab == kUpdate.tab) {
        ui::Grid* values = w.get(ctl::超级表格5);
        ASSERT_TRUE(values->edit_cell(1, 0, "1_1"));
        ASSERT_TRUE(values->edit_cell(1, 1, "[1_1].文本"));
        ASSERT_TRUE(values->edit_cell(1, 3, "'改'"));
    }
    if (p.tab == kDelete.tab) { ASSERT_TRUE(w.get(ctl::超级表格8)->edit_cell(1, 0, "1_1")); }
    w.get(p.conditions->skip_box)->set_checked(true);
    (void)t;
}

class RealSourcePages : public RealSources, public testing::WithParamInterface<Page> {};

// An Access table with an OLE object column: a workbook, text or dBASE target cannot hold its values. The user
// is told which column stands in the way, not the error of a statement that was meant to fail unseen.
TEST_P(RealSourcePages, AnOleObjectColumnIsNamedWhenTheTargetCannotHoldIt) {
    const Page& p = GetParam();
    ASSERT_EQ(std::system(("/usr/bin/python3 " TARNELO_SOURCE_DIR "/tests/engine/isam/access/make_jet.py 4 " +
                           quoted(src("types.mdb")))
                              .c_str()),
              0);
    show(p);
    read_file(p, src("types.mdb"), 0);
    ASSERT_EQ(w().get(p.conditions->status.temp_tables)->items(), (Strings{"1_1"}));
    prepare_run(*this, w(), p, "对象");
    const std::string done = p.tab == kUpdate.tab ? "操作完毕！" : "保存完毕！";
    for (const char* ext : {"csv", "xls", "dbf"}) {
        run_to(p, out(std::string("r.") + ext));
        EXPECT_EQ(last_message().rfind("保存失败\n列“对象”是 OLE 对象（二进制）类型", 0), 0u) << last_message();
        EXPECT_FALSE(fs::exists(out(std::string("r.") + ext)));
    }
    run_to(p, out("r.mdb"));
    EXPECT_EQ(last_message(), done);
    EXPECT_EQ(command_output("mdb-tables -1 " + quoted(out("r.mdb"))), p.tab == kQuery.tab ? "高级查询\n" : "1_1\n");
}

INSTANTIATE_TEST_SUITE_P(Pages, RealSourcePages, testing::Values(kQuery, kUpdate, kDelete),
                         [](const testing::TestParamInfo<Page>& i) { return std::string(i.param.name); });

// The delete page's note tells the user to blank a cell by updating it to "": in a memo column that empty
// text, saved to an Access file, must come back from that file as an empty text, neither Null nor a refusal.
TEST_F(RealSources, AnEmptyMemoSavedToAccessReadsBack) {
    show(kUpdate);
    read_file(kUpdate, src("names.xls"));
    ui::Grid* values = w().get(ctl::超级表格5);
    ASSERT_TRUE(values->edit_cell(1, 0, "1_1"));
    ASSERT_TRUE(values->edit_cell(1, 1, "[1_1].备注"));
    ASSERT_TRUE(values->edit_cell(1, 3, "\"\""));
    condition_row(kUpdate, 1, "", "1_1", "金额", ">", "0");
    run_to(kUpdate, out("blank.mdb"));
    ASSERT_EQ(last_message(), "操作完毕！");

    show(kQuery);
    prompter_.clear_messages();
    read_file(kQuery, out("blank.mdb"));
    EXPECT_TRUE(prompter_.messages().empty()) << prompter_.messages().front();
    w().get(ctl::列表框10)->add_item("1_1.编号");
    condition_row(kQuery, 1, "", "", "", "我要自己输入条件", "[1_1].备注 = ''");
    run_to(kQuery, out("blank.csv"));
    ASSERT_EQ(last_message(), "保存完毕！");
    EXPECT_EQ(read_back(out("blank.csv")), "编号\n000123\n123456789012345\nabc\nb1d\n");
}

}  // namespace
