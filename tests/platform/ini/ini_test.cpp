/*
 * Tests the ini helpers: with_entry and without_entry edit text, section_entries reads it, and
 * write_entry and remove_entry rewrite a whole file. The cases pin the matching rules, with
 * section and key names compared without case, blanks at the ends of a section name trimmed, a
 * leading byte-order mark skipped and comment lines ignored, and they check that line endings and
 * all other text are kept.
 */
#include <gtest/gtest.h>

#include "platform/ini/ini.h"
#include "tests/support/temp_dir.h"

namespace ini = tarnelo::ini;

namespace {

TEST(Ini, WritesOneEntryKeepingTheRest) {
    struct Case {
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    };
    // An existing key keeps its place but takes the new spelling of its name; a new key goes at
    // the end of its section with the file's own line ending, and a missing section is added at
    // the end.
    const Case cases[] = {
        {"", "a.txt", "Format", "TabDelimited", "[a.txt]\r\nFormat=TabDelimited\r\n"},
        {"[a.txt]\r\nColNameHeader=True\r\n\r\n[b.txt]\r\nX=1\r\n", "A.TXT", "colnameheader", "False",
         "[a.txt]\r\ncolnameheader=False\r\n\r\n[b.txt]\r\nX=1\r\n"},
        {"; note\n[b.txt]\nX=1", "b.txt", "Y", "2", "; note\n[b.txt]\nX=1\nY=2\n"},
        // a section name with blanks at its ends finds its section again
        {"[ a .txt]\r\nK=1\r\n", " a .txt", "L", "2", "[ a .txt]\r\nK=1\r\nL=2\r\n"},
        // a file saved with a byte-order mark finds its first section
        {"\xEF\xBB\xBF[a.txt]\r\nK=1\r\n", "a.txt", "K", "2", "\xEF\xBB\xBF[a.txt]\r\nK=2\r\n"},
        {"[b.txt]\r\nX=1\r\n", "c.txt", "Z", "3", "[b.txt]\r\nX=1\r\n[c.txt]\r\nZ=3\r\n"},
        // a comment is no entry of the key it mentions
        {"[a.txt]\r\n;K=0\r\n", "a.txt", "K", "1", "[a.txt]\r\n;K=0\r\nK=1\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(ini::with_entry(c.before, c.section, c.key, c.value), c.after) << c.before;
    // Removing keeps the section header even when it is left empty; a missing section leaves the
    // text as it was.
    EXPECT_EQ(ini::without_entry("[b.txt]\r\nX=1\r\n[c.txt]\r\nZ=3\r\n", "C.txt", "z"), "[b.txt]\r\nX=1\r\n[c.txt]\r\n");
    EXPECT_EQ(ini::without_entry("[b.txt]\r\nX=1\r\n", "c.txt", "X"), "[b.txt]\r\nX=1\r\n");
}

// Only the first matching section counts; comments and lines without '=' are skipped, and blanks
// around key and value are trimmed.
TEST(Ini, ReadsTheEntriesOfTheFirstSectionOfThatName) {
    const std::string text =
        "\xEF\xBB\xBF[ A.txt ]\r\nFormat = Delimited(;)\r\n; Col9=x\r\nno entry\r\nCol2=F2 text\r\n[b.txt]\r\nCol3=y\r\n"
        "[a.txt]\r\nCol4=z\r\n";
    const auto entries = ini::section_entries(text, "a.TXT");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].key, "Format");
    EXPECT_EQ(entries[0].value, "Delimited(;)");
    EXPECT_EQ(entries[1].key, "Col2");
    EXPECT_TRUE(ini::section_entries(text, "c.txt").empty());
}

TEST(Ini, FilesAreRewrittenWholeAndSayWhyTheyWereNot) {
    tarnelo::test::TempDir dir;
    const std::string p = dir.file("schema.ini");
    ASSERT_TRUE(ini::write_entry(p, "a.txt", "Format", "TabDelimited"));
    ASSERT_TRUE(ini::write_entry(p, "a.txt", "Col1", "x"));
    // remove_entry matches the key without case, so "format" removes "Format".
    ASSERT_TRUE(ini::remove_entry(p, "a.txt", "format"));
    std::string now;
    ASSERT_TRUE(tarnelo::fs::read_file(p, now));
    EXPECT_EQ(now, "[a.txt]\r\nCol1=x\r\n");
    // Removing from a file that does not exist counts as done.
    EXPECT_TRUE(ini::remove_entry(dir.file("none.ini"), "a", "b"));
    const auto r = ini::write_entry(dir.file("no/folder/schema.ini"), "a", "b", "c");
    EXPECT_FALSE(r);
    // A missing folder fails with the same reason text as the fs layer gives for ENOENT.
    EXPECT_EQ(r.why(), "文件或文件夹不存在");
}

}  // namespace
