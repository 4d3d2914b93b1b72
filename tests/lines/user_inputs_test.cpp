// The two line-operation pages fed what an office worker brings along: lists pasted from a spreadsheet, with
// blanks, quotes, separators, repeats and long or non-Chinese lines; files written by other programs, in other
// encodings and line breaks, in folders with awkward names or rights.
#include "platform/text/text.h"
#include "tests/lines/lines_page.h"
#include "tests/support/hostile_names.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTextCursor>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

using tarnelo::test::Button;
using tarnelo::test::LinesPage;
namespace ctl = tarnelo::app::ctl;
namespace fs = tarnelo::fs;
namespace text = tarnelo::text;

namespace {

// Builds UTF-16 bytes from UTF-8: first the two-byte order mark for the chosen order, then each
// code unit as two bytes, high byte first for big-endian. 甲 (U+7532) gives 75 32 big-endian and 32
// 75 little-endian. A character outside the BMP, such as 😀, comes from utf8_to_utf16 as two
// surrogate code units, and each is written the same way.
std::string utf16_with_bom(const std::string& utf8, bool big_endian) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text::utf8_to_utf16(utf8)) {
        const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
        out += big_endian ? high : low;
        out += big_endian ? low : high;
    }
    return out;
}
// The little-endian form, used by most of the UTF-16 cases.
std::string utf16le_with_bom(const std::string& utf8) { return utf16_with_bom(utf8, false); }

// ---- pasted lists ---------------------------------------------------------------------------------------------

struct PastedCase {
    // result is the expected text of whichever box the button writes: A for the three buttons that
    // rewrite A, the result box otherwise.
    const char* name;
    Button button;
    std::string a;
    std::string b;
    std::string result;  // of the box the button writes
};
void PrintTo(const PastedCase& c, std::ostream* os) { *os << c.name; }

class PastedList : public LinesPage, public testing::WithParamInterface<PastedCase> {};

// Both lists go in through the clipboard and paste() rather than set_text, so the text reaches the
// boxes the way a user's paste does. The program folder must be empty afterwards.
TEST_P(PastedList, EveryLineComesBackWhole) {
    const PastedCase& c = GetParam();
    QGuiApplication::clipboard()->setText(QString::fromStdString(c.a));
    box_a().paste();
    QGuiApplication::clipboard()->setText(QString::fromStdString(c.b));
    box_b().paste();
    click(c.button);
    expect_timing("毫秒");
    // Buttons are compared by their name field. These three rewrite box A; every other button
    // writes the result box.
    const bool on_a = c.button.name == ctl::t_剔除表A重复行.name || c.button.name == ctl::t_去首尾空格及空行.name ||
                      c.button.name == ctl::t_去半角引号.name;
    EXPECT_EQ(on_a ? box_a().text() : box_result().text(), c.result);
    EXPECT_TRUE(entries("prog").empty());
}

// A single line of 40,000 characters, used to check that long lines are neither cut nor wrapped
// into several.
const std::string kLong(40000, 'x');

// Comparison ignores case and trailing blanks: "a " counts as a, but " a" is its own line. The
// first spelling of a case repeat is kept. Full-width spaces, no-break spaces and U+2028 are data,
// not blanks or breaks. Tabs, bars, semicolons, commas and SQL pattern characters never split a
// line or match anything but themselves. "01" and "1.0" do not match "1". A box of blank lines
// only, cleaned or deduplicated, leaves a single "\r\n". Blank lines in a list match nothing.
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
        PastedCase{"lines_differing_in_case_match", ctl::t_取A减交集, "Apple\r\nPear", "apple", "Pear\r\n"},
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
        PastedCase{"sql_characters_are_data", ctl::t_取A减交集,
                   "a%\r\nab\r\n[x]\r\n#1#\r\n\\n\r\n*\r\nx'); drop table t; --\r\n", "a%\r\n[x]\r\n#1#\r\n*",
                   "ab\r\n\\n\r\nx'); drop table t; --\r\n"},
        PastedCase{"numbers_and_dates_stay_text", ctl::t_取A减交集, "1\r\n01\r\n1.0\r\n2023/1/1\r\n2023-01-01",
                   "1\r\n2023-01-01", "01\r\n1.0\r\n2023/1/1\r\n"},
        PastedCase{"blank_lines_only_dedupe", ctl::t_剔除表A重复行, "\r\n\r\n  \r\n", "", "\r\n"},
        PastedCase{"no_break_space_kept", ctl::t_取A减交集, "a\u00a0b\r\nc", "c", "a\u00a0b\r\n"},
        PastedCase{"line_separator_is_no_line_break", ctl::t_取A减交集, "a\u2028b\r\nc", "c", "a\u2028b\r\n"}),
    tarnelo::test::case_name<PastedCase>);

