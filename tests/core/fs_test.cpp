/*
 * Exercises the file helpers on temporary files: INI entries written and removed in place,
 * exclusive file handles, and the program folder with its override. Each INI case starts from no
 * file, or from a freshly written one, and the result is compared with the whole file byte for
 * byte, line endings included.
 */
#include <gtest/gtest.h>

#include "platform/fs/fs.h"

using namespace tarnelo::fs;

namespace {
// Reads the file back whole so each test can compare the exact bytes, line endings included.
std::string slurp(const std::string& p) {
    std::string s;
    read_file(p, s);
    return s;
}
}  // namespace

TEST(Ini, WritesOneEntryKeepingTheRest) {
    // A new file gets CRLF lines. Section and key match case-blind, and the key takes the caller's
    // spelling. An LF file stays LF and gains a final newline. A section that is not there is
    // appended at the end.
    struct Case { const char* before; const char* section; const char* key; const char* value; const char* after; };
    const Case cases[] = {
        {"", "a.txt", "Format", "TabDelimited", "[a.txt]\r\nFormat=TabDelimited\r\n"},
        {"[a.txt]\r\nColNameHeader=True\r\n\r\n[b.txt]\r\nX=1\r\n", "A.TXT", "colnameheader", "False",
         "[a.txt]\r\ncolnameheader=False\r\n\r\n[b.txt]\r\nX=1\r\n"},
        {"; note\n[b.txt]\nX=1", "b.txt", "Y", "2", "; note\n[b.txt]\nX=1\nY=2\n"},
        {"[b.txt]\r\nX=1\r\n", "c.txt", "Z", "3", "[b.txt]\r\nX=1\r\n[c.txt]\r\nZ=3\r\n"},
    };
    std::string p = temp_file_name("ini");
    for (const auto& c : cases) {
        remove_file(p);
        // An empty before means the file does not exist, so the first case checks creation.
        if (*c.before) {
            ASSERT_TRUE(write_file(p, c.before));
        }
        ASSERT_TRUE(write_ini_entry(p, c.section, c.key, c.value));
        EXPECT_EQ(slurp(p), c.after) << c.before;
    }
    // Runs on the last case's file: "z" matches "Z", and the emptied [c.txt] header is kept.
    ASSERT_TRUE(remove_ini_entry(p, "c.txt", "z"));
    EXPECT_EQ(slurp(p), "[b.txt]\r\nX=1\r\n[c.txt]\r\n");
    remove_file(p);
}

TEST(Files, ExclusiveOpenRefusesASecondHandle) {
    std::string p = temp_file_name("ex");
    {
        ExclusiveFile a(p, ExclusiveFile::Mode::Rewrite);
        ASSERT_TRUE(a.ok());
        EXPECT_TRUE(a.write("abc"));
        // Opened while a still holds the file, so it must fail.
        ExclusiveFile b(p, ExclusiveFile::Mode::Read);
        EXPECT_FALSE(b.ok());
    }
    // a was closed at the end of the block, so Append now succeeds and adds after "abc".
    ExclusiveFile c(p, ExclusiveFile::Mode::Append);
    ASSERT_TRUE(c.ok());
    EXPECT_TRUE(c.write("d"));
    EXPECT_EQ(slurp(p), "abcd");
    remove_file(p);
}

TEST(Files, ProgramFolderHasNoTrailingSlash) {
    std::string f = program_folder();
    ASSERT_FALSE(f.empty());
    EXPECT_NE(f.back(), '/');
    EXPECT_TRUE(is_directory(f));
    // The trailing slash of the override is dropped.
    set_program_folder_override("/tmp/x/");
    EXPECT_EQ(program_folder(), "/tmp/x");
    set_program_folder_override("");
}
