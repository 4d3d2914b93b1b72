/*
 * Checks the LIKE matcher three ways: a table of value and pattern pairs compiled and matched
 * directly, the jet_like SQL function run through an in-memory SQLite database, and a random
 * comparison against a small recursive matcher. The table fixes the dialect. % and _ are the
 * wildcards, # matches one digit, and brackets hold sets, ranges and ! negation. * and ? are
 * ordinary characters. Matching works on characters rather than bytes and ignores letter case. The
 * random test builds a Piece list and the matching pattern text side by side, so both matchers see
 * the same pattern.
 */
#include <gtest/gtest.h>

#include "engine/functions/like_pattern.h"
#include "sql_eval.h"

using tarnelo::engine::functions::LikePattern;

namespace {

// Compiles and matches in one step. A pattern that fails to compile records a test failure and
// counts as no match, so table rows can only use well-formed patterns.
bool like(std::string_view value, std::string_view pattern) {
    auto p = LikePattern::compile(pattern);
    // Streaming the pattern names the row whose pattern failed to compile.
    EXPECT_TRUE(p.has_value()) << pattern;
    return p && p->matches(value);
}

TEST(Like, PatternTable) {
    struct Case {
        const char* value;
        const char* pattern;
        bool hit;
    } cases[] = {
        // any run: % only
        {"abc", "a%", true},
        {"abc", "%b%", true},
        {"abc", "%d%", false},
        {"", "%", true},
        {"", "", true},
        {"a", "", false},
        {"abc", "abc", true},
        {"abc", "ab", false},
        // one character: _ only
        {"Bell", "B_ll", true},
        {"Bel", "B_ll", false},
        {"Beell", "B_ll", false},
        // * and ? stand for themselves
        {"abc", "a*", false},
        {"a*", "a*", true},
        {"A*", "a*", true},
        {"abc", "*c", false},
        {"", "*", false},
        {"*", "*", true},
        {"Bell", "B?ll", false},
        {"B?ll", "B?ll", true},
        {"a*bc", "a*%", true},
        {"ab", "%?", false},
        // letter case ignored for every letter that has one, not for blanks
        {"HELLO world", "hello%", true},
        {"abc", "ABC", true},
        {"xAbCx", "%aBc%", true},
        {"Bad", "b[a-c]D", true},
        {"ÉCOLE", "é%", true},
        {"ｅｆ３", "Ｅ_３", true},
        {"ΣΟΦΊΑ", "%φία", true},
        {"Straße", "STRASSE", false},
        {"ef3 ", "ef3", false},
        {"ef3", "ef3 ", false},
        {"ef3 ", "ef3 ", true},
        {"Éa", "[é]a", true},
        {"ö", "[Ö]", true},
        {"Ö", "[!ö]", false},
        // sets, ranges, negation
        {"Ball", "B[ae]ll", true},
        {"Bell", "B[ae]ll", true},
        {"Bill", "B[ae]ll", false},
        {"bill", "b[!ae]ll", true},
        {"bull", "b[!ae]ll", true},
        {"ball", "b[!ae]ll", false},
        {"bell", "b[!ae]ll", false},
        {"bad", "b[a-c]d", true},
        {"bbd", "b[a-c]d", true},
        {"bcd", "b[a-c]d", true},
        {"bdd", "b[a-c]d", false},
        {"a-", "a[-x]", true},
        {"ax", "a[x-]", true},
        {"a!", "a[!]", true},
        // digits
        {"103", "1#3", true},
        {"113", "1#3", true},
        {"1a3", "1#3", false},
        {"13", "1#3", false},
        // escaped wildcards
        {"a*b", "a[*]b", true},
        {"axb", "a[*]b", false},
        {"a?b", "a[?]b", true},
        {"5#", "5[#]", true},
        {"50%", "%[%]", true},
        {"50", "%[%]", false},
        {"a_b", "a[_]b", true},
        {"axb", "a[_]b", false},
        {"[x", "[[]x", true},
        {"a]", "a]", true},
        {"ab", "a[]b", true},
        // backtracking
        {"aaab", "%a_b", true},
        {"abcabd", "%ab_", true},
        {"mississippi", "%sip%", true},
        {"ab", "%a%b%c", false},
        {"xyz", "%#%", false},
        {"xy2z", "%#%", true},
        // characters, not bytes
        {"张三", "张_", true},
        {"张三丰", "张_", false},
        {"张三丰", "张%", true},
        {"北京市海淀区", "%海淀%", true},
        {"上海", "%海淀%", false},
        {"数据9", "数据#", true},
        {"中", "[一-龥]", true},
        {"a", "[!一-龥]", true},
        {"中文", "[!一-龥]%", false},
        {"é", "_", true},
        {"éa", "_a", true},
    };
    // Each case compiles its pattern afresh. The message prints value and pattern, so a failure
    // names its row.
    for (const auto& c : cases) EXPECT_EQ(like(c.value, c.pattern), c.hit) << c.value << " like " << c.pattern;
}

// Two compile-time refusals: a bracket that is never closed, and a range whose first end lies
// above its last.
TEST(Like, MalformedPatterns) {
    EXPECT_FALSE(LikePattern::compile("abc[").has_value());
    EXPECT_FALSE(LikePattern::compile("[z-a]").has_value());
}

// jet_like gives "i:1" or "i:0", and NULL when either argument is NULL. Numbers are matched in
// their text form, so 1.5 matches '1.%' but not '1.*', where * is a literal star. A bad pattern
// shows up as the statement's error text.
TEST(Like, ThroughSql) {
    SqlEval eval;
    check_cases(eval, {
                          {"jet_like('Bell', 'b_ll')", "i:1"},
                          {"jet_like('Bill', 'b[ae]ll')", "i:0"},
                          {"jet_like(NULL, 'a')", "NULL"},
                          {"jet_like('a', NULL)", "NULL"},
                          {"jet_like(123, '1#3')", "i:1"},
                          {"jet_like(1.5, '1.%')", "i:1"},
                          {"jet_like(1.5, '1.*')", "i:0"},
                          {"jet_like('a', 'a[')", "E:模式字符串无效"},
                      });
}

// Of the five rows, three match their own pattern column: Ball, bill and 张三. ('x','y') fails, and
// the NULL value gives NULL, which WHERE drops. Against 'b%', case folding lets both Ball and bill
// count.
TEST(Like, PatternsFromColumnsAndConstants) {
    SqlEval eval;
    eval.exec(
        "create table t(v text, p text);"
        "insert into t values('Ball','B[ae]ll'),('bill','b[!ae]ll'),('张三','张%'),('x','y'),(NULL,'a');");
    EXPECT_EQ(eval.query("select count(*) from t where jet_like(v, p)"), "i:3");
    EXPECT_EQ(eval.query("select count(*) from t where jet_like(v, 'b%')"), "i:2");
    // '[a-c]%' keeps the rows whose first letter folds into a..c, here Ball and bill. Ordering by
    // rowid fixes the order group_concat joins them in.
    EXPECT_EQ(eval.query("select group_concat(v) from t where jet_like(v, '[a-c]%') order by rowid"), "t:Ball,bill");
}

}  // namespace