// A paste goes in at the cursor, over the selection, and can be undone.
TEST_F(LinesPage, APasteGoesInWhereTheCursorIs) {
    // The box counts each line break as one cursor position, so position 2 is the start of "c".
    // After the paste the cursor stands at a(1) + break(1) + b1(2) + break(1) + b2(2) + break(1) =
    // 8, just before c. One undo takes back the whole paste. With everything selected, a paste
    // replaces the text.
    box_a().set_text("a\r\nc");
    QTextCursor c = box_a().textCursor();
    c.setPosition(2);
    box_a().setTextCursor(c);
    QGuiApplication::clipboard()->setText("b1\r\nb2\r\n");
    box_a().paste();
    EXPECT_EQ(box_a().text(), "a\r\nb1\r\nb2\r\nc");
    EXPECT_EQ(box_a().textCursor().position(), 8);
    box_a().undo();
    EXPECT_EQ(box_a().text(), "a\r\nc");
    box_a().selectAll();
    QGuiApplication::clipboard()->setText("x");
    box_a().paste();
    EXPECT_EQ(box_a().text(), "x");
}

// ---- picked files ---------------------------------------------------------------------------------------------

struct PickedCase {
    // b is written and answered even for buttons that ask for only one file; those buttons never
    // use the second answer.
    const char* name;
    Button button;
    std::string a;       // a/A.txt
    std::string b;       // b/B.txt, when a second file is asked for
    const char* result;  // the file written (or "a/A.txt" for a rewrite in place)
    std::string content;
};
void PrintTo(const PickedCase& c, std::ostream* os) { *os << c.name; }

class PickedFile : public LinesPage, public testing::WithParamInterface<PickedCase> {};

// Exactly one message, starting with the finished-and-time text, must follow each run. The file
// written must match byte for byte, which covers its order mark, encoding and line breaks.
TEST_P(PickedFile, ResultKeepsEveryLineAndTheFilesEncoding) {
    const PickedCase& c = GetParam();
    put("a/A.txt", c.a);
    put("b/B.txt", c.b);
    prompter_.answer_file(path("a/A.txt"));
    prompter_.answer_file(path("b/B.txt"));
    click(c.button);
    ASSERT_EQ(prompter_.messages().size(), 1u);
    EXPECT_EQ(prompter_.messages()[0].rfind("执行完毕！总花费时间：", 0), 0u) << prompter_.messages()[0];
    EXPECT_EQ(read(c.result), c.content);
}

// The UTF-8 byte order mark.
const std::string kBom = "\xEF\xBB\xBF";

