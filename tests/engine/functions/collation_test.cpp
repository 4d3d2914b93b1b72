// Jet's text collation: case-blind for every letter that has a case, trailing blanks ignored, and a total order
// (an index over it must stay sound) whatever bytes a text holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/functions/internal.h"
#include "engine/functions/jet_functions.h"
#include "sql_eval.h"

namespace fn = tarnelo::engine::functions;

namespace {

// Only the sign is compared, so any magnitude compare_jet_text returns is accepted.
int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

struct Pair {
    const char* a;
    const char* b;
    // -1, 0 or 1. The reversed pair must give the negated value.
    int order;  // sign of compare(a, b)
};

// Used by gtest to name a failing parameter as the two texts rather than raw bytes.
void PrintTo(const Pair& p, std::ostream* os) { *os << '"' << p.a << "\" vs \"" << p.b << '"'; }

class CollationPairs : public testing::TestWithParam<Pair> {};

TEST_P(CollationPairs, CompareAsJet) {
    const Pair& p = GetParam();
    // Checking both argument orders proves antisymmetry for each pair.
    EXPECT_EQ(sign(fn::compare_jet_text(p.a, p.b)), p.order);
    EXPECT_EQ(sign(fn::compare_jet_text(p.b, p.a)), -p.order);
}

// Trailing spaces are cut, but a leading space or a trailing tab still counts. "ef3 x" sorts
// before "ef3x" because the space is below x. Letters compare as their lower-case form, so "_"
// (0x5F) lies below a and z. Accents are not ignored. ß is not expanded: after "stra", U+00DF is
// above s. Invalid bytes compare by value, and a lone lead byte folds as itself. Tests are named
// by index because the texts are not valid test names.
INSTANTIATE_TEST_SUITE_P(Table, CollationPairs,
                         testing::ValuesIn(std::vector<Pair>{
                             {"ef3 ", "ef3", 0},
                             {"ef3", "ef3    ", 0},
                             {"", "   ", 0},
                             {" ef3", "ef3", -1},
                             {"ef3\t", "ef3", 1},
                             {"ef3 x", "ef3x", -1},
                             {"EF3", "ef3", 0},
                             {"Ｅｆ", "ｅＦ", 0},
                             {"École", "éCOLE", 0},
                             {"ΣΟΦΊΑ", "σοφία", 0},
                             {"ПРИВЕТ", "привет", 0},
                             {"Ǆ", "ǆ", 0},
                             {"\u212A", "k", 0},
                             {"a", "B", -1},
                             {"b", "A", 1},
                             {"_", "a", -1},
                             {"Z", "_", 1},
                             {"ａ", "Ｂ", -1},
                             {"e", "é", -1},
                             {"Straße", "STRASSE", 1},
                             {"张三", "张三", 0},
                             {"张三", "张四", -1},
                             {"\xff", "\xfe", 1},
                             {"a\xc3", "A\xc3", 0},
                             {"\xc3\xa9", "\xc3\x89", 0},
                         }),
                         [](const testing::TestParamInfo<Pair>& info) { return "pair" + std::to_string(info.index); });

// The order of the folded characters, as a plain reference: decode (an invalid byte stands for itself), fold,
// compare code points; trailing blanks cut first.
std::u32string folded(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    std::u32string out;
    // The loop has no other step, so next_char must move p past the character it returns.
    for (std::size_t p = 0; p < s.size();) out += fn::detail::fold_char(fn::detail::next_char(s, p));
    return out;
}

// Every ordered pair of 400 random texts is checked against the folded reference. Agreeing with a
// plain comparison of code-point strings makes the order total and transitive.
TEST(Collation, IsATotalOrderOverAnyBytes) {
    std::uint32_t seed = 777;
    auto rnd = [&](std::uint32_t n) {
        // A fixed seed keeps the texts the same on every run. The upper bits are used because the
        // low bits of this generator repeat in short cycles.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    // The pieces are chosen to stress the order: case pairs, blanks, a tab, full-width letters,
    // the Kelvin sign, and broken UTF-8 (a lone lead byte, a lone continuation byte, a cut
    // three-byte sequence). Joined pieces can also form valid characters, such as \xc3 followed by
    // \x80.
    const std::vector<std::string> pieces = {"a",  "A",  "b",      "B", " ",    "\t",   "é",        "É", "ｅ",
                                             "Ｅ", "张", "\u212A", "k", "\xc3", "\x80", "\xe5\xbc", "_", "z"};
    std::vector<std::string> texts;
    for (int i = 0; i < 400; ++i) {
        std::string s;
        // Zero to five pieces, so empty texts and all-blank texts occur.
        const int n = static_cast<int>(rnd(6));
        for (int k = 0; k < n; ++k) s += pieces[rnd(static_cast<std::uint32_t>(pieces.size()))];
        texts.push_back(s);
    }
    for (const auto& a : texts)
        for (const auto& b : texts) {
            const int got = sign(fn::compare_jet_text(a, b));
            const std::u32string fa = folded(a), fb = folded(b);
            // 160000 comparisons. ASSERT stops at the first mismatch, so a broken order does not
            // flood the log.
            ASSERT_EQ(got, fa < fb ? -1 : fa > fb ? 1 : 0) << a << " | " << b;
        }
    // Sorting by it agrees with sorting the folded forms, so an index over it is consistent.
    std::vector<std::string> sorted = texts;
    // std::stable_sort needs a strict weak order. The check after it confirms that adjacent folded
    // forms never go down.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const std::string& a, const std::string& b) { return fn::compare_jet_text(a, b) < 0; });
    for (std::size_t i = 1; i < sorted.size(); ++i) EXPECT_LE(folded(sorted[i - 1]), folded(sorted[i]));
}

TEST(Collation, RegisteredWithTheFunctions) {
    SqlEval eval;
    // The last row has no collate and falls back to SQLite's binary comparison, where the trailing
    // space makes the texts differ.
    check_cases(eval, {
                          {"'ef3 ' = 'ef3' collate JETTEXT", "i:1"},
                          {"'École' = 'éCOLE' collate JETTEXT", "i:1"},
                          {"'a' < 'B' collate JETTEXT", "i:1"},
                          {"'ef3 ' = 'ef3'", "i:0"},
                      });
    // Building an index on the collated column makes SQLite order by compare_jet_text.
    eval.exec(
        "create table t(k text collate JETTEXT); insert into t values ('b'),('A '),('a'),('Ｂ'),('ｂ');"
        "create index ik on t(k);");
    // distinct merges 'A ' with 'a', and 'Ｂ' with 'ｂ'. Full-width b has a higher code point than
    // b, so three groups sort a, b, ｂ. Trimming and lower-casing make the output the same
    // whichever member distinct keeps.
    EXPECT_EQ(eval.query("select group_concat(jet_lcase(trim(k)), ',') from (select distinct k from t order by k)"),
              "t:a,b,ｂ");
    // Both 'A ' and 'a' equal 'A' under the collation.
    EXPECT_EQ(eval.query("select count(*) from t where k = 'A'"), "i:2");
}

// Final sigma upper-cases to Σ but stays itself in lower case. ÿ upper-cases outside Latin-1, to
// U+0178. The Kelvin sign lower-cases to k but stays itself in upper case. CJK, digits and an
// already-cased side are unchanged.
TEST(CaseMapping, CoversEveryLetterWithACase) {
    struct Map {
        char32_t c, upper, lower;
    } const cases[] = {
        {'a', 'A', 'a'},          {'Z', 'Z', 'z'},
        {'1', '1', '1'},          {0xE9, 0xC9, 0xE9},
        {0xFF, 0x178, 0xFF},      {0x101, 0x100, 0x101},
        {0x3C3, 0x3A3, 0x3C3},    {0x3C2, 0x3A3, 0x3C2},
        {0x44F, 0x42F, 0x44F},    {0x561, 0x531, 0x561},
        {0x1F00, 0x1F08, 0x1F00}, {0xFF45, 0xFF25, 0xFF45},
        {0xFF25, 0xFF25, 0xFF45}, {0x10428, 0x10400, 0x10428},
        {0x4E2D, 0x4E2D, 0x4E2D}, {0x212A, 0x212A, 'k'},
    };
    for (const auto& m : cases) {
        EXPECT_EQ(fn::detail::upper_char(m.c), m.upper) << std::hex << static_cast<unsigned>(m.c);
        EXPECT_EQ(fn::detail::lower_char(m.c), m.lower) << std::hex << static_cast<unsigned>(m.c);
    }
}

}  // namespace
