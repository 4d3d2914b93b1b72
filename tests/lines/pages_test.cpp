// Drives the two line-operation pages as a user would: texts pasted into the boxes, files picked through the
// scripted prompter, buttons clicked; results read back from the boxes and from the files beside the picks.
#include "app/shell.h"
#include "platform/text/text.h"
#include "tests/lines/lines_page.h"

#include <QClipboard>
#include <QGuiApplication>

using tarnelo::test::Button;
using tarnelo::test::LinesPage;
namespace ctl = tarnelo::app::ctl;
namespace fs = tarnelo::fs;
namespace text = tarnelo::text;

namespace {

// ---- the copy-paste page ------------------------------------------------------------------------------------

struct PasteCase {
    // One row of the paste table. The name labels the instantiated test through case_name and
    // PrintTo. The fields a and b are set into boxes A and B, and result is the exact text the
    // result box must hold after the click, line breaks included.
    const char* name;
    Button button;
    const char* a;
    const char* b;
    const char* result;
};
// gtest calls this overload to print a parameter in failure output, so a failing row shows only
// its name rather than its texts.
void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }

class LinesPasteSet : public LinesPage, public testing::WithParamInterface<PasteCase> {};

// Runs each paste button with a schema.ini already in prog. The test requires that prog holds
// exactly that file, byte for byte, afterwards. A run may therefore use the program folder only
// for scratch files that it removes again, and must not touch a schema file it finds there.
TEST_P(LinesPasteSet, ResultIntoTheResultBoxAndNoScratchFileLeft) {
    const PasteCase& c = GetParam();
    // The section is for other.txt, a file no run uses, so any change to this text can only come
    // from the run rewriting the file.
    const std::string schema = "[other.txt]\r\nColNameHeader=True\r\n";
    put("prog/schema.ini", schema);
    box_a().set_text(c.a);
    box_b().set_text(c.b);
    // The result box starts as "old" so that a run which appended to the box instead of replacing
    // its text would fail the check.
    box_result().set_text("old");
    click(c.button);
    expect_timing("毫秒");
    EXPECT_EQ(box_result().text(), c.result);
    // The input boxes must come back exactly as set: the buttons read A and B but write only the
    // result box.
    EXPECT_EQ(box_a().text(), c.a);
    EXPECT_EQ(box_b().text(), c.b);
    EXPECT_EQ(entries("prog"), (std::vector<std::string>{"schema.ini"}));
    EXPECT_EQ(read("prog/schema.ini"), schema);
}

// The cases trace the set rules. Take A "a,b,b,c" and B "b,d". A minus B keeps A's order and
// repeats (a, c); common keeps both b's of A; merge is A minus B followed by B's lines (a, c, b,
// d). Merge has no final break when B has none. B lines are cleaned before matching: " b " matches
// b, and quotes go. Commas and apostrophes are data. An empty B gives all of A for minus and for
// merge, and nothing for common.
INSTANTIATE_TEST_SUITE_P(
    Buttons, LinesPasteSet,
    testing::Values(PasteCase{"a_minus_b", ctl::t_取A减交集, "a\r\nb\r\nb\r\nc", "b\r\nd", "a\r\nc\r\n"},
                    PasteCase{"b_minus_a", ctl::t_取B减交集, "a\r\nb\r\nb\r\nc", "b\r\nd", "d\r\n"},
                    PasteCase{"common_keeps_repeats_of_a", ctl::t_取交集, "a\r\nb\r\nb\r\nc", "b\r\nd", "b\r\nb\r\n"},
                    PasteCase{"merge", ctl::t_取并集, "a\r\nb\r\nb\r\nc", "b\r\nd", "a\r\nc\r\nb\r\nd"},
                    PasteCase{"list_items_trimmed", ctl::t_取A减交集, "a\r\nb", " b ", "a\r\n"},
                    PasteCase{"o_brien_common", ctl::t_取交集, "O'Brien\r\nx", "O'Brien", "O'Brien\r\n"},
                    PasteCase{"o_brien_minus", ctl::t_取A减交集, "O'Brien\r\nx", "O'Brien", "x\r\n"},
                    PasteCase{"quotes_go", ctl::t_取A减交集, "\"q\"\r\nx", "x", "q\r\n"},
                    PasteCase{"comma_line_whole", ctl::t_取A减交集, "a,b\r\na", "a", "a,b\r\n"},
                    PasteCase{"empty_b_minus_keeps_a", ctl::t_取A减交集, "a\r\nb", "", "a\r\nb\r\n"},
                    PasteCase{"empty_b_common_is_empty", ctl::t_取交集, "a\r\nb", "", ""},
                    PasteCase{"empty_b_merge_is_a", ctl::t_取并集, "a\r\nb", "", "a\r\nb\r\n"},
                    PasteCase{"empty_a_b_minus_a_keeps_b", ctl::t_取B减交集, "", "x\r\ny", "x\r\ny\r\n"},
                    PasteCase{"empty_a_merge_is_b", ctl::t_取并集, "", "x\r\n \"y\" ", "x\r\ny"},
                    PasteCase{"merge_cleans_the_b_part", ctl::t_取并集, "a\r\nz", "z\r\n\r\n  k  \r\n\r\nk",
                              "a\r\nz\r\nk\r\nk"}),
    tarnelo::test::case_name<PasteCase>);

