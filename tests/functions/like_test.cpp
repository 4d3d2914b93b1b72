/*
 * Checks LikePattern's compile and match on a table of value and pattern pairs, its refusal of
 * malformed patterns, and the jet_like SQL function built on it. The table covers both wildcard
 * spellings, * or % for any run and ? or _ for one character, # for a digit, bracketed sets,
 * ranges and negation, ASCII case folding, and matching by character rather than by byte.
 */
#include <gtest/gtest.h>

#include "engine/functions/like_pattern.h"
#include "sql_eval.h"

using tarnelo::engine::functions::LikePattern;

namespace {

// Compiles and matches in one step; a pattern that fails to compile is reported in the test and
// counts as no match.
bool like(std::string_view value, std::string_view pattern) {
    auto p = LikePattern::compile(pattern);
    EXPECT_TRUE(p.has_value()) << pattern;
    return p && p->matches(value);
}

TEST(Like, PatternTable) {
    // Edge rows: an empty pattern matches the empty value but not "a", a leading or trailing dash
    // and a lone ! inside brackets are literal, and empty brackets match no character, so "a[]b"
    // matches "ab".
    struct Case { const char* value; const char* pattern; bool hit; } cases[] = {
        // any run, either spelling
        {"abc", "a*", true}, {"abc", "a%", true}, {"abc", "*c", true}, {"abc", "%b%", true}, {"abc", "*d*", false},
        {"", "*", true}, {"", "%", true}, {"", "", true}, {"a", "", false}, {"abc", "abc", true}, {"abc", "ab", false},
        // one character, either spelling
        {"Bell", "B_ll", true}, {"Bell", "B?ll", true}, {"Bel", "B_ll", false}, {"Beell", "B_ll", false},
        // ASCII case ignored everywhere
        {"HELLO world", "hello*", true}, {"abc", "ABC", true}, {"xAbCx", "*aBc*", true}, {"Bad", "b[a-c]D", true},
        // sets, ranges, negation
        {"Ball", "B[ae]ll", true}, {"Bell", "B[ae]ll", true}, {"Bill", "B[ae]ll", false},
        {"bill", "b[!ae]ll", true}, {"bull", "b[!ae]ll", true}, {"ball", "b[!ae]ll", false}, {"bell", "b[!ae]ll", false},
        {"bad", "b[a-c]d", true}, {"bbd", "b[a-c]d", true}, {"bcd", "b[a-c]d", true}, {"bdd", "b[a-c]d", false},
        {"a-", "a[-x]", true}, {"ax", "a[x-]", true}, {"a!", "a[!]", true},
        // digits
        {"103", "1#3", true}, {"113", "1#3", true}, {"1a3", "1#3", false}, {"13", "1#3", false},
        // escaped wildcards
        {"a*b", "a[*]b", true}, {"axb", "a[*]b", false}, {"a?b", "a[?]b", true}, {"5#", "5[#]", true},
        {"50%", "*[%]", true}, {"50", "*[%]", false}, {"a_b", "a[_]b", true}, {"axb", "a[_]b", false},
        {"[x", "[[]x", true}, {"a]", "a]", true}, {"ab", "a[]b", true},
        // backtracking
        {"aaab", "*a?b", true}, {"abcabd", "*ab?", true}, {"mississippi", "*sip*", true}, {"ab", "*a*b*c", false},
        {"xyz", "*#*", false}, {"xy2z", "*#*", true},
        // characters, not bytes
        {"张三", "张_", true}, {"张三丰", "张_", false}, {"张三丰", "张%", true}, {"北京市海淀区", "%海淀%", true},
        {"上海", "%海淀%", false}, {"数据9", "数据#", true}, {"中", "[一-龥]", true}, {"a", "[!一-龥]", true},
        {"中文", "[!一-龥]*", false}, {"é", "?", true}, {"éa", "?a", true},
    };
    for (const auto& c : cases) EXPECT_EQ(like(c.value, c.pattern), c.hit) << c.value << " like " << c.pattern;
}

TEST(Like, MalformedPatterns) {
    EXPECT_FALSE(LikePattern::compile("abc[").has_value());
    // An unclosed bracket and a range whose ends are reversed both fail to compile.
    EXPECT_FALSE(LikePattern::compile("[z-a]").has_value());
}

TEST(Like, ThroughSql) {
    SqlEval eval;
    // A NULL on either side gives NULL, numbers are matched as their text, and a bad pattern gives
    // an error.
    check_cases(eval, {
        {"jet_like('Bell', 'b_ll')", "i:1"},
        {"jet_like('Bill', 'b[ae]ll')", "i:0"},
        {"jet_like(NULL, 'a')", "NULL"},
        {"jet_like('a', NULL)", "NULL"},
        {"jet_like(123, '1#3')", "i:1"},
        {"jet_like(1.5, '1.*')", "i:1"},
        {"jet_like('a', 'a[')", "E:模式字符串无效"},
    });
}

TEST(Like, PatternsFromColumnsAndConstants) {
    SqlEval eval;
    eval.exec("create table t(v text, p text);"
              "insert into t values('Ball','B[ae]ll'),('bill','b[!ae]ll'),('张三','张%'),('x','y'),(NULL,'a');");
    // Ball, bill and 张三 match their own patterns; x does not match y, and the NULL value gives
    // NULL, which the where clause drops: 3.
    EXPECT_EQ(eval.query("select count(*) from t where jet_like(v, p)"), "i:3");
    EXPECT_EQ(eval.query("select count(*) from t where jet_like(v, 'b%')"), "i:2");
    // Only Ball and bill start with a, b or c once case is ignored.
    EXPECT_EQ(eval.query("select group_concat(v) from t where jet_like(v, '[a-c]*') order by rowid"), "t:Ball,bill");
}

}  // namespace
