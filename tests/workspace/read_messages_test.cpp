// What the read tells the user, driven through the window: the columns a narrow column count leaves out, the
// drop-down a reset emptied, and the user's own file named in every reader's error.
#include "app/main_window.h"
#include "app/shell.h"
#include "engine/ado/ado.h"
#include "platform/fs/fs.h"
#include "tests/support/python.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_application.h"
#include "workspace/wiring.h"
#include "workspace/working_database.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace fs = tarnelo::fs;
namespace ws = tarnelo::workspace;
namespace ado = tarnelo::engine::ado;
namespace ctl = tarnelo::app::ctl;
namespace ui = tarnelo::ui;

namespace {

template <class W>
using Control = tarnelo::app::Control<W>;
using Strings = std::vector<std::string>;

struct Page {
    int tab;
    Control<QPushButton> open, read;
    Control<ui::ListBox> opened, columns;
    Control<ui::ComboBox> combo;
    Control<QLineEdit> count;
};
const Page kQuick{1, ctl::按钮5, ctl::按钮4, ctl::列表框1, ctl::列表框3, ctl::cx选择表名8, ctl::cx列数8};
const Page kQuery{2, ctl::按钮13, ctl::按钮14, ctl::列表框8, ctl::列表框9, ctl::cx选择表名2, ctl::cx列数2};
const Page kDelete{4, ctl::按钮23, ctl::按钮22, ctl::列表框13, ctl::列表框17, ctl::cx选择表名6, ctl::cx列数6};

class ReadMessages : public testing::Test {
protected:
    void SetUp() override {
        tarnelo::test::test_application();
        fs::set_program_folder_override(dir_.path());
        std::filesystem::create_directory(src(""));
        window_ = std::make_unique<tarnelo::app::MainWindow>();
        ws::wire_main_window(*window_);
        tarnelo::app::reset_workspace(*window_);
    }
    void TearDown() override {
        window_.reset();
        fs::set_program_folder_override("");
    }

    std::string src(const std::string& name) const { return dir_.file("src/" + name); }
    tarnelo::app::MainWindow& w() { return *window_; }
    void make_broken_sources() {
        const std::string script = TARNELO_SOURCE_DIR "/tests/workspace/make_broken_sources.py";
        ASSERT_EQ(std::system(("/usr/bin/python3 " + tarnelo::test::shell_quoted(script) + " " +
                               tarnelo::test::shell_quoted(src("")))
                                  .c_str()),
                  0);
    }
    void show(const Page& p) {
        w().get(ctl::选择夹1)->setCurrentIndex(p.tab);
        if (p.tab == 1) w().get(ctl::高级选择夹1)->setCurrentIndex(1);
    }
    void open(const Page& p, const std::string& path) {
        prompter_.answer_file(path);
        w().get(p.open)->click();
    }
    void read(const Page& p) { w().get(p.read)->click(); }
    const Strings& messages() const { return prompter_.messages(); }
    long long row_count(const std::string& table) {
        ado::Connection con;
        if (!con.open(ws::work_connection_string(false))) return -1;
        ado::Recordset rs;
        if (!rs.open(con, "select count(*) from " + table, ado::Source::Text) || rs.eof()) return -1;
        const auto& v = rs.value(0);
        return std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v) : -1;
    }

    tarnelo::test::TempDir dir_{"tarnelo-read"};
    tarnelo::test::ScriptedPrompter prompter_;
    tarnelo::test::ScopedPrompter scoped_{prompter_};
    std::unique_ptr<tarnelo::app::MainWindow> window_;
};

// A text source whose rows are `fields` wide, one of them `widest` wide.
std::string csv_rows(size_t fields, size_t widest) {
    std::string out;
    for (size_t r = 0; r < 3; ++r) {
        const size_t n = r == 1 ? widest : fields;
        for (size_t i = 0; i < n; ++i) out += (i ? "," : "") + std::to_string(r) + "_" + std::to_string(i);
        out += "\r\n";
    }
    return out;
}