// A holds b, a,b, "q", b, a,b. Its duplicate removal leaves three distinct lines, q with its
// quotes gone, and each ends in CRLF. The order is not input order and is pinned exactly. B and
// the result box are checked after A's run to show that each button rewrites its own box only.
// prompter_.clear_messages empties the recorded messages between clicks.
TEST_F(LinesPage, DuplicateRemovalOfEachBoxWorksOnThatBoxOnly) {
    box_a().set_text("b\r\na,b\r\n\"q\"\r\nb\r\na,b");
    box_b().set_text("y\r\nx\r\ny");
    box_result().set_text("r\r\nr");
    click(ctl::t_剔除表A重复行);
    expect_timing("毫秒");
    EXPECT_EQ(box_a().text(), "q\r\na,b\r\nb\r\n");
    EXPECT_EQ(box_b().text(), "y\r\nx\r\ny");
    prompter_.clear_messages();
    click(ctl::t_剔除表B重复行);
    EXPECT_EQ(box_b().text(), "x\r\ny\r\n");
    prompter_.clear_messages();
    click(ctl::t_剔除结果表重复行);
    EXPECT_EQ(box_result().text(), "r\r\n");
    // No scratch file may remain in the program folder after the three runs.
    EXPECT_TRUE(entries("prog").empty());
}

// Common keeps A's two b lines; removing duplicates from the result box then collapses them to a
// single "b\r\n".
TEST_F(LinesPage, CommonThenDuplicateRemovalOfTheResult) {
    box_a().set_text("a\r\nb\r\nb\r\nc");
    box_b().set_text("b\r\nd");
    click(ctl::t_取交集);
    click(ctl::t_剔除结果表重复行);
    EXPECT_EQ(box_result().text(), "b\r\n");
}

// Trimming removes leading and trailing spaces but keeps the tab after y. It drops empty lines,
// lines of spaces, and the line of three bars. The last line z keeps having no break. Quote
// removal runs afterwards on the cleaned text. B and the result box keep their blanks, which shows
// that both buttons work on A only.
TEST_F(LinesPage, CleaningButtonsWorkOnTableAOnly) {
    box_a().set_text("\"x\"  \r\n\r\n   \r\n  y\t\r\n|||\r\nz");
    box_b().set_text("  b  \r\n\r\n");
    box_result().set_text(" r ");
    click(ctl::t_去首尾空格及空行);
    expect_timing("毫秒");
    EXPECT_EQ(box_a().text(), "\"x\"\r\ny\t\r\nz");
    EXPECT_EQ(box_b().text(), "  b  \r\n\r\n");
    EXPECT_EQ(box_result().text(), " r ");
    prompter_.clear_messages();
    click(ctl::t_去半角引号);
    expect_timing("毫秒");
    EXPECT_EQ(box_a().text(), "x\r\ny\t\r\nz");
    EXPECT_TRUE(entries("prog").empty());
}