// Results take A's encoding, order mark and break style. B's order mark is not part of its first
// line, and B may use another encoding than A. A B holding only an order mark is an empty list.
// LF-only and CR-only files keep their breaks. A final break is added when A's last line lacks
// one. In lf_only_list, A's empty line survives because B's blank lines match nothing. Empty
// inputs give an empty or B-only result.
INSTANTIATE_TEST_SUITE_P(
    Files, PickedFile,
    testing::Values(
        PickedCase{"utf8_bom_dedupe", ctl::简易去重复, kBom + "b\r\na\r\nb\r\n", "", "a/A去重复.txt",
                   kBom + "a\r\nb\r\n"},
        PickedCase{"utf8_bom_queried", ctl::简易取A中不含B数, kBom + "a\r\nb\r\n", "a\r\n", "a/AA中不含B.txt",
                   kBom + "b\r\n"},
        PickedCase{"utf8_bom_list", ctl::简易取A中不含B数, "a\r\nb\r\n", kBom + "a\r\n", "a/AA中不含B.txt", "b\r\n"},
        PickedCase{"utf8_bom_merge", ctl::简易合并AB, kBom + "a\r\n", kBom + "b\r\n", "a/A合并AB.txt",
                   kBom + "a\r\nb\r\n"},
        PickedCase{"utf16_dedupe", ctl::简易去重复, utf16le_with_bom("乙\r\n甲\r\n乙\r\n"), "", "a/A去重复.txt",
                   utf16le_with_bom("乙\r\n甲\r\n")},
        PickedCase{"utf16be_dedupe", ctl::简易去重复, utf16_with_bom("乙\r\n😀\r\n乙\r\n", true), "", "a/A去重复.txt",
                   utf16_with_bom("乙\r\n😀\r\n", true)},
        PickedCase{"utf16_list", ctl::简易取A中不含B数, "甲\r\n乙\r\n", utf16le_with_bom("甲\r\n"), "a/AA中不含B.txt",
                   "乙\r\n"},
        PickedCase{"utf16_merge", ctl::简易合并AB, utf16le_with_bom("甲\r\n"), utf16le_with_bom("乙\r\n"),
                   "a/A合并AB.txt", utf16le_with_bom("甲\r\n乙\r\n")},
        PickedCase{"utf16_strip_quotes", ctl::简易去引号, utf16le_with_bom("\"甲\"\r\n"), "", "a/A.txt",
                   utf16le_with_bom("甲\r\n")},
        PickedCase{"gbk_list_for_utf8_file", ctl::简易取交集, "甲\r\n乙\r\n", text::from_utf8("乙\r\n", "GB18030"),
                   "a/A取相同.txt", "乙\r\n"},
        PickedCase{"lf_only_dedupe", ctl::简易去重复, "b\na\nb\n", "", "a/A去重复.txt", "a\nb\n"},
        PickedCase{"lf_only_list", ctl::简易取A中不含B数, "a\r\nb\r\n\r\nc\r\n", "a\n\n \nc\n", "a/AA中不含B.txt",
                   "b\r\n\r\n"},
        PickedCase{"lf_only_cleaned", ctl::简易去首尾空及空行, " a \n\n\n b\n\n", "", "a/A.txt", "a\nb\n"},
        PickedCase{"lf_only_merge", ctl::简易合并AB, "a\n", "b\n\n c \n", "a/A合并AB.txt", "a\nb\nc\n"},
        PickedCase{"cr_only_dedupe", ctl::简易去重复, "b\ra\rb\r", "", "a/A去重复.txt", "a\rb\r"},
        PickedCase{"cr_only_queried", ctl::简易取A中不含B数, "b\ra\rc", "a\r", "a/AA中不含B.txt", "b\rc\r"},
        PickedCase{"cr_only_cleaned", ctl::简易去首尾空及空行, " a \r\r\r b\r", "", "a/A.txt", "a\rb\r"},
        PickedCase{"no_final_line_break", ctl::简易取交集, "a\r\nb", "b", "a/A取相同.txt", "b\r\n"},
        PickedCase{"bom_only_list", ctl::简易取A中不含B数, "a\r\n", kBom, "a/AA中不含B.txt", "a\r\n"},
        PickedCase{"utf16_bom_only_list", ctl::简易取交集, "a\r\n", "\xFF\xFE", "a/A取相同.txt", ""},
        PickedCase{"empty_file_dedupe", ctl::简易去重复, "", "", "a/A去重复.txt", ""},
        PickedCase{"empty_a_merge", ctl::简易合并AB, "", "x\r\n", "a/A合并AB.txt", "x\r\n"}),
    tarnelo::test::case_name<PickedCase>);

// A file and its folder named as users name them: each name as the folder of A and as A's base name.
class PickedName : public LinesPage, public testing::WithParamInterface<tarnelo::test::HostileName> {};

