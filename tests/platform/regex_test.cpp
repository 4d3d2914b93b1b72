#include "platform/regex/regex.h"

#include <gtest/gtest.h>

using tarnelo::regex::Regex;

TEST(ShellRegex, CompileErrorIsReported) {
    Regex r("([a");
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.error().empty());
    EXPECT_FALSE(r.contains("a"));
    EXPECT_EQ(r.replace_all("abc", "x"), "abc");
}

TEST(ShellRegex, SpecialCharacterClassContains) {
    Regex r(R"([\(\)\*\&\^\%\$\#\@\!\~\`\-\+\=\|\\\{\}\:\;\'\"\<\>\?\/])");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_FALSE(r.contains(""));
    EXPECT_FALSE(r.contains("列名 a_b.c,[x]１２（全角）"));
    for (const char* hit : {"a(b", "x/y", "a`b", "q\"", "back\\slash", "列名-1"}) EXPECT_TRUE(r.contains(hit)) << hit;
}

struct ReplaceCase {
    const char* name;
    const char* pattern;
    const char* text;
    const char* replacement;
    const char* expected;
};

class ShellRegexReplace : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ShellRegexReplace, ReplacesEveryMatch) {
    const auto& c = GetParam();
    Regex r(c.pattern);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.replace_all(c.text, c.replacement), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, ShellRegexReplace,
    testing::Values(
        // "^" at the start of every line, never between CR and LF, not after a final line break
        ReplaceCase{"CaretAtEveryLine", "^", "a\r\nb\r\nc", "'", "'a\r\n'b\r\n'c"},
        ReplaceCase{"CaretNotAfterFinalBreak", "^", "a\r\nb\r\n", "'", "'a\r\n'b\r\n"},
        // "$" before each CR LF and at the very end of the text
        ReplaceCase{"DollarBeforeEachCrLf", "$", "a\r\nb", "',", "a',\r\nb',"},
        ReplaceCase{"DollarAtTheVeryEnd", "$", "a\r\n", "',", "a',\r\n',"},
        // trimming blanks at both ends of each line keeps CR and LF
        ReplaceCase{"TrimBlanksKeepsBreaks", "^\\x20+|\\x20+$", "  x  \r\n y\r\n\t z \r\n", "", "x\r\ny\r\n\t z\r\n"},
        // blank lines, lines of white space and vertical bars removed, the final break kept
        ReplaceCase{"BlankAndBarLinesRemoved", "\\n[\\s| ]*\\r", "a\r\n\r\n  \r\n||\r\nb\r\n\r\n", "", "a\r\nb\r\n"},
        ReplaceCase{"DoubleQuotes", "[\\\"]", "\"hi\" \"x\"", "", "hi x"},
        // Chinese text passes through untouched
        ReplaceCase{"ChineseUntouched", "\\x20+$", "名单 \r\n数据", "", "名单\r\n数据"},
        // replacement taken literally
        ReplaceCase{"ReplacementLiteral", "a", "aa", "$1\\", "$1\\$1\\"},
        // after an empty match the scan moves on by a whole character, a CR LF being one
        ReplaceCase{"EmptyMatchesStepByCharacters", "x*", "a名\r\nb", "-", "-a-名-\r\n-b-"},
        ReplaceCase{"EmptyMatchThenOneAtTheSamePlace", "a*", "baa", "-", "-b--"},
        ReplaceCase{"CaretOnAnEmptyText", "^", "", "'", "'"},
        ReplaceCase{"AnchorsAtLoneCrAndLf", "^|$", "a\rb\nc", "|", "|a|\r|b|\n|c|"}),
    [](const testing::TestParamInfo<ReplaceCase>& i) { return std::string(i.param.name); });

TEST(ShellRegex, TextThatIsNotValidUtf8StillMatches) {
    Regex special(R"([\(\)])");
    EXPECT_TRUE(special.contains("\xFF\xFE("));
    EXPECT_FALSE(special.contains("\xFF\xFE"));
    EXPECT_EQ(Regex("^").replace_all("a\r\n\xFF"
                                     "b",
                                     "'"),
              "'a\r\n'\xFF"
              "b");
    EXPECT_EQ(Regex("\\x20+$").replace_all("\xC3 \r\n", ""), "\xC3\r\n");
}