// However wide the widest row is, a column count below it reads that many columns of every row and says so; a
// row wider than any read takes is told as such, with the most a read takes.
TEST_F(ReadMessages, ANarrowColumnCountTellsWhatItLeftOut) {
    struct Case {
        size_t widest;
        const char* count;
        const char* told;  // nullptr: no message
    };
    const Case cases[] = {
        {10, "5",
         "已读入前 5 列。“宽.csv”中最宽的一行有 10 个字段，其余的没有读入；要全部读入，请把“列数”设为 10，"
         "再重新打开文件并读入。"},
        {255, "5",
         "已读入前 5 列。“宽.csv”中最宽的一行有 255 个字段，其余的没有读入；要全部读入，请把“列数”设为 "
         "255，再重新打开文件并读入。"},
        {256, "5",
         "已读入前 5 列。“宽.csv”中最宽的一行有多于 255 个字段，其余的没有读入；一次最多能读入 255 列，"
         "要读入前 255 列，请把“列数”设为 255，再重新打开文件并读入。"},
        {1000, "5",
         "已读入前 5 列。“宽.csv”中最宽的一行有多于 255 个字段，其余的没有读入；一次最多能读入 255 列，"
         "要读入前 255 列，请把“列数”设为 255，再重新打开文件并读入。"},
        {300, "255", "已读入前 255 列。“宽.csv”中最宽的一行有多于 255 个字段，其余的没有读入；一次最多能读入 255 列。"},
        {255, "255", nullptr},
    };
    show(kQuery);
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.widest) + " fields, count " + c.count);
        prompter_.clear_messages();
        ASSERT_TRUE(fs::write_file(src("宽.csv"), csv_rows(3, c.widest)));
        open(kQuery, src("宽.csv"));
        w().get(kQuery.count)->setText(c.count);
        read(kQuery);
        EXPECT_EQ(row_count(std::to_string(++file) + "_1"), 3);
        EXPECT_EQ(w().get(kQuery.columns)->items().size(), static_cast<size_t>(std::stoi(c.count)));
        EXPECT_EQ(messages(), c.told ? Strings{c.told} : Strings{});
    }
}

// A workbook read after the reset emptied the drop-down: no table is chosen, the file itself is sound. A file whose
// own open found no table is still sent back to be checked.
TEST_F(ReadMessages, AnEmptiedDropDownAsksForATableName) {
    make_broken_sources();
    for (const Page* p : {&kQuery, &kDelete}) {
        SCOPED_TRACE(p->tab);
        tarnelo::app::reset_workspace(w());
        prompter_.clear_messages();
        show(*p);
        open(*p, src("好链.xls"));
        ASSERT_EQ(w().get(p->combo)->items(), Strings{"数据"});
        tarnelo::app::reset_workspace(w());
        ASSERT_TRUE(w().get(p->read)->isEnabled());  // the reset leaves this page's read button as it was
        read(*p);
        EXPECT_EQ(messages(), Strings{"还没有在下拉菜单中选择表名"});
        EXPECT_TRUE(w().get(p->opened)->items().empty());
    }

    // the drop-down of this page was never filled: the workbook was opened on another page
    tarnelo::app::reset_workspace(w());
    prompter_.clear_messages();
    ASSERT_TRUE(fs::write_file(src("a.csv"), "1,2\r\n"));
    open(kQuery, src("a.csv"));
    open(kQuick, src("好链.xls"));
    show(kQuery);
    read(kQuery);
    EXPECT_EQ(messages(), Strings{"还没有在下拉菜单中选择表名"});

    // an open that found no sheet
    tarnelo::app::reset_workspace(w());
    prompter_.clear_messages();
    show(kQuery);
    open(kQuery, src("坏链.xls"));
    ASSERT_EQ(messages().size(), 1u);
    read(kQuery);
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[1], "“坏链.xls”中没有列出可读入的表，请检查文件后重新打开。");
}

// A workbook that breaks while it is read, after an open that listed its sheets, is named in the message.
TEST_F(ReadMessages, AWorkbookBrokenAtTheReadIsNamed) {
    make_broken_sources();
    struct Case {
        const char* opened;
        const char* read;  // what stands at the path by the time of the read
        const char* told;
    };
    const Case cases[] = {
        // the allocation table broken between the open and the read
        {"好链.xls", "坏链.xls", "读入失败！\n工作簿“好链.xls”：Excel 文件已损坏或被截断，无法读取"},
        // a sheet whose link leads out of the package: listed at the open, not found at the read
        {"外链.xlsx", nullptr, "读入失败！\n工作簿“外链.xlsx”已损坏：缺少工作表“数据”的数据"},
    };
    show(kQuick);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        tarnelo::app::reset_workspace(w());
        prompter_.clear_messages();
        w().get(ctl::选择框1)->set_checked(true);
        open(kQuick, src(c.opened));
        ASSERT_EQ(w().get(kQuick.combo)->items(), Strings{"数据"});
        if (c.read)
            std::filesystem::copy_file(src(c.read), src(c.opened), std::filesystem::copy_options::overwrite_existing);
        w().get(kQuick.combo)->set_current_index(0);
        read(kQuick);
        EXPECT_EQ(messages(), Strings{c.told});
    }
}

// The broken allocation table met at the open is named there too, once.
TEST_F(ReadMessages, AWorkbookBrokenAtTheOpenIsNamedOnce) {
    make_broken_sources();
    show(kQuick);
    open(kQuick, src("坏链.xls"));
    EXPECT_EQ(messages(), Strings{"读不出“坏链.xls”中的工作表：Excel 文件已损坏或被截断，无法读取。"});
    EXPECT_TRUE(w().get(kQuick.combo)->items().empty());
}

}  // namespace
