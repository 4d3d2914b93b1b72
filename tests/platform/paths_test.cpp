/*
 * Tests the path and column-name helpers. Paths are split at the last '/' into folder, with and
 * without the slash, and file name; qualified column names are split at the last dot into table
 * and column.
 */
#include "workspace/paths.h"

#include <gtest/gtest.h>

using namespace tarnelo::workspace;

struct PathCase {
    const char* name;
    const char* path;
    const char* folder;
    const char* folder_no_slash;
    const char* file_name;
    const char* extension;
};

class ShellPathRoutines : public testing::TestWithParam<PathCase> {};

TEST_P(ShellPathRoutines, SplitAtLastSeparator) {
    const auto& c = GetParam();
    EXPECT_EQ(path_folder(c.path), c.folder);
    EXPECT_EQ(path_folder_no_slash(c.path), c.folder_no_slash);
    EXPECT_EQ(path_file_name(c.path), c.file_name);
    EXPECT_EQ(path_extension_lower(c.path), c.extension);
}

// The expected extension is what follows the last dot anywhere in the path, lowercased, so a dot
// only in a folder gives "files/readme" and a path with no dot gives the whole path lowercased.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellPathRoutines,
    testing::Values(PathCase{"FileInFolder", "/data/a.xls", "/data/", "/data", "a.xls", "xls"},
                    PathCase{"FileAtRoot", "/b.dbf", "/", "", "b.dbf", "dbf"},
                    PathCase{"CapitalExtension", "/Data/Report.XLSX", "/Data/", "/Data", "Report.XLSX", "xlsx"},
                    PathCase{"DotInFolderOnly", "/my.files/readme", "/my.files/", "/my.files", "readme",
                             "files/readme"},
                    PathCase{"NoExtension", "/Data/ReadMe", "/Data/", "/Data", "ReadMe", "/data/readme"},
                    PathCase{"FolderWithSlash", "/data/sub/", "/data/sub/", "/data/sub", "", "/data/sub/"},
                    PathCase{"NoFolder", "a.csv", "", "", "a.csv", "csv"},
                    PathCase{"ChineseWithTwoDots", "/数据/名单.2023.TXT", "/数据/", "/数据", "名单.2023.TXT", "txt"},
                    PathCase{"Empty", "", "", "", "", ""}),
    [](const testing::TestParamInfo<PathCase>& i) { return std::string(i.param.name); });

// A name without a dot is all column with an empty table, a trailing dot gives an empty column,
// and names in Chinese characters split the same way.
TEST(ShellQualifiedColumn, SplitAtLastDot) {
    struct Case {
        const char* q;
        const char* table;
        const char* column;
    } cases[] = {{"1_1.price", "1_1", "price"},
                 {"1_1.a.b", "1_1.a", "b"},
                 {"nodot", "", "nodot"},
                 {"2_1.XLSX", "2_1", "XLSX"},
                 {"", "", ""},
                 {"表一.列名", "表一", "列名"},
                 {"1_1.", "1_1", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(qualified_table_part(c.q), c.table) << c.q;
        EXPECT_EQ(qualified_column_part(c.q), c.column) << c.q;
    }
}