// Each name from the list is used both as the folder of A and as A's base name. The result
// "<name>A中不含B.txt" must land beside A, and nothing else may appear in that folder.
TEST_P(PickedName, ResultLandsBesideTheFile) {
    const std::string name = GetParam().text;
    std::filesystem::create_directories(path(name));
    const std::string a = name + "/" + name + ".txt";
    put(a, "a\r\nb\r\nb\r\n");
    put("b/B.txt", "a\r\n");
    prompter_.answer_file(path(a));
    prompter_.answer_file(path("b/B.txt"));
    click(ctl::简易取A中不含B数);
    expect_timing("毫秒，请在A表所在目录查收结果！");
    EXPECT_EQ(read(name + "/" + name + "A中不含B.txt"), "b\r\nb\r\n");
    EXPECT_EQ(entries(name), (std::vector<std::string>{name + ".txt", name + "A中不含B.txt"}));
}

// Adds four names to the shared list: ones with #, ! and backticks, and a base name that contains
// a dot.
std::vector<tarnelo::test::HostileName> picked_names() {
    auto names = tarnelo::test::hostile_file_names();
    names.push_back({"Hash", "c#"});
    names.push_back({"Bang", "a!b"});
    names.push_back({"Dots", "名单.2023"});
    names.push_back({"Backtick", "`x`"});
    return names;
}

// Test names come from label, not text, because gtest accepts only letters, digits and underscores
// in parameter names.
INSTANTIATE_TEST_SUITE_P(Names, PickedName, testing::ValuesIn(picked_names()),
                         [](const testing::TestParamInfo<tarnelo::test::HostileName>& i) { return i.param.label; });

// A schema.ini beside A declares A.txt tab-delimited with two columns. Deduplication must still
// compare whole lines: the two "x\ty" lines become one and "x\tz" stays. The schema file is left
// unchanged and nothing is put in the program folder.
TEST_F(LinesPage, ASchemaSectionOfThePickedFileCutsNoLine) {
    const std::string schema =
        "[A.txt]\r\nColNameHeader=True\r\nFormat=TabDelimited\r\nCol1=a Text\r\nCol2=b Text\r\nCharacterSet=ANSI\r\n";
    put("a/schema.ini", schema);
    put("a/A.txt", "x\ty\r\nx\tz\r\nx\ty\r\n");
    prompter_.answer_file(path("a/A.txt"));
    click(ctl::简易去重复);
    EXPECT_EQ(read("a/A去重复.txt"), "x\ty\r\nx\tz\r\n");
    EXPECT_EQ(read("a/schema.ini"), schema);
    EXPECT_TRUE(entries("prog").empty());
}

struct SchemaCase {
    const char* name;
    std::string schema;  // a/schema.ini before the run
};
void PrintTo(const SchemaCase& c, std::ostream* os) { *os << c.name; }

class EarlierSchema : public LinesPage, public testing::WithParamInterface<SchemaCase> {};

// Each line holds both ';' and a tab, so a schema section that split on either would change the
// result. Whatever schema.ini held before the run must be back byte for byte. The folder must end
// with only A, its result and schema.ini.
TEST_P(EarlierSchema, IsBackByteForByteAndCutsNoLine) {
    put("a/schema.ini", GetParam().schema);
    put("a/A.txt", "x;1\ty\r\nx;1\tz\r\nx;1\ty\r\n");
    prompter_.answer_file(path("a/A.txt"));
    click(ctl::简易去重复);
    expect_timing("毫秒，请在原文本所在目录查收结果！");
    EXPECT_EQ(read("a/A去重复.txt"), "x;1\ty\r\nx;1\tz\r\n");
    EXPECT_EQ(read("a/schema.ini"), GetParam().schema);
    EXPECT_EQ(entries("a"), (std::vector<std::string>{"A.txt", "A去重复.txt", "schema.ini"}));
}