// The copy buttons put the box's lines on the clipboard joined by a bare LF, so "r1\r\nr2" arrives
// as "r1\nr2". Copying the just-cleared A gives an empty clipboard. None of these buttons shows a
// message.
TEST_F(LinesPage, ClearEmptiesTheTwoInputBoxesAndCopyPutsABoxOnTheClipboard) {
    box_a().set_text("a");
    box_b().set_text("b");
    box_result().set_text("r1\r\nr2");
    click(ctl::t_清空AB表);
    EXPECT_EQ(box_a().text(), "");
    EXPECT_EQ(box_b().text(), "");
    click(ctl::复制结果表);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "r1\nr2");
    click(ctl::复制表A);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "");
    EXPECT_TRUE(prompter_.messages().empty());
}

// Neither a workspace reset nor switching 高级选择夹1 to its other tab and back may clear or reload the
// three boxes.
TEST_F(LinesPage, TheWorkspaceResetLeavesTheBoxes) {
    box_a().set_text("a");
    box_b().set_text("b");
    box_result().set_text("r");
    tarnelo::app::reset_workspace(w());
    w().get(ctl::高级选择夹1)->setCurrentIndex(1);
    w().get(ctl::高级选择夹1)->setCurrentIndex(0);
    EXPECT_EQ(box_a().text(), "a");
    EXPECT_EQ(box_b().text(), "b");
    EXPECT_EQ(box_result().text(), "r");
}

TEST_F(LinesPage, AFailedRunSaysSoAndKeepsTheBoxOfItsInput) {
    fs::set_program_folder_override(path("missing"));
    box_a().set_text("a\r\na");
    box_b().set_text("b");
    box_result().set_text("r");
    click(ctl::t_剔除表A重复行);
    EXPECT_EQ(box_a().text(), "a\r\na");
    ASSERT_EQ(prompter_.messages().size(), 1u);
    EXPECT_EQ(last_message(), "执行失败！\n无法写入文件：" + path("missing") + "/简易临时.txt");
    click(ctl::t_去首尾空格及空行);
    EXPECT_EQ(box_a().text(), "a\r\na");
    click(ctl::t_取A减交集);
    EXPECT_EQ(box_result().text(), "");
    EXPECT_EQ(last_message().rfind("执行失败！", 0), 0u);
}

// Result files left in prog from an earlier run must neither block nor leak into this run. The
// A-minus-B result keeps both a's, and after the dedupe prog is empty, so the stale files are gone
// too.
TEST_F(LinesPage, AResultLeftBehindByAnEarlierRunDoesNotStopTheNext) {
    put("prog/简易临时A结果.txt", "stale\r\n");
    put("prog/简易临时去重复.txt", "stale\r\n");
    box_a().set_text("a\r\na");
    box_b().set_text("b");
    click(ctl::t_取A减交集);
    EXPECT_EQ(box_result().text(), "a\r\na\r\n");
    click(ctl::t_剔除表A重复行);
    EXPECT_EQ(box_a().text(), "a\r\n");
    EXPECT_TRUE(entries("prog").empty());
}

// ---- the one-click page -------------------------------------------------------------------------------------

