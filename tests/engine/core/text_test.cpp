/*
 * Tests the text layer: file decoding and lossless encoding, UTF-8/UTF-16 conversion both ways,
 * and case folding on UTF-16. Each conversion case gives the input, the UTF-16 expected, and the
 * UTF-8 that comes back. That UTF-8 differs from the input only where invalid bytes became U+FFFD,
 * and each bad sequence becomes exactly one U+FFFD. Folding works per character, so a surrogate
 * pair folds as its one code point and a lone surrogate passes through unchanged.
 */
#include <gtest/gtest.h>

#include "platform/text/letter_case.h"
#include "platform/text/text.h"

using namespace tarnelo::text;

TEST(Text, DecodesByBomValidityOrGb18030) {
    EXPECT_EQ(decode_text_file("\xEF\xBB\xBF"
                               "abc")
                  .utf8,
              "abc");
    EXPECT_TRUE(decode_text_file("\xEF\xBB\xBF"
                                 "abc")
                    .bom);
    auto utf = decode_text_file("表一");
    EXPECT_EQ(utf.encoding, "UTF-8");
    auto gbk = decode_text_file("\xB1\xED\xD2\xBB");  // 表一 in GBK
    EXPECT_EQ(gbk.encoding, "GB18030");
    EXPECT_EQ(gbk.utf8, "表一");
}

TEST(Text, RefusesToLoseCharacters) {
    EXPECT_THROW(from_utf8("表", "CP1252"), ConversionError);
    EXPECT_EQ(from_utf8("表一", "GB18030"), "\xB1\xED\xD2\xBB");
    // Counts characters, not bytes: the CJK character is three bytes but counts once.
    EXPECT_EQ(utf8_length("a表,"), 3u);
    // An overlong two-byte form of NUL is rejected.
    EXPECT_FALSE(is_valid_utf8("\xC0\x80"));
}

TEST(Utf16, BothWaysWithReplacementForWhatIsNoText) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
        std::string back;
    };
    const Case cases[] = {
        {"abc", u"abc", "abc"},
        {"\xC3\xA9\xC4\x80\xDF\xBF", u"\u00E9\u0100\u07FF", "\xC3\xA9\xC4\x80\xDF\xBF"},  // two-byte forms
        {"中文", u"中文", "中文"},
        {"\xF0\x9F\x98\x80", u"\U0001F600", "\xF0\x9F\x98\x80"},  // a surrogate pair
        {"a\xFF"
         "b",
         u"a\uFFFDb",
         "a\xEF\xBF\xBD"
         "b"},                                    // no UTF-8 lead byte
        {"\xE4\xB8", u"\uFFFD", "\xEF\xBF\xBD"},  // cut short
        {"\xE4\xB8"
         "a",
         u"\uFFFDa",
         "\xEF\xBF\xBD"
         "a"},                                        // cut by a new character
        {"\xC0\xAF", u"\uFFFD", "\xEF\xBF\xBD"},      // overlong
        {"\xED\xA0\x80", u"\uFFFD", "\xEF\xBF\xBD"},  // an encoded surrogate
    };
    for (const Case& c : cases) {
        // The expected round trip is streamed on failure so the case can be told apart; UTF-16
        // strings cannot be streamed directly.
        EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16) << c.back;
        EXPECT_EQ(utf16_to_utf8(c.utf16), c.back);
    }
    // A high surrogate followed by an ordinary unit becomes one U+FFFD, and the x that follows is
    // kept.
    EXPECT_EQ(utf16_to_utf8(std::u16string(1, u'\xD800') + u"x"), "\xEF\xBF\xBDx");  // a lone surrogate
}

TEST(FoldCase, EveryLetterThatHasACaseInEveryLocale) {
    struct Case {
        std::u16string in, folded;
    } cases[] = {
        {u"Sheet1", u"sheet1"},
        {u"ÄÖÜ Größe", u"äöü größe"},
        {u"ΣΎΝΟΛΟ", u"σύνολο"},
        {u"Ｓｈｅｅｔ", u"ｓｈｅｅｔ"},    // full-width letters
        {u"\u212A", u"k"},                 // the Kelvin sign folds to an ASCII letter
        {u"\U00010400x", u"\U00010428x"},  // a surrogate pair, mapped as its one character
        {u"表一表二", u"表一表二"},
        {std::u16string(1, u'\xD801') + u"A", std::u16string(1, u'\xD801') + u"a"},  // a lone surrogate stays
    };
    // The input is printed as UTF-8 on failure, since a std::u16string has no stream output.
    for (const Case& c : cases) EXPECT_EQ(fold_case(c.in), c.folded) << utf16_to_utf8(c.in);
}