// The schema files vary in encoding (GB18030, UTF-8 with an order mark), break style and final
// break. Some spell A's section in another case ("[a.TXT]"), with comments, spaced or differently
// cased keys, or a key given twice.
INSTANTIATE_TEST_SUITE_P(
    Files, EarlierSchema,
    testing::Values(SchemaCase{"gb18030_other_sections",
                               text::from_utf8("[名单.txt]\r\nColNameHeader=True\r\nCharacterSet=ANSI\r\n", "GB18030")},
                    SchemaCase{"lf_without_final_break", "[x.txt]\nFormat=TabDelimited\nCol1=a Text"},
                    SchemaCase{"utf8_bom_own_section",
                               kBom + "[A.txt]\r\nFormat=TabDelimited\r\nColNameHeader=True\r\n"},
                    SchemaCase{"utf8_bom", kBom + "[x.txt]\r\nCol1=\"名\" Text\r\n"},
                    SchemaCase{"own_section_other_spelling",
                               "; made by hand\r\n[a.TXT]\r\n format = Delimited(;) \r\ncol2=b Text\r\n"
                               "COL01=c Text\r\n\r\n[y.txt]\r\nFormat=CSVDelimited\r\n"},
                    SchemaCase{"own_section_twice_keyed",
                               "[A.txt]\r\nFormat=TabDelimited\r\nFormat=CSVDelimited\r\nCol3=c Long\r\n"}),
    tarnelo::test::case_name<SchemaCase>);

// The dialog filters for .txt, but a name typed into it is taken as it is.
TEST_F(LinesPage, APickedFileOfAnotherExtension) {
    // Whatever extension the picked file has is dropped and ".txt" is written: "DATA.TXT" gives
    // "DATA去重复.txt" and "list.csv" gives "list去重复.txt". Comma lines stay whole, and both runs must
    // report success.
    put("a/DATA.TXT", "b\r\na\r\nb\r\n");
    put("a/list.csv", "a,1\r\na,1\r\n");
    prompter_.answer_file(path("a/DATA.TXT"));
    click(ctl::简易去重复);
    prompter_.answer_file(path("a/list.csv"));
    click(ctl::简易去重复);
    EXPECT_EQ(read("a/DATA去重复.txt"), "a\r\nb\r\n");
    EXPECT_EQ(read("a/list去重复.txt"), "a,1\r\n");
    for (const auto& m : prompter_.messages()) EXPECT_EQ(m.rfind("执行完毕！", 0), 0u) << m;
}

struct OlderCase {
    const char* name;
    Button button;
    const char* older;  // an earlier result beside its file
    // deleted is true when the earlier result lies beside A, where it is removed before B is asked
    // for.
    bool deleted;       // when B is cancelled
};
void PrintTo(const OlderCase& c, std::ostream* os) { *os << c.name; }

class OlderResult : public LinesPage, public testing::WithParamInterface<OlderCase> {};

// Cancelling B: the result beside A is already gone; the one beside B has not been looked at.
TEST_P(OlderResult, GoesBeforeBIsAskedForOnlyWhenItLiesBesideA) {
    // A is answered and B cancelled. Both dialogs must have been shown with no message. The
    // earlier result is gone only for the buttons whose result lies beside A; B minus A's file
    // beside B stays.
    const OlderCase& c = GetParam();
    put("a/A.txt", "a\r\n");
    put(c.older, "older\r\n");
    prompter_.answer_file(path("a/A.txt"));
    prompter_.answer_cancel();
    click(c.button);
    EXPECT_EQ(titles(), (std::vector<std::string>{"请选择要打开的A表", "请选择要打开的B表"}));
    EXPECT_EQ(fs::exists(path(c.older)), !c.deleted);
    EXPECT_TRUE(prompter_.messages().empty());
}

// With both files answered, the run must succeed and its result must overwrite the earlier file,
// so "older" no longer appears in it.
TEST_P(OlderResult, IsReplacedByTheNextRun) {
    const OlderCase& c = GetParam();
    put("a/A.txt", "a\r\n");
    put("b/B.txt", "b\r\n");
    put(c.older, "older\r\n");
    prompter_.answer_file(path("a/A.txt"));
    prompter_.answer_file(path("b/B.txt"));
    click(c.button);
    ASSERT_EQ(prompter_.messages().size(), 1u);
    EXPECT_EQ(last_message().rfind("执行完毕！", 0), 0u) << last_message();
    EXPECT_EQ(read(c.older).find("older"), std::string::npos) << read(c.older);
}

INSTANTIATE_TEST_SUITE_P(Buttons, OlderResult,
                         testing::Values(OlderCase{"common", ctl::简易取交集, "a/A取相同.txt", true},
                                         OlderCase{"merge", ctl::简易合并AB, "a/A合并AB.txt", true},
                                         OlderCase{"a_minus_b", ctl::简易取A中不含B数, "a/AA中不含B.txt", true},
                                         OlderCase{"b_minus_a", ctl::简易取B中不含A数, "b/BB中不含A.txt", false}),
                         tarnelo::test::case_name<OlderCase>);