struct FileCase {
    // result is a path under the test root written as "folder/name", where the folder is the
    // one-letter "a" or "b". tail is the text the finished message must end with.
    const char* name;
    Button button;
    const char* result;  // where the result goes
    const char* content;
    const char* tail;
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class LinesFileSet : public LinesPage, public testing::WithParamInterface<FileCase> {};

// A in folder a, B in folder b: the line schema and the result go into the queried file's folder only.
TEST_P(LinesFileSet, ResultBesideTheQueriedFileOnly) {
    const FileCase& c = GetParam();
    put("a/名单.txt", "a\r\nb\r\nb\r\n\"c\"\r\n");
    put("b/对照.txt", "b\r\nd\r\nd\r\n");
    prompter_.answer_file(path("a/名单.txt"));
    prompter_.answer_file(path("b/对照.txt"));
    click(c.button);
    EXPECT_EQ(titles(), (std::vector<std::string>{"请选择要打开的A表", "请选择要打开的B表"}));
    // Only the first file request's filter is checked.
    EXPECT_EQ(prompter_.file_requests()[0].filter, "文本文档(*.txt)|*.txt");
    expect_timing(c.tail);
    EXPECT_EQ(read(c.result), c.content);
    // The split relies on a one-letter folder: "a/名单取相同.txt" gives folder "a" and name
    // "名单取相同.txt", after skipping the slash at index 1.
    const std::string folder = std::string(c.result).substr(0, 1), name = std::string(c.result).substr(2);
    EXPECT_EQ(entries(folder), (std::vector<std::string>{folder == "a" ? "名单.txt" : "对照.txt", name}));
    EXPECT_EQ(entries(folder == "a" ? "b" : "a"), (std::vector<std::string>{folder == "a" ? "对照.txt" : "名单.txt"}));
}

// A is a, b, b, "c" and B is b, d, d. Common keeps A's repeated b. A minus B strips the quotes
// from c. Merge appends all of B, repeats included, after A minus B. B minus A gives d twice. Only
// the B-minus-A result and its message point to B's folder.
INSTANTIATE_TEST_SUITE_P(Buttons, LinesFileSet,
                         testing::Values(FileCase{"common", ctl::简易取交集, "a/名单取相同.txt", "b\r\nb\r\n",
                                                  "毫秒，请在A表所在目录查收结果！"},
                                         FileCase{"a_minus_b", ctl::简易取A中不含B数, "a/名单A中不含B.txt",
                                                  "a\r\nc\r\n", "毫秒，请在A表所在目录查收结果！"},
                                         FileCase{"merge", ctl::简易合并AB, "a/名单合并AB.txt",
                                                  "a\r\nc\r\nb\r\nd\r\nd\r\n", "毫秒，请在A表所在目录查收结果！"},
                                         FileCase{"b_minus_a", ctl::简易取B中不含A数, "b/对照B中不含A.txt",
                                                  "d\r\nd\r\n", "毫秒，请在B表所在目录查收结果！"}),
                         tarnelo::test::case_name<FileCase>);

// A's lines are trimmed and unquoted; "shared" is in B, so only "only a" comes from A. B is
// cleaned but not deduplicated: blank lines go, "  dup  " becomes dup beside the other dup, and
// "\"q\" x" becomes "q x". The file ends without a break because B's last line has none.
TEST_F(LinesPage, MergeKeepsTheRepeatsOfBAndCleansEverything) {
    put("a/A.txt", "only a \r\n\"shared\"\r\n");
    put("b/B.txt", "\"shared\"\r\n\r\n  dup  \r\ndup\r\n\r\n   \r\n\"q\" x");
    prompter_.answer_file(path("a/A.txt"));
    prompter_.answer_file(path("b/B.txt"));
    click(ctl::简易合并AB);
    EXPECT_EQ(read("a/A合并AB.txt"), "only a\r\nshared\r\ndup\r\ndup\r\nq x");
}

// The second A-minus-B run gets A and then a cancel for B. The first result beside A is already
// deleted by then, with no message. B minus A is different: with B cancelled, the old file beside
// B stays as it was.
TEST_F(LinesPage, ASecondRunDeletesTheFirstResultBeforeAskingForB) {
    put("a/A.txt", "a\r\nb\r\n");
    put("b/B.txt", "b\r\n");
    prompter_.answer_file(path("a/A.txt"));
    prompter_.answer_file(path("b/B.txt"));
    click(ctl::简易取A中不含B数);
    ASSERT_TRUE(fs::exists(path("a/AA中不含B.txt")));
    prompter_.clear_messages();
    prompter_.answer_file(path("a/A.txt"));
    prompter_.answer_cancel();
    click(ctl::简易取A中不含B数);
    EXPECT_FALSE(fs::exists(path("a/AA中不含B.txt")));
    EXPECT_TRUE(prompter_.messages().empty());
    // B minus A deletes nothing when B is cancelled
    put("b/BB中不含A.txt", "older\r\n");
    prompter_.answer_file(path("a/A.txt"));
    prompter_.answer_cancel();
    click(ctl::简易取B中不含A数);
    EXPECT_EQ(read("b/BB中不含A.txt"), "older\r\n");
    EXPECT_TRUE(prompter_.messages().empty());
}

// For a base name containing a dot, only the final ".txt" is replaced: "名单.2023.txt" gives
// "名单.2023去重复.txt". An earlier result of that name is overwritten, the picked file stays byte for
// byte, and nothing else appears in the folder.
TEST_F(LinesPage, DistinctLinesReplaceAnEarlierResultAndLeaveThePickedFile) {
    const std::string picked = "x\r\n\"y\"\r\nx\r\na,b\r\n";
    put("a/名单.2023.txt", picked);
    put("a/名单.2023去重复.txt", "earlier\r\n");
    prompter_.answer_file(path("a/名单.2023.txt"));
    click(ctl::简易去重复);
    EXPECT_EQ(titles(), (std::vector<std::string>{"请选择欲去重复的txt文件"}));
    expect_timing("毫秒，请在原文本所在目录查收结果！");
    EXPECT_EQ(read("a/名单.2023去重复.txt"), "y\r\na,b\r\nx\r\n");
    EXPECT_EQ(read("a/名单.2023.txt"), picked);
    EXPECT_EQ(entries("a"), (std::vector<std::string>{"名单.2023.txt", "名单.2023去重复.txt"}));
}

// The cleaning buttons rewrite the picked file in place. Quote removal also removes quotes inside
// a line ("say \"x\"" becomes "say x"). A GB18030 file is written back in GB18030 after trimming
// and dropping its blank lines.
TEST_F(LinesPage, CleaningButtonsRewriteThePickedFileInItsEncoding) {
    put("a/引号.txt", "\"hi\"\r\nsay \"x\"\r\n");
    prompter_.answer_file(path("a/引号.txt"));
    click(ctl::简易去引号);
    EXPECT_EQ(titles(), (std::vector<std::string>{"请选择要打开的表"}));
    expect_timing("毫秒，请重新打开该表查看！");
    EXPECT_EQ(read("a/引号.txt"), "hi\r\nsay x\r\n");

    const std::string gb = text::from_utf8("  名单  \r\n\r\n\r\n数据\r\n", "GB18030");
    put("a/gb.txt", gb);
    prompter_.clear_messages();
    prompter_.answer_file(path("a/gb.txt"));
    click(ctl::简易去首尾空及空行);
    expect_timing("毫秒，请重新打开该表查看！");
    EXPECT_EQ(read("a/gb.txt"), text::from_utf8("名单\r\n数据\r\n", "GB18030"));
}

// Results follow A's encoding. The UTF-8 B is read as UTF-8, and its lines are written into the
// GB18030 merge. 乙 is in B, so the merge is A's two 甲 lines followed by B's 乙 and 丙.
TEST_F(LinesPage, AGb18030PickGetsItsResultsInGb18030) {
    put("a/A.txt", text::from_utf8("甲\r\n乙\r\n甲\r\n", "GB18030"));
    put("b/B.txt", "乙\r\n丙\r\n");  // B in UTF-8
    prompter_.answer_file(path("a/A.txt"));
    click(ctl::简易去重复);
    EXPECT_EQ(read("a/A去重复.txt"), text::from_utf8("乙\r\n甲\r\n", "GB18030"));
    prompter_.answer_file(path("a/A.txt"));
    prompter_.answer_file(path("b/B.txt"));
    click(ctl::简易合并AB);
    EXPECT_EQ(read("a/A合并AB.txt"), text::from_utf8("甲\r\n甲\r\n乙\r\n丙\r\n", "GB18030"));
}

// An empty B matches nothing, so A minus B is A unchanged.
TEST_F(LinesPage, EmptyBFileGivesAForAMinusB) {
    put("a/A.txt", "a\r\nb\r\n");
    put("b/B.txt", "");
    prompter_.answer_file(path("a/A.txt"));
    prompter_.answer_file(path("b/B.txt"));
    click(ctl::简易取A中不含B数);
    EXPECT_EQ(read("a/AA中不含B.txt"), "a\r\nb\r\n");
}

// One cancel is queued before each click. Each of the seven buttons asks for its first file
// exactly once and stops there: seven requests, no message, and no file written beside A.
TEST_F(LinesPage, CancelInTheFirstDialogDoesNothing) {
    put("a/A.txt", "a\r\n");
    for (const Button& b : {ctl::简易去重复, ctl::简易取交集, ctl::简易取B中不含A数, ctl::简易取A中不含B数,
                            ctl::简易合并AB, ctl::简易去引号, ctl::简易去首尾空及空行}) {
        prompter_.answer_cancel();
        click(b);
    }
    EXPECT_EQ(prompter_.file_requests().size(), 7u);
    EXPECT_TRUE(prompter_.messages().empty());
    EXPECT_EQ(entries("a"), (std::vector<std::string>{"A.txt"}));
}

}  // namespace
