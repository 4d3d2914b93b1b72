// Rules that hold whichever page or box a line comes from: a line is compared without the blanks at its two ends
// on both sides of a set operation, every CR or LF breaks a line, a result keeps the queried file's own line
// breaks; and a rewrite of a picked file that fails leaves the file as it was and says why.
#include "tests/lines/file_size_limit.h"
#include "tests/lines/lines_page.h"

#include <map>
#include <set>
#include <sys/stat.h>

using tarnelo::test::Button;
using tarnelo::test::FileSizeLimit;
using tarnelo::test::LinesPage;
namespace ctl = tarnelo::app::ctl;
namespace fs = tarnelo::fs;

namespace {

// Splits on CRLF only, so a lone CR or LF stays inside a line; a final CRLF adds no empty line:
// "a\r\nb\r\n" gives a and b, and an empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    for (size_t pos = 0; pos < text.size();) {
        size_t nl = text.find("\r\n", pos);
        if (nl == std::string::npos) nl = text.size();
        out.push_back(text.substr(pos, nl - pos));
        pos = nl + 2;
    }
    return out;
}

// Cuts only spaces, not tabs or other blanks, from both ends; a text of spaces alone becomes
// empty.
std::string cut_blanks(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// How the tests tell two lines equal: blanks at the ends cut, ASCII letter case ignored.
std::string key(const std::string& s) {
    std::string k = cut_blanks(s);
    // Only A to Z are lowered; other letters keep their case.
    for (char& c : k)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return k;
}

std::set<std::string> keys(const std::vector<std::string>& lines) {
    std::set<std::string> out;
    for (const auto& l : lines) out.insert(key(l));
    return out;
}

// ---- one comparison rule for both sides -----------------------------------------------------------------------

struct SidesCase {
    const char* name;
    std::string a, b;
    // The expected common lines, A less B and B less A; check derives the expected merge from
    // these.
    std::vector<std::string> common, a_minus_b, b_minus_a;
};
// gtest shows the case by its name.
void PrintTo(const SidesCase& c, std::ostream* os) { *os << c.name; }

struct Results {
    std::vector<std::string> common, a_minus_b, b_minus_a, merge;
};

// Runs one case through the copy-paste page and the file page; check holds both to the same
// expectations.
class BothSides : public LinesPage, public testing::WithParamInterface<SidesCase> {
protected:
    Results on_paste_page() {
        Results r;
        for (auto [button, out] : {std::pair{ctl::t_取交集, &r.common}, std::pair{ctl::t_取A减交集, &r.a_minus_b},
                                   std::pair{ctl::t_取B减交集, &r.b_minus_a}, std::pair{ctl::t_取并集, &r.merge}}) {
            // Both boxes are filled again before each button, so every operation starts from the
            // case's own text.
            box_a().set_text(GetParam().a);
            box_b().set_text(GetParam().b);
            click(button);
            *out = lines_of(box_result().text());
        }
        return r;
    }
    Results on_file_page() {
        // Results land next to their source: common, A less B and the merge in folder a, B less A
        // in folder b.
        put("a/A.txt", GetParam().a);
        put("b/B.txt", GetParam().b);
        Results r;
        for (auto [button, file, out] : {std::tuple{ctl::简易取交集, "a/A取相同.txt", &r.common},
                                         std::tuple{ctl::简易取A中不含B数, "a/AA中不含B.txt", &r.a_minus_b},
                                         std::tuple{ctl::简易取B中不含A数, "b/BB中不含A.txt", &r.b_minus_a},
                                         std::tuple{ctl::简易合并AB, "a/A合并AB.txt", &r.merge}}) {
            // The two answers are queued, A first and then B, before each click.
            prompter_.answer_file(path("a/A.txt"));
            prompter_.answer_file(path("b/B.txt"));
            click(button);
            *out = lines_of(read(file));
        }
        return r;
    }
    void check(const Results& r) {
        const SidesCase& c = GetParam();
        // Every message must start with "执行完毕！".
        for (const auto& m : prompter_.messages()) EXPECT_EQ(m.rfind("执行完毕！", 0), 0u) << m;
        EXPECT_EQ(r.common, c.common);
        EXPECT_EQ(r.a_minus_b, c.a_minus_b);
        EXPECT_EQ(r.b_minus_a, c.b_minus_a);
        const auto a = lines_of(c.a), b = lines_of(c.b);
        // The common lines and the lines of A missing from B are A, each line once.
        std::multiset<std::string> parts(r.common.begin(), r.common.end());
        parts.insert(r.a_minus_b.begin(), r.a_minus_b.end());
        EXPECT_EQ(parts, std::multiset<std::string>(a.begin(), a.end()));
        // No line is both common and missing, seen from either side.
        const auto ka = keys(a), kb = keys(b);
        for (const auto& l : r.common) EXPECT_TRUE(kb.count(key(l))) << "common but not in B: " << l;
        for (const auto& l : r.a_minus_b) EXPECT_FALSE(kb.count(key(l))) << "missing from B but in B: " << l;
        for (const auto& l : r.b_minus_a) EXPECT_FALSE(ka.count(key(l))) << "missing from A but in A: " << l;
        // A line of B is in B less A exactly when its key is missing from A.
        for (const auto& l : b)
            EXPECT_EQ(ka.count(key(l)) == 0, std::count(r.b_minus_a.begin(), r.b_minus_a.end(), l) > 0) << l;
        // The merge: A's missing lines, then B, each cut of its end blanks.
        std::vector<std::string> merge;
        for (const auto& l : r.a_minus_b) merge.push_back(cut_blanks(l));
        for (const auto& l : b) merge.push_back(cut_blanks(l));
        EXPECT_EQ(r.merge, merge);
    }
};

TEST_P(BothSides, OnTheCopyPastePage) { check(on_paste_page()); }
TEST_P(BothSides, OnTheOneClickPage) { check(on_file_page()); }

// Each result keeps its own side's spelling: leading_blanks_in_a lists "  k" as common; tabs and
// the U+3000 blank are data, so those lines never meet; in mixed, both of A's b lines are common.
INSTANTIATE_TEST_SUITE_P(
    Cases, BothSides,
    testing::Values(
        SidesCase{"leading_blanks_in_b", "k", "  k", {"k"}, {}, {}},
        SidesCase{"leading_blanks_in_a", "  k", "k", {"  k"}, {}, {}},
        SidesCase{"blanks_at_both_ends_on_both_sides", "k  \r\n m", " k\r\n  m  ", {"k  ", " m"}, {}, {}},
        SidesCase{"letter_case_and_blanks", "Apple \r\npear", "  apple\r\nPLUM", {"Apple "}, {"pear"}, {"PLUM"}},
        SidesCase{"tabs_are_data", "\tk\r\nx", "k\r\nx\t", {}, {"\tk", "x"}, {"k", "x\t"}},
        SidesCase{"full_width_blank_is_data", "\u3000k", "k", {}, {"\u3000k"}, {"k"}},
        SidesCase{"quote_and_blanks", "  O'Brien\r\nx", "O'Brien  ", {"  O'Brien"}, {"x"}, {}},
        SidesCase{"mixed", "a\r\n  b\r\nc  \r\nd\r\nb", "b\r\n c\r\ne", {"  b", "c  ", "b"}, {"a", "d"}, {"e"}}),
    tarnelo::test::case_name<SidesCase>);

// ---- line breaks ----------------------------------------------------------------------------------------------

struct BreakCase {
    const char* name;
    Button button;
    std::string a;       // a/A.txt
    std::string b;       // b/B.txt
    const char* result;  // the file written
    std::string content;
};
void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class LineBreaks : public LinesPage, public testing::WithParamInterface<BreakCase> {};

TEST_P(LineBreaks, EveryBreakBreaksAndTheResultKeepsTheQueriedFilesBreaks) {
    const BreakCase& c = GetParam();
    put("a/A.txt", c.a);
    put("b/B.txt", c.b);
    prompter_.answer_file(path("a/A.txt"));
    prompter_.answer_file(path("b/B.txt"));
    click(c.button);
    // The expected message tail follows where the result goes: a result under b/ names B's folder,
    // the dedupe button names the original text's folder, and any other names A's folder.
    expect_timing(c.result[0] == 'b'                      ? "毫秒，请在B表所在目录查收结果！"
                  : c.button.name == ctl::简易去重复.name ? "毫秒，请在原文本所在目录查收结果！"
                                                          : "毫秒，请在A表所在目录查收结果！");
    EXPECT_EQ(read(c.result), c.content);
}

// A lone CR or LF still ends a line inside a CRLF file, and the result is written with the queried
// file's breaks: the dedupe splits d from e, drops the second b and writes CRLF; an LF-only A
// gives LF; a CRLF B queried against an LF A gives CRLF; the CR-only merge ends even B's c with
// CR.
INSTANTIATE_TEST_SUITE_P(
    Files, LineBreaks,
    testing::Values(
        BreakCase{"lone_cr_in_crlf_file_dedupe", ctl::简易去重复, "b\r\nd\re\r\nb\r\n", "", "a/A去重复.txt",
                  "b\r\nd\r\ne\r\n"},
        BreakCase{"lone_cr_and_lf_in_crlf_file_queried", ctl::简易取A中不含B数, "a\r\nd\re\r\nf\ng\r\n", "e\r\n",
                  "a/AA中不含B.txt", "a\r\nd\r\nf\r\ng\r\n"},
        BreakCase{"lone_cr_in_crlf_file_common", ctl::简易取交集, "d\re\r\nx\r\n", "e\r\n", "a/A取相同.txt", "e\r\n"},
        BreakCase{"lone_cr_in_crlf_file_as_b", ctl::简易取B中不含A数, "e\r\n", "d\re\r\n", "b/BB中不含A.txt", "d\r\n"},
        BreakCase{"lone_cr_in_crlf_list", ctl::简易取A中不含B数, "d\r\ne\r\nx\r\n", "d\re\r\n", "a/AA中不含B.txt",
                  "x\r\n"},
        BreakCase{"lf_only_a_minus_b", ctl::简易取A中不含B数, "a\nb\nc\n", "b\r\n", "a/AA中不含B.txt", "a\nc\n"},
        BreakCase{"lf_only_common", ctl::简易取交集, "a\nb\n", "b\r\n", "a/A取相同.txt", "b\n"},
        BreakCase{"lf_only_b_queried", ctl::简易取B中不含A数, "x\r\n", "x\ny\n", "b/BB中不含A.txt", "y\n"},
        BreakCase{"crlf_b_for_lf_a", ctl::简易取B中不含A数, "x\n", "x\r\ny\r\n", "b/BB中不含A.txt", "y\r\n"},
        BreakCase{"cr_only_merge", ctl::简易合并AB, "a\rb\r", "c\n", "a/A合并AB.txt", "a\rb\rc\r"}),
    tarnelo::test::case_name<BreakCase>);

// ---- a rewrite that fails -------------------------------------------------------------------------------------

int mode_of(const std::string& path) {
    struct stat st;
    // Keeps the permission bits together with the setuid, setgid and sticky bits, or gives -1 when
    // stat fails.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// One cleaning button per case, with a name for the test.
struct CleanCase {
    const char* name;
    Button button;
};
void PrintTo(const CleanCase& c, std::ostream* os) { *os << c.name; }

class PickedRewrite : public LinesPage, public testing::WithParamInterface<CleanCase> {
protected:
    // 64 KB of quoted values with blanks around them: every cleaning changes it.
    static std::string picked_text() {
        // Chunks such as "  \"value 0\"  " followed by an empty line are added until the text
        // reaches 65536 bytes, so it ends a little past that.
        std::string s;
        for (int i = 0; s.size() < 65536; ++i) s += "  \"value " + std::to_string(i) + "\"  \r\n\r\n";
        return s;
    }
};

// The 64 KB file is read whole, but the 4096-byte limit makes the rewrite fail with EFBIG; there
// must be exactly one message naming the file and the reason, and the file, its mode and the
// folder listing must be as before, with no leftover file.
TEST_P(PickedRewrite, AFailingWriteLeavesTheFileByteForByteAndSaysWhy) {
    const std::string original = picked_text();
    put("a/A.txt", original);
    // The mode is set here so the check at the end can see that it was kept.
    ASSERT_EQ(::chmod(path("a/A.txt").c_str(), 0640), 0);
    prompter_.answer_file(path("a/A.txt"));
    {
        // The limit is lifted at the end of the block, before the checks; ok() stops the test if
        // setrlimit failed.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        click(GetParam().button);
    }
    ASSERT_EQ(prompter_.messages().size(), 1u);
    const std::string& m = prompter_.messages()[0];
    EXPECT_EQ(m.rfind("执行失败！", 0), 0u) << m;
    EXPECT_NE(m.find(path("a/A.txt")), std::string::npos) << m;
    EXPECT_NE(m.find("文件超出了系统允许的大小"), std::string::npos) << m;
    EXPECT_NE(m.find("原文件没有改动"), std::string::npos) << m;
    EXPECT_EQ(read("a/A.txt"), original);
    EXPECT_EQ(mode_of(path("a/A.txt")), 0640);
    EXPECT_EQ(entries("a"), (std::vector<std::string>{"A.txt"}));
}

// For three modes in turn, a cleaning that succeeds changes the text, yet keeps the file's mode
// and leaves no other file in the folder.
TEST_P(PickedRewrite, TheRewrittenFileKeepsItsMode) {
    for (int mode : {0600, 0640, 0664}) {
        put("a/A.txt", "  \"x\"  \r\n\r\ny\r\n");
        ASSERT_EQ(::chmod(path("a/A.txt").c_str(), static_cast<mode_t>(mode)), 0);
        // Messages from the round before are cleared first.
        prompter_.clear_messages();
        prompter_.answer_file(path("a/A.txt"));
        click(GetParam().button);
        expect_timing("毫秒，请重新打开该表查看！");
        EXPECT_NE(read("a/A.txt"), "  \"x\"  \r\n\r\ny\r\n");
        EXPECT_EQ(mode_of(path("a/A.txt")), mode);
        EXPECT_EQ(entries("a"), (std::vector<std::string>{"A.txt"}));
    }
}

// A picked symbolic link stays a link; the file it names gets the new text.
TEST_P(PickedRewrite, APickedLinkStaysALink) {
    put("b/A.txt", "  \"x\"  \r\n\r\ny\r\n");
    // The link's target is relative to folder a, so it names b/A.txt.
    std::filesystem::create_symlink("../b/A.txt", path("a/A.txt"));
    prompter_.answer_file(path("a/A.txt"));
    click(GetParam().button);
    expect_timing("毫秒，请重新打开该表查看！");
    EXPECT_TRUE(std::filesystem::is_symlink(path("a/A.txt")));
    EXPECT_NE(read("b/A.txt"), "  \"x\"  \r\n\r\ny\r\n");
    EXPECT_EQ(entries("a"), (std::vector<std::string>{"A.txt"}));
    EXPECT_EQ(entries("b"), (std::vector<std::string>{"A.txt"}));
}

// Each case runs with one of the two cleaning buttons.
INSTANTIATE_TEST_SUITE_P(Buttons, PickedRewrite,
                         testing::Values(CleanCase{"strip_quotes", ctl::简易去引号},
                                         CleanCase{"clean", ctl::简易去首尾空及空行}),
                         tarnelo::test::case_name<CleanCase>);

}  // namespace