// With one file as both A and B, common returns all of A, repeats included. Both minus results are
// empty. Merge is an empty A minus B followed by B, which is A. B minus A's result is named from
// B's base name "A" and lands in B's folder a, as "AB中不含A.txt". The picked file is never changed.
TEST_F(LinesPage, TheSameFileAsAAndB) {
    put("a/A.txt", "a\r\nb\r\na\r\n");
    for (Button b : {ctl::简易取交集, ctl::简易取A中不含B数, ctl::简易取B中不含A数, ctl::简易合并AB}) {
        prompter_.answer_file(path("a/A.txt"));
        prompter_.answer_file(path("a/A.txt"));
        click(b);
    }
    EXPECT_EQ(read("a/A取相同.txt"), "a\r\nb\r\na\r\n");
    EXPECT_EQ(read("a/AA中不含B.txt"), "");
    EXPECT_EQ(read("a/AB中不含A.txt"), "");
    EXPECT_EQ(read("a/A合并AB.txt"), "a\r\nb\r\na\r\n");
    EXPECT_EQ(read("a/A.txt"), "a\r\nb\r\na\r\n");
    for (const auto& m : prompter_.messages()) EXPECT_EQ(m.rfind("执行完毕！", 0), 0u) << m;
}

// A workbook renamed to .txt: the user is told, and the file is left as it was.
TEST_F(LinesPage, AFileThatIsNoText) {
    // The length 15 is passed explicitly because the bytes contain NULs, which would end a string
    // built from the bare literal. Both the in-place cleaning and the dedupe must fail with a
    // message. A is left byte for byte, and the dedupe's result file is left existing but empty.
    const std::string workbook("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00\x00\xFF\xFF\x81\r\n", 15);
    put("a/A.txt", workbook);
    prompter_.answer_file(path("a/A.txt"));
    click(ctl::简易去首尾空及空行);
    prompter_.answer_file(path("a/A.txt"));
    click(ctl::简易去重复);
    ASSERT_EQ(prompter_.messages().size(), 2u);
    for (const auto& m : prompter_.messages()) EXPECT_EQ(m.rfind("执行失败！", 0), 0u) << m;
    EXPECT_EQ(read("a/A.txt"), workbook);
    EXPECT_EQ(read("a/A去重复.txt"), "");  // a failed statement leaves its result empty
}

TEST_F(LinesPage, TheCopyButtonsCopyTheCharactersOfTheBox) {
    // Copying keeps no-break and full-width spaces as they are; only the CRLF break becomes LF on
    // the clipboard.
    box_b().set_text("a\u00a0b\r\n\u3000c");
    click(ctl::复制表B);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "a\u00a0b\n\u3000c");
}

// Held with a lock by another program: the rewrite and the list are refused and said so; the file stays as it was.
TEST_F(LinesPage, AFileHeldByAnotherProgram) {
    put("a/A.txt", "\"a\"\r\n");
    put("b/B.txt", "a\r\n");
    // An exclusive flock on a read-only descriptor stands for another program holding A. It is
    // released before the checks run.
    const int fd = ::open(path("a/A.txt").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    prompter_.answer_file(path("a/A.txt"));
    click(ctl::简易去引号);
    // The answers are queued B first, then A, so the A-minus-B run takes the locked file as its B
    // list. Its message therefore names the locked path with the text-file read failure.
    prompter_.answer_file(path("b/B.txt"));
    prompter_.answer_file(path("a/A.txt"));
    click(ctl::简易取A中不含B数);
    ::close(fd);
    EXPECT_EQ(prompter_.messages(),
              (std::vector<std::string>{"执行失败！\n无法读取文件：" + path("a/A.txt") + "\n文件正被其他程序使用，文件没有改动。",
                                        "执行失败！\n无法读取文本文件：" + path("a/A.txt")}));
    // Neither refused run may change the locked file.
    EXPECT_EQ(read("a/A.txt"), "\"a\"\r\n");
}

}  // namespace
