// The advanced pages over files that other programs wrote (openpyxl, xlwt, a dBASE writer, an Access writer,
// a CSV with a byte-order mark, CR LF and quoted line breaks), tried as an office worker would.
#include "tests/advanced/pages_fixture.h"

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

// One page's statement set up over the loaded table 1_1, every row concerned.
void prepare_run(AdvancedPages& t, MainWindow& w, const Page& p, const std::string& column) {
    if (p.tab == kQuery.tab) w.get(ctl::列表框10)->add_item("1_1." + column);
    if (p.tab == kUpdate.tab) {
        ui::Grid* values = w.get(ctl::超级表格5);
        ASSERT_TRUE(values->edit_cell(1, 0, "1_1"));
        ASSERT_TRUE(values->edit_cell(1, 1, "[1_1].文本"));
        ASSERT_TRUE(values->edit_cell(1, 3, "'改'"));
    }
    if (p.tab == kDelete.tab) ASSERT_TRUE(w.get(ctl::超级表格8)->edit_cell(1, 0, "1_1"));
    w.get(p.conditions->skip_box)->set_checked(true);
    (void)t;
}

class RealSourcePages : public RealSources, public testing::WithParamInterface<Page> {};

// An Access table with an OLE object column: a workbook, text or dBASE target cannot hold its values. The user
// is told which column stands in the way, not the error of a statement that was meant to fail unseen.
TEST_P(RealSourcePages, AnOleObjectColumnIsNamedWhenTheTargetCannotHoldIt) {
    const Page& p = GetParam();
    ASSERT_EQ(std::system(("/usr/bin/python3 " TARNELO_SOURCE_DIR "/tests/isam_access/make_jet.py 4 " +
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