namespace {

// A plain recursive matcher over whole pattern pieces, to check the compiled one against.
struct Piece {
    // Run stands for %, One for _, Digit for #, Set for a bracket and Char for one literal
    // character.
    enum Kind { Run, One, Digit, Set, Char } kind;
    std::u32string set;  // Set: single characters (no ranges in the generated patterns)
    // Set only: inverts membership, as [!...] does.
    bool negated = false;
    // Char only: the literal, compared after fold.
    char32_t ch = 0;
};

// Sets the kind and leaves set empty, negated false and ch zero.
Piece piece(Piece::Kind kind) {
    Piece p;
    p.kind = kind;
    return p;
}

// Folds case only for the generator's alphabet. It adds 32 to ASCII capitals and to 0xC9, so 'A'
// (65) becomes 'a' (97) and 0xC9 becomes 0xE9, the two entries the alphabet comment calls case
// variants. Every other character passes through unchanged.
char32_t fold(char32_t c) { return (c >= 'A' && c <= 'Z') || c == 0xC9 ? c + 32 : c; }

// Matches pieces from pi against the value from vi by plain backtracking. A Run tries every end
// position from vi up to v.size(), so it may take no characters. Every other piece consumes
// exactly one character. Cost grows quickly with the number of Runs, but patterns hold at most six
// pieces.
bool reference(const std::vector<Piece>& p, std::size_t pi, const std::u32string& v, std::size_t vi) {
    // All pieces are used, so it is a match only if the value is used up too.
    if (pi == p.size()) return vi == v.size();
    const Piece& k = p[pi];
    if (k.kind == Piece::Run) {
        // j reaches v.size() so that a trailing % can take the empty rest, as in "ab" against
        // "ab%".
        for (std::size_t j = vi; j <= v.size(); ++j)
            if (reference(p, pi + 1, v, j)) return true;
        return false;
    }
    // Every non-Run piece needs one character, so it fails at the end of the value.
    if (vi == v.size()) return false;
    const char32_t c = v[vi];
    bool ok = false;
    switch (k.kind) {
    case Piece::One: ok = true; break;
    case Piece::Digit: ok = c >= '0' && c <= '9'; break;
    case Piece::Char: ok = fold(c) == fold(k.ch); break;
    case Piece::Set: {
        bool in = false;
        for (char32_t s : k.set) in = in || fold(s) == fold(c);
        // Negation flips membership. For [!ab] against 'c', in is false and negated is true, so
        // the piece matches.
        ok = in != k.negated;
        break;
    }
    // Never reached, since Run returned above. It keeps the switch covering every enumerator.
    case Piece::Run: break;
    }
    return ok && reference(p, pi + 1, v, vi + 1);
}

// Encodes code points as UTF-8: one byte below 0x80, two below 0x800, otherwise three. For
// example, 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
std::string utf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {  // the generated text holds nothing beyond U+FFFF
            // 0x4E2D gives 0xE0|4 = 0xE4, then 0x80|0x38 = 0xB8, then 0x80|0x2D = 0xAD.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

TEST(Like, AgreesWithAPlainMatcherOnRandomPatterns) {
    // A fixed seed makes each run draw the same patterns, so a reported failure can be reproduced.
    std::uint32_t seed = 12345;
    auto rnd = [&](std::uint32_t n) {
        // A linear congruential step. Only the upper bits are used, since an LCG's low bits repeat
        // with short periods. rnd(n) yields 0..n-1.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    // * and ? are plain characters of the pattern; É and é differ in case only.
    const char32_t alphabet[] = {'a', 'b', 'A', 'B', '1', 0x4E2D, '*', '?', 0xC9, 0xE9};
    const std::uint32_t letters = sizeof alphabet / sizeof alphabet[0];
    int hits = 0;
    for (int round = 0; round < 20000; ++round) {
        std::vector<Piece> pieces;
        std::string pattern;
        // Draws 0 to 6 pieces. Zero gives the empty pattern, which matches only the empty value.
        const int np = static_cast<int>(rnd(7));
        for (int i = 0; i < np; ++i) {
            // Cases 0 to 3 are drawn once each in seven; the default takes 4 to 6, so literals
            // make up three sevenths of pieces.
            switch (rnd(7)) {
            case 0:
                pieces.push_back(piece(Piece::Run));
                pattern += "%";
                break;
            case 1:
                pieces.push_back(piece(Piece::One));
                pattern += "_";
                break;
            case 2:
                pieces.push_back(piece(Piece::Digit));
                pattern += "#";
                break;
            case 3: {
                Piece s = piece(Piece::Set);
                s.negated = rnd(2);
                // Two members, possibly equal, and never a range. The alphabet holds no '-', ']'
                // or '!', so the bracket text is always a plain set.
                s.set = {alphabet[rnd(letters)], alphabet[rnd(letters)]};
                pieces.push_back(s);
                pattern += std::string("[") + (s.negated ? "!" : "") + utf8(s.set) + "]";
                break;
            }
            default: {
                Piece c = piece(Piece::Char);
                c.ch = alphabet[rnd(letters)];
                pieces.push_back(c);
                pattern += utf8(std::u32string(1, c.ch));
            }
            }
        }
        std::u32string value;
        // Value length runs from 0 to 7 characters.
        const int nv = static_cast<int>(rnd(8));
        for (int i = 0; i < nv; ++i) value += alphabet[rnd(letters)];
        const bool expected = reference(pieces, 0, value, 0);
        // Counts expected matches, so the final check can show the generator reaches the matching
        // outcome often enough.
        hits += expected;
        // ASSERT stops at the first disagreement and prints the value and pattern to replay.
        ASSERT_EQ(like(utf8(value), pattern), expected) << utf8(value) << " like " << pattern;
    }
    EXPECT_GT(hits, 1000);  // the generator reaches both outcomes
}

}  // namespace
