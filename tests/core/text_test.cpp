/*
 * Checks text decoding and encoding. A UTF-8 BOM is stripped and flagged, valid UTF-8 is kept, and
 * anything else is read as GB18030. Encoding into a code page that lacks a character throws
 * instead of substituting.
 */
#include <gtest/gtest.h>

#include "platform/text/text.h"

using namespace tarnelo::text;

TEST(Text, DecodesByBomValidityOrGb18030) {
    EXPECT_EQ(decode_text_file("\xEF\xBB\xBF" "abc").utf8, "abc");
    EXPECT_TRUE(decode_text_file("\xEF\xBB\xBF" "abc").bom);
    auto utf = decode_text_file("表一");
    EXPECT_EQ(utf.encoding, "UTF-8");
    auto gbk = decode_text_file("\xB1\xED\xD2\xBB");  // 表一 in GBK
    EXPECT_EQ(gbk.encoding, "GB18030");
    EXPECT_EQ(gbk.utf8, "表一");
}

TEST(Text, RefusesToLoseCharacters) {
    EXPECT_THROW(from_utf8("表", "CP1252"), ConversionError);
    EXPECT_EQ(from_utf8("表一", "GB18030"), "\xB1\xED\xD2\xBB");
    EXPECT_EQ(utf8_length("a表,"), 3u);
    EXPECT_FALSE(is_valid_utf8("\xC0\x80"));
}
