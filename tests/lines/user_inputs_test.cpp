// The two line-operation pages fed what an office worker brings along: lists pasted from a spreadsheet, with
// blanks, quotes, separators, repeats and long or non-Chinese lines; files written by other programs, in other
// encodings and line breaks, in folders with awkward names or rights.
#include "platform/text/text.h"
#include "tests/lines/lines_page.h"
#include "tests/support/hostile_names.h"

#include <QClipboard>
#include <QGuiApplication>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

using tarnelo::test::Button;
using tarnelo::test::LinesPage;
namespace ctl = tarnelo::app::ctl;
namespace fs = tarnelo::fs;
namespace text = tarnelo::text;

namespace {

// ---- pasted lists ---------------------------------------------------------------------------------------------

struct PastedCase {
    const char* name;
    Button button;
    std::string a;
    std::string b;
    std::string result;  // of the box the button writes
};
std::string pasted_case_name(const testing::TestParamInfo<PastedCase>& info) { return info.param.name; }
void PrintTo(const PastedCase& c, std::ostream* os) { *os << c.name; }

class PastedList : public LinesPage, public testing::WithParamInterface<PastedCase> {};

TEST_P(PastedList, EveryLineComesBackWhole) {
    const PastedCase& c = GetParam();
    QGuiApplication::clipboard()->setText(QString::fromStdString(c.a));
    box_a().paste();
    QGuiApplication::clipboard()->setText(QString::fromStdString(c.b));
    box_b().paste();
    click(c.button);
    expect_timing("毫秒");
    const bool on_a = c.button.name == ctl::t_剔除表A重复行.name || c.button.name == ctl::t_去首尾空格及空行.name ||
                      c.button.name == ctl::t_去半角引号.name;
    EXPECT_EQ(on_a ? box_a().text() : box_result().text(), c.result);
    EXPECT_TRUE(entries("prog").empty());
}

const std::string kLong(40000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Lists, PastedList,
    testing::Values(
        PastedCase{"excel_cells_keep_their_tabs", ctl::t_剔除表A重复行, "x\ty\r\nx\ty\r\nz\tw\r\n", "",
                   "x\ty\r\nz\tw\r\n"},
        PastedCase{"excel_trailing_line_break", ctl::t_取A减交集, "a\r\nb\r\nc\r\n", "b\r\n", "a\r\nc\r\n"},
        PastedCase{"full_width_blanks_are_data", ctl::t_取A减交集, "\u3000a\u3000\r\nb", "a", "\u3000a\u3000\r\nb\r\n"},
        PastedCase{"vertical_bar_line_whole", ctl::t_取A减交集, "a|b\r\na", "a", "a|b\r\n"},
        PastedCase{"semicolon_line_whole", ctl::t_取交集, "a;b\r\na", "a;b", "a;b\r\n"},
        PastedCase{"quoted_comma_line_whole", ctl::t_剔除表A重复行, "\"a,b\"\r\n\"a,b\"", "", "a,b\r\n"},
        PastedCase{"o_brien_in_the_queried_box", ctl::t_取B减交集, "x", "O'Brien\r\nx", "O'Brien\r\n"},
        PastedCase{"trailing_blank_repeats_are_one_line", ctl::t_剔除表A重复行, "a\r\na \r\n a\r\na", "",
                   " a\r\na\r\n"},
        PastedCase{"case_repeats_are_one_line", ctl::t_剔除表A重复行, "Apple\r\napple\r\nAPPLE", "", "Apple\r\n"},
        PastedCase{"empty_boxes_common", ctl::t_取交集, "", "", ""},
        PastedCase{"empty_boxes_merge", ctl::t_取并集, "", "", ""},
        PastedCase{"empty_box_dedupe", ctl::t_剔除表A重复行, "", "", ""},
        PastedCase{"blank_lines_only_cleaned", ctl::t_去首尾空格及空行, "\r\n\r\n  \r\n", "", "\r\n"},
        PastedCase{"blank_lines_only_list", ctl::t_取A减交集, "a\r\n\r\nb", "\r\n \r\n", "a\r\nb\r\n"},
        PastedCase{"long_line_whole", ctl::t_取A减交集, kLong + "\r\ny\r\n" + kLong, "y",
                   kLong + "\r\n" + kLong + "\r\n"},
        PastedCase{"long_line_in_the_list", ctl::t_取A减交集, kLong + "\r\ny", kLong, "y\r\n"},
        PastedCase{"chinese_and_emoji", ctl::t_取A减交集, "苹果\r\n😀\r\n梨\r\n👍🏽x", "梨",
                   "苹果\r\n😀\r\n👍🏽x\r\n"},
        PastedCase{"no_break_space_kept", ctl::t_取A减交集, "a\u00a0b\r\nc", "c", "a\u00a0b\r\n"},
        PastedCase{"line_separator_is_no_line_break", ctl::t_取A减交集, "a\u2028b\r\nc", "c", "a\u2028b\r\n"}),
    pasted_case_name);

// ---- picked files ---------------------------------------------------------------------------------------------

TEST_F(LinesPage, ASchemaSectionOfThePickedFileCutsNoLine) {
    const std::string schema =
        "[A.txt]\r\nColNameHeader=True\r\nFormat=TabDelimited\r\nCol1=a Text\r\nCol2=b Text\r\nCharacterSet=ANSI\r\n";
    put("a/schema.ini", schema);
    put("a/A.txt", "x\ty\r\nx\tz\r\nx\ty\r\n");
    prompter_.answer_file(path("a/A.txt"));
    click(ctl::简易去重复);
    EXPECT_EQ(read("a/A去重复.txt"), "x\ty\r\nx\tz\r\n");
    EXPECT_EQ(read("a/schema.ini"), schema);
}

}  // namespace
