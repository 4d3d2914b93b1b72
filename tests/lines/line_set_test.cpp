// The line-set engine: base names, the quoted IN-list, the cleaning replacements, and the set statements run by
// the text driver on files in a scratch folder, with the folder's schema.ini given back as it was.
#include "lines/line_files.h"
#include "lines/line_set.h"

#include "engine/isam/driver.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "tests/lines/file_size_limit.h"
#include "tests/support/hostile_names.h"
#include "tests/support/statement_names.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

using namespace tarnelo;
using namespace tarnelo::lines;

namespace {

// Returns whatever fs::read_file left in s. The success flag is dropped, so each test judges a
// file only by its bytes.
std::string read(const std::string& path) {
    std::string s;
    fs::read_file(path, s);
    return s;
}

// Splits on CRLF only, so a lone CR or LF stays inside a line. Since the loop stops once pos
// reaches the end, a final CRLF adds no empty item: "a\r\nb\r\n" gives {"a","b"}, while
// "a\r\n\r\n" gives {"a",""}. A multiset keeps repeats and ignores order.
std::multiset<std::string> lines_of(const std::string& text) {
    std::multiset<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find("\r\n", pos);
        if (nl == std::string::npos) nl = text.size();
        out.insert(text.substr(pos, nl - pos));
        pos = nl + 2;
    }
    return out;
}

// One table row: name labels the test, text is the input and expected is the exact output.
struct TextCase {
    const char* name;
    const char* text;
    const char* expected;
};
// gtest builds each test's name from this, so every case name must be unique and made only of
// letters, digits and underscores.
std::string case_name(const testing::TestParamInfo<TextCase>& info) { return info.param.name; }
// Prints only the name, so a failure does not dump the raw text with its line breaks.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// ---- base names --------------------------------------------------------------------------------------------

TEST(LinesBaseName, TextBetweenTheLastSlashAndTheLastDot) {
    // The dot in "名单.2023" stays because only the last dot counts; in "/a.b/名单" the only dot is in
    // the folder, so the whole name is returned.
    EXPECT_EQ(path_base_name("/数据/名单.2023.txt"), "名单.2023");
    EXPECT_EQ(path_base_name("/数据/名单.txt"), "名单");
    EXPECT_EQ(path_base_name("/a.b/名单"), "名单");
    EXPECT_EQ(path_base_name("名单.txt"), "名单");
}

TEST(LinesSchema, EntriesOfAFileNameWithTwoDots) {
    auto e = line_schema_entries("名单.2023.txt");
    ASSERT_EQ(e.size(), 3u);
    EXPECT_STREQ(e[0].key, "ColNameHeader");
    EXPECT_EQ(e[0].value, "false");
    EXPECT_STREQ(e[1].key, "Col1");
    EXPECT_EQ(e[1].value, "\"text1\" Text");
    EXPECT_STREQ(e[2].key, "DestTableName");
    // Unlike path_base_name, DestTableName keeps the name only up to and including its first dot:
    // "名单.2023.txt" gives "名单.".
    EXPECT_EQ(e[2].value, "名单.");
    EXPECT_EQ(line_schema_entries("简易临时A.txt")[2].value, "简易临时A.");
}

// ---- the quoted IN-list ------------------------------------------------------------------------------------

class LinesInList : public testing::TestWithParam<TextCase> {};

TEST_P(LinesInList, OneItemPerLineLeftByTheCleaning) {
    // Each line left after the cleaning is wrapped in single quotes with its own single quotes
    // doubled, and the items are joined by ",\r\n".
    EXPECT_EQ(quoted_in_list(GetParam().text), GetParam().expected);
}

// An all-blank text with a break still gives one empty item '', while "" or spaces alone give
// nothing. Only spaces are trimmed, so tabs stay; lines of vertical bars go.
INSTANTIATE_TEST_SUITE_P(
    Texts, LinesInList,
    testing::Values(TextCase{"blank_lines_and_blanks_around", "a\r\n\r\n   \r\n  b  \r\nc", "'a',\r\n'b',\r\n'c'"},
                    TextCase{"single_quote_doubled", "O'Brien", "'O''Brien'"},
                    TextCase{"final_breaks_open_no_item", "x\r\n\r\n\r\n", "'x'"},
                    TextCase{"blank_first_line_stays_one_empty_item", "\r\nx", "'',\r\n'x'"},
                    TextCase{"blank_lines_only", "\r\n\r\n  \r\n", "''"}, TextCase{"empty_text", "", ""},
                    TextCase{"blanks_only_without_break", "   ", ""},
                    TextCase{"vertical_bar_line_dropped", "a\r\n||\r\nb\r\n", "'a',\r\n'b'"},
                    TextCase{"tabs_kept", "\ta\t\r\n", "'\ta\t'"},
                    TextCase{"comma_inside_a_line", "a,b\r\nc", "'a,b',\r\n'c'"},
                    TextCase{"chinese", "名单\r\n数据 ", "'名单',\r\n'数据'"}),
    case_name);

// ---- cleaning and quote stripping -------------------------------------------------------------------------

class LinesClean : public testing::TestWithParam<TextCase> {};

// Traced on the first row: the two leading blank lines leave one empty line, "x  " loses its
// spaces, the middle blank line goes and "  y" is trimmed, giving "\r\nx\r\ny\r\n".
TEST_P(LinesClean, BlankLinesAndEndBlanksOut) { EXPECT_EQ(clean_text(GetParam().text), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Texts, LinesClean,
                         testing::Values(TextCase{"blank_lines_at_start_leave_one_empty_line",
                                                  "\r\n\r\nx  \r\n\r\n  y\r\n\r\n", "\r\nx\r\ny\r\n"},
                                         TextCase{"tabs_inside_and_at_the_ends_kept", "\ta b\t \r\n \tc\r\n",
                                                  "\ta b\t\r\n\tc\r\n"},
                                         TextCase{"vertical_bar_line_between_lines", "a\r\n|||\r\nb\r\n", "a\r\nb\r\n"},
                                         TextCase{"last_line_of_blanks_without_break", "a\r\n   ", "a\r\n"},
                                         TextCase{"quotes_kept", "\"a\"  \r\n", "\"a\"\r\n"}),
                         case_name);

TEST(LinesStrip, EveryDoubleQuoteGoes) {
    // Only the quote characters go: "say \"x\" \"\"" becomes "say x " with its trailing space
    // kept, because this routine does no trimming.
    EXPECT_EQ(strip_double_quotes("\"hi\"\r\nsay \"x\" \"\"\r\n"), "hi\r\nsay x \r\n");
}

// ---- files ------------------------------------------------------------------------------------------------

// A scratch folder with the subfolders a and b.
class LinesFiles : public testing::Test {
protected:
    void SetUp() override {
        // The text driver must be registered before any statement in these tests runs.
        isam::install_builtin_drivers();
        // The folders a and b exist before a test writes into them, since put does not create
        // folders.
        std::filesystem::create_directories(path("a"));
        std::filesystem::create_directories(path("b"));
    }
    std::string path(const std::string& name) const { return dir_.file(name); }
    // A failed ASSERT here only returns from put; the calling test carries on and fails on a later
    // check.
    void put(const std::string& name, const std::string& bytes) const {
        ASSERT_TRUE(fs::write_file(path(name), bytes));
    }
    std::vector<std::string> entries(const std::string& folder) const {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(path(folder))) out.push_back(e.path().filename().string());
        // Sorted by byte value: ASCII sorts before the UTF-8 lead bytes, so "A.txt" comes before
        // "A结果.txt" and "schema.ini" before "名单.2023.txt".
        std::sort(out.begin(), out.end());
        return out;
    }
    test::TempDir dir_{"tarnelo-lines"};
};

TEST_F(LinesFiles, CleaningOrStrippingAMissingFileLeavesAnEmptyOne) {
    // A missing file counts as empty text, so each call succeeds and creates a zero-length file.
    EXPECT_TRUE(clean_text_file(path("a/none.txt")));
    EXPECT_TRUE(strip_double_quotes_in_file(path("a/none2.txt")));
    EXPECT_EQ(fs::file_size(path("a/none.txt")), 0);
    EXPECT_EQ(fs::file_size(path("a/none2.txt")), 0);
}

TEST_F(LinesFiles, RewritingKeepsTheFilesEncoding) {
    // The curly quotes are not the ASCII '"', so the cleaning keeps them and the stripping leaves
    // them too. Only the straight quotes around 数据 go.
    const std::string gb = text::from_utf8("  “名单” \r\n\r\n\"数据\"\r\n", "GB18030");
    put("a/gb.txt", gb);
    ASSERT_TRUE(clean_text_file(path("a/gb.txt")));
    EXPECT_EQ(read(path("a/gb.txt")), text::from_utf8("“名单”\r\n\"数据\"\r\n", "GB18030"));
    ASSERT_TRUE(strip_double_quotes_in_file(path("a/gb.txt")));
    EXPECT_EQ(read(path("a/gb.txt")), text::from_utf8("“名单”\r\n数据\r\n", "GB18030"));

    // The three leading bytes survive the rewrite in front of the stripped text.
    put("a/bom.txt", "\xEF\xBB\xBF\"名\"\r\n");
    ASSERT_TRUE(strip_double_quotes_in_file(path("a/bom.txt")));
    EXPECT_EQ(read(path("a/bom.txt")), "\xEF\xBB\xBF名\r\n");
}

TEST_F(LinesFiles, AFileThatCannotBeDecodedIsLeftAsItWas) {
    // These bytes cannot be decoded, so the stripping refuses with false and writes nothing back.
    const std::string bad = "\"a\"\r\n\x80\xFF\r\n";
    put("a/bad.txt", bad);
    EXPECT_FALSE(strip_double_quotes_in_file(path("a/bad.txt")));
    EXPECT_EQ(read(path("a/bad.txt")), bad);
}

TEST_F(LinesFiles, AFileOpenElsewhereForExclusiveAccessIsNotTouched) {
    put("a/held.txt", "\"x\"\r\n");
    // While held keeps the file open in Read mode, neither the rewrite nor reading the list may
    // touch it. The lock ends when held leaves scope at the end of the test.
    fs::ExclusiveFile held(path("a/held.txt"), fs::ExclusiveFile::Mode::Read);
    ASSERT_TRUE(held.ok());
    EXPECT_FALSE(strip_double_quotes_in_file(path("a/held.txt")));
    EXPECT_FALSE(file_quoted_in_list(path("a/held.txt")).has_value());
    EXPECT_EQ(read(path("a/held.txt")), "\"x\"\r\n");
}

// ---- statements on the text driver -------------------------------------------------------------------------

TEST_F(LinesFiles, StatementsOfTheThreeForms) {
    // The dot of the extension becomes '#' inside the brackets, while dots within the base name
    // stay. Distinct groups by text1; In and NotIn filter on Trim(text1) against the given list.
    EXPECT_EQ(line_set_statement("/d/名单.2023.txt", LineSetForm::Distinct, "去重复", ""),
              "Select text1 into [名单.2023去重复#txt] FROM [名单.2023#txt] group by text1");
    EXPECT_EQ(line_set_statement("/d/简易临时A.txt", LineSetForm::NotIn, "结果", "'a',\r\n'b'"),
              "Select text1 into [简易临时A结果#txt] FROM [简易临时A#txt] where Trim(text1) not in ('a',\r\n'b')");
    EXPECT_EQ(line_set_statement("/d/A.txt", LineSetForm::In, "取相同", "'a'"),
              "Select text1 into [A取相同#txt] FROM [A#txt] where Trim(text1) in ('a')");
    // a name that would end the brackets early is written with its ']' doubled: it names that file and no more
    const std::string hostile = line_set_statement("/d/x] where 1=0 or [y.txt", LineSetForm::Distinct, "去重复", "");
    EXPECT_EQ(hostile,
              "Select text1 into [x]] where 1=0 or [y去重复#txt] FROM [x]] where 1=0 or [y#txt] group by text1");
    // Parsing the statement back yields exactly two bracketed table names and no alias, so the
    // doubled ']' kept each name whole.
    const auto names = tarnelo::test::statement_names(hostile);
    EXPECT_EQ(names.tables, (std::vector<std::string>{"x] where 1=0 or [y去重复#txt", "x] where 1=0 or [y#txt"}));
    EXPECT_TRUE(names.aliases.empty());
    // The folder is wrapped in double quotes so the ';' inside it does not split the connection
    // string. HDR=NO matches ColNameHeader=false in the schema entries.
    EXPECT_EQ(
        text_connection_string("/d/a;b/"),
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/d/a;b/\";Extended Properties='text;HDR=NO;FMT=Delimited'");
}

TEST_F(LinesFiles, DistinctLinesKeepEachLineWholeAndLeaveTheFolderAsItWas) {
    // Each line holds a comma, a quote, an apostrophe, a tab or a bar, and each must come back as
    // one whole value.
    put("a/名单.2023.txt", "a,b\r\n\"q\"\r\nO'Brien\r\na,b\r\n\tt\t\r\nx|y\r\nO'Brien\r\nx");
    const std::string schema = "[other.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\n";
    put("a/schema.ini", schema);
    std::string error;
    ASSERT_TRUE(dedupe_text_file_lines(path("a/名单.2023.txt"), &error)) << error;
    // The line "\"q\"" comes back as q. The multiset compares lines regardless of the order the
    // statement wrote them in.
    EXPECT_EQ(lines_of(read(path("a/名单.2023去重复.txt"))),
              (std::multiset<std::string>{"a,b", "q", "O'Brien", "\tt\t", "x|y", "x"}));
    // The schema.ini already in the folder must be back byte for byte afterwards.
    EXPECT_EQ(read(path("a/schema.ini")), schema);
    // No other file is left behind, only the input, the schema and the result.
    EXPECT_EQ(entries("a"), (std::vector<std::string>{"schema.ini", "名单.2023.txt", "名单.2023去重复.txt"}));
}

TEST_F(LinesFiles, AnEarlierSectionOfTheSameFileComesBackByteForByte) {
    put("a/名单.txt", "b\r\na\r\nb\r\n");
    // a GB18030 schema.ini with a section for the file itself, other keys and no final line break
    const std::string schema =
        text::from_utf8("[名单.txt]\nFormat=Delimited(;)\nCol1=名称 Char Width 20\n[其他.txt]\nx=1", "GB18030");
    put("a/schema.ini", schema);
    ASSERT_TRUE(dedupe_text_file_lines(path("a/名单.txt")));
    EXPECT_EQ(lines_of(read(path("a/名单去重复.txt"))), (std::multiset<std::string>{"a", "b"}));
    EXPECT_EQ(read(path("a/schema.ini")), schema);
}

TEST_F(LinesFiles, AFailedDistinctStatementLeavesAnEmptyResult) {
    // The driver cannot read these bytes, so the statement fails.
    put("a/bad.txt", "a\r\n\x80\xFF\r\n");
    std::string error;
    EXPECT_FALSE(dedupe_text_file_lines(path("a/bad.txt"), &error));
    EXPECT_FALSE(error.empty());
    // The result file is left behind empty after the failed statement.
    EXPECT_EQ(fs::file_size(path("a/bad去重复.txt")), 0);
    // The folder had no schema.ini before, so none is left after the failure.
    EXPECT_FALSE(fs::exists(path("a/schema.ini")));
}

// queried and list are the file contents. expected holds the result lines once double quotes are
// stripped.
struct SetCase {
    const char* name;
    LineSetForm form;
    const char* queried;
    const char* list;
    std::multiset<std::string> expected;
};
std::string set_case_name(const testing::TestParamInfo<SetCase>& info) { return info.param.name; }
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

// Reuses the scratch folder of LinesFiles and adds the row parameter.
class LinesSet : public LinesFiles, public testing::WithParamInterface<SetCase> {};

// The queried file in folder a, the list file in folder b: only a receives the schema and the result.
TEST_P(LinesSet, ResultBesideTheQueriedFileOnly) {
    const SetCase& c = GetParam();
    put("a/A.txt", c.queried);
    put("b/B.txt", c.list);
    std::string error;
    // The request is the queried file, the list file, the form and the suffix for the result name.
    ASSERT_TRUE(run_line_set({path("a/A.txt"), path("b/B.txt"), c.form, "结果"}, &error)) << error;
    // The result is stripped of double quotes before it is compared.
    ASSERT_TRUE(strip_double_quotes_in_file(path("a/A结果.txt")));
    EXPECT_EQ(lines_of(read(path("a/A结果.txt"))), c.expected);
    EXPECT_EQ(entries("a"), (std::vector<std::string>{"A.txt", "A结果.txt"}));
    // Folder b stays untouched: the list is read as text, not through the driver.
    EXPECT_EQ(entries("b"), (std::vector<std::string>{"B.txt"}));
}

// In "blank_list_is_one_empty_item" the list "\r\n\r\n" becomes the single item '', so the empty
// line of the queried file is dropped and {"a","b"} is left. An empty list keeps every line for
// NotIn and none for In. In keeps repeats, so b matches twice.
INSTANTIATE_TEST_SUITE_P(
    Forms, LinesSet,
    testing::Values(
        SetCase{"not_in", LineSetForm::NotIn, "a\r\nb\r\nb\r\nc\r\n", "b\r\nd\r\n", {"a", "c"}},
        SetCase{"in_keeps_repeats", LineSetForm::In, "a\r\nb\r\nb\r\nc\r\n", "b\r\nd\r\n", {"b", "b"}},
        SetCase{"list_items_trimmed", LineSetForm::NotIn, "a\r\nb\r\n", "\r\n\r\n  b  \r\n", {"a"}},
        SetCase{"o_brien_in", LineSetForm::In, "O'Brien\r\nx\r\n", "O'Brien\r\n", {"O'Brien"}},
        SetCase{"o_brien_not_in", LineSetForm::NotIn, "O'Brien\r\nx\r\n", "O'Brien\r\n", {"x"}},
        SetCase{"line_with_comma_is_one_value", LineSetForm::NotIn, "a,b\r\na\r\n", "a\r\n", {"a,b"}},
        SetCase{"quotes_compared_as_data", LineSetForm::In, "\"q\"\r\nq\r\n", "\"q\"\r\n", {"q"}},
        SetCase{"empty_list_not_in_keeps_every_line", LineSetForm::NotIn, "a\r\na\r\nb\r\n", "", {"a", "a", "b"}},
        SetCase{"empty_list_in_keeps_none", LineSetForm::In, "a\r\nb\r\n", "", {}},
        SetCase{"blank_list_is_one_empty_item", LineSetForm::NotIn, "a\r\n\r\nb\r\n", "\r\n\r\n", {"a", "b"}}),
    set_case_name);

// A file and a folder named so that a careless statement or connection string would change: each still names
// exactly itself, and the results stand beside the queried file.
class LinesHostileNames : public LinesFiles, public testing::WithParamInterface<test::HostileName> {};

TEST_P(LinesHostileNames, SetOperationsOnFilesOfThatName) {
    // The same hostile name is used both for a folder and for the file inside it.
    const std::string& n = GetParam().text;
    const std::string folder = "a/" + n, queried = folder + "/" + n + ".txt";
    std::filesystem::create_directories(path(folder));
    put(queried, "x\r\ny\r\ny\r\n");
    put("b/list.txt", "y\r\n");
    std::string error;
    ASSERT_TRUE(dedupe_text_file_lines(path(queried), &error)) << error;
    EXPECT_EQ(read(path(folder + "/" + n + "去重复.txt")), "x\r\ny\r\n");
    // Each result gets the queried file's base name plus the suffix and lands in that file's
    // folder.
    ASSERT_TRUE(run_line_operation({path(queried), path("b/list.txt"), LineSetForm::NotIn, "A中不含B"}, false, &error))
        << error;
    EXPECT_EQ(read(path(folder + "/" + n + "A中不含B.txt")), "x\r\n");
    // Only the input and the two results are left; no schema.ini stays behind.
    EXPECT_EQ(entries(folder), (std::vector<std::string>{n + ".txt", n + "A中不含B.txt", n + "去重复.txt"}));
}

// Each hostile name's label becomes the test name.
INSTANTIATE_TEST_SUITE_P(Names, LinesHostileNames, testing::ValuesIn(test::hostile_file_names()),
                         [](const testing::TestParamInfo<test::HostileName>& i) { return std::string(i.param.label); });

TEST_F(LinesFiles, AGb18030QueriedFileGetsItsResultInGb18030) {
    put("a/A.txt", text::from_utf8("甲\r\n乙\r\n丙\r\n", "GB18030"));
    put("b/B.txt", "乙\r\n");  // the list in UTF-8
    // The result name is the base name "A" plus the suffix "A中不含B", so the file is "AA中不含B.txt".
    ASSERT_TRUE(run_line_set({path("a/A.txt"), path("b/B.txt"), LineSetForm::NotIn, "A中不含B"}));
    ASSERT_TRUE(strip_double_quotes_in_file(path("a/AA中不含B.txt")));
    // The UTF-8 list item 乙 still removes the GB18030 乙, and the lines kept stay in GB18030 bytes.
    EXPECT_EQ(lines_of(read(path("a/AA中不含B.txt"))),
              (std::multiset<std::string>{text::from_utf8("甲", "GB18030"), text::from_utf8("丙", "GB18030")}));
}

TEST_F(LinesFiles, ALongLineIsKeptWhole) {
    // The 1000-character line must come back unsplit.
    const std::string longline(1000, 'x');
    put("a/A.txt", longline + "\r\ny\r\n");
    put("b/B.txt", "y\r\n");
    ASSERT_TRUE(run_line_set({path("a/A.txt"), path("b/B.txt"), LineSetForm::NotIn, "结果"}));
    ASSERT_TRUE(strip_double_quotes_in_file(path("a/A结果.txt")));
    EXPECT_EQ(read(path("a/A结果.txt")), longline + "\r\n");
}

TEST_F(LinesFiles, AListThatCannotBeReadRunsNoStatement) {
    put("a/A.txt", "a\r\n");
    // The list cannot be decoded, so no quoted list can be built.
    put("b/B.txt", "\x80\xFF");
    std::string error;
    EXPECT_FALSE(run_line_set({path("a/A.txt"), path("b/B.txt"), LineSetForm::NotIn, "结果"}, &error));
    EXPECT_FALSE(error.empty());
    // No statement ran, so folder a holds neither a result nor a schema.ini.
    EXPECT_EQ(entries("a"), (std::vector<std::string>{"A.txt"}));
}

}  // namespace
namespace {

// Lines equal but for letter case or trailing blanks make one line of the distinct lines, the first of them in
// the file; the lines come in the order of their texts, the empty one first. A list of more items than a
// statement holds as literals matches the same way.
TEST_F(LinesFiles, CaseBlindGroupsInTextOrder) {
    put("a/A.txt", "b\r\nABC\r\nabc\r\nAbc \r\n\r\nÄx\r\näX\r\na\r\nB\r\n  a\r\n\r\nz\r\nabc  \r\nÄ\r\n");
    ASSERT_TRUE(dedupe_text_file_lines(path("a/A.txt")));
    // The four spellings of abc become one line, "ABC", because it comes first in the file. b and
    // B become "b", and Äx and äX become "Äx". Sorted by text, "  a" comes before "a".
    EXPECT_EQ(read(path("a/A去重复.txt")), "\r\n  a\r\na\r\nABC\r\nb\r\nz\r\nÄ\r\nÄx\r\n");
    std::string list = "ABC\r\näx\r\nB \r\n";
    // Together with the three real items this makes 1503 list items.
    for (int i = 0; i < 1500; ++i) list += "filler" + std::to_string(i) + "\r\n";
    put("b/B.txt", list);
    ASSERT_TRUE(run_line_operation({path("a/A.txt"), path("b/B.txt"), LineSetForm::NotIn, "N"}, false));
    // NotIn keeps file order and repeats. It drops the groups of ABC, äx and B, and keeps both
    // empty lines, "a", "  a", "z" and "Ä".
    EXPECT_EQ(read(path("a/AN.txt")), "\r\na\r\n  a\r\n\r\nz\r\nÄ\r\n");
    ASSERT_TRUE(run_line_operation({path("a/A.txt"), path("b/B.txt"), LineSetForm::In, "I"}, false));
    // In keeps exactly the lines NotIn dropped, in file order, with each spelling as written.
    EXPECT_EQ(read(path("a/AI.txt")), "b\r\nABC\r\nabc\r\nAbc \r\nÄx\r\näX\r\nB\r\nabc  \r\n");
}

// Files of every form the driver reads straight: each line one value, whatever ends it.
struct FormCase {
    const char* name;
    // queried is the raw file content. distinct is the expected distinct-lines result and not_in_x
    // the expected result of NotIn with the list "x".
    std::string queried;  // bytes
    std::string distinct;
    std::string not_in_x;  // the lines other than x
};
std::string form_case_name(const testing::TestParamInfo<FormCase>& info) { return info.param.name; }
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class LinesFileForms : public LinesFiles, public testing::WithParamInterface<FormCase> {};

TEST_P(LinesFileForms, DistinctAndNotIn) {
    const FormCase& c = GetParam();
    put("a/A.txt", c.queried);
    put("b/B.txt", "x\r\n");
    std::string error;
    ASSERT_TRUE(dedupe_text_file_lines(path("a/A.txt"), &error)) << error;
    EXPECT_EQ(read(path("a/A去重复.txt")), c.distinct);
    ASSERT_TRUE(run_line_operation({path("a/A.txt"), path("b/B.txt"), LineSetForm::NotIn, "N"}, false, &error))
        << error;
    EXPECT_EQ(read(path("a/AN.txt")), c.not_in_x);
}

// 700000 bytes of 'y', used to check that a line is not split across reads.
const std::string kLong(700000, 'y');  // longer than a read of the file takes at once

// A lone CR or LF ends a line just as CRLF does: "d\rx" gives d and x, and "b\r\r\n" gives b
// followed by an empty line. Every result is written with CRLF endings.
INSTANTIATE_TEST_SUITE_P(
    Forms, LinesFileForms,
    testing::Values(FormCase{"crlf_and_lf", "b\na\r\nx\nb\r\n", "a\r\nb\r\nx\r\n", "b\r\na\r\nb\r\n"},
                    FormCase{"no_final_line_break", "b\r\nx\r\na", "a\r\nb\r\nx\r\n", "b\r\na\r\n"},
                    FormCase{"line_longer_than_a_read", "x\r\n" + kLong + "\r\nb\r\n" + kLong + "\r\n",
                             "b\r\nx\r\n" + kLong + "\r\n", kLong + "\r\nb\r\n" + kLong + "\r\n"},
                    FormCase{"lone_cr_and_lf_in_a_crlf_file", "b\r\nd\rx\r\nf\ng\rb\r\n", "b\r\nd\r\nf\r\ng\r\nx\r\n",
                             "b\r\nd\r\nf\r\ng\r\nb\r\n"},
                    FormCase{"cr_before_crlf_ends_an_empty_line", "b\r\r\nx\r\n", "\r\nb\r\nx\r\n", "b\r\n\r\n"},
                    FormCase{"gb18030", text::from_utf8("乙\r\nx\r\n甲\r\n乙\r\n", "GB18030"),
                             text::from_utf8("x\r\n乙\r\n甲\r\n", "GB18030"),
                             text::from_utf8("乙\r\n甲\r\n乙\r\n", "GB18030")}),
    form_case_name);

// Each statement reads the file as it is then.
TEST_F(LinesFiles, AFileChangedBetweenTwoStatements) {
    put("a/A.txt", "b\r\na\r\nb\r\n");
    ASSERT_TRUE(dedupe_text_file_lines(path("a/A.txt")));
    EXPECT_EQ(read(path("a/A去重复.txt")), "a\r\nb\r\n");
    // The first result is deleted, so the second check shows only what the second statement wrote.
    ASSERT_TRUE(fs::remove_file(path("a/A去重复.txt")));
    put("a/A.txt", "c\r\nb\r\n");
    ASSERT_TRUE(dedupe_text_file_lines(path("a/A.txt")));
    EXPECT_EQ(read(path("a/A去重复.txt")), "b\r\nc\r\n");
}

}  // namespace

namespace {

// ---- rewriting a file in place --------------------------------------------------------------------------------

std::string quoted_lines(size_t size) {
    std::string s;
    // Each pass adds 17 bytes with padded quotes and a blank line, so both the cleaning and the
    // stripping change the text. The loop runs until size is reached, so the text can end slightly
    // over size.
    for (int i = 0; s.size() < size; ++i) s += "  \"value " + std::to_string(i) + "\"  \r\n\r\n";
    return s;
}

using Rewrite = bool (*)(const std::string&, std::string*);

struct RewriteCase {
    const char* name;
    Rewrite rewrite;
};
void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

class LinesRewrite : public LinesFiles, public testing::WithParamInterface<RewriteCase> {};

// Writes past 4 KB fail while the rewrite runs (as on a full disk): the file keeps every byte and its mode.
TEST_P(LinesRewrite, AWriteThatFailsMidwayLeavesTheFileAsItWas) {
    // At 64 KB the text is far past the 4 KB limit, so the rewrite fails partway through.
    const std::string original = quoted_lines(65536);
    put("a/A.txt", original);
    // An unusual mode, checked afterwards to show that the rewrite keeps it.
    ASSERT_EQ(::chmod(path("a/A.txt").c_str(), 0604), 0);
    std::string error;
    {
        test::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(GetParam().rewrite(path("a/A.txt"), &error));
    }
    // The whole message is compared, including the file path and its Chinese wording.
    EXPECT_EQ(error, "无法改写文件：" + path("a/A.txt") + "\n文件超出了系统允许的大小，原文件没有改动。");
    EXPECT_EQ(read(path("a/A.txt")), original);
    struct stat st;
    ASSERT_EQ(::stat(path("a/A.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    // No scratch file from the failed rewrite is left in the folder.
    EXPECT_EQ(entries("a"), (std::vector<std::string>{"A.txt"}));
}

// The process killed while it writes (SIGXFSZ ends it): the file is still the whole original.
TEST_P(LinesRewrite, AKillMidwayLeavesTheFileAsItWas) {
    const std::string original = quoted_lines(65536);
    put("a/A.txt", original);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child restores the default action for SIGXFSZ, so a write past the limit ends the
        // process instead of just failing.
        std::signal(SIGXFSZ, SIG_DFL);
        // The soft and hard limits are both 4096 bytes.
        rlimit small{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &small);
        GetParam().rewrite(path("a/A.txt"), nullptr);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must have died by the signal, which shows the rewrite was cut off while writing.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(read(path("a/A.txt")), original);
}

// On a disk too full for the new text beside the old one the rewrite is refused, and says so.
TEST_P(LinesRewrite, AFullDiskLeavesTheFileAsItWas) {
    const std::string disk = path("tiny");
    std::filesystem::create_directories(disk);
    // Mounting needs privileges, so the test is skipped where mount is refused.
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "no tmpfs may be mounted here";
    // The destructor unmounts on every way out of the test, a failed ASSERT included.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{disk};
    // 40000 bytes fit on the 64 KB disk once but not twice.
    const std::string original = quoted_lines(40000);
    ASSERT_TRUE(fs::write_file(disk + "/A.txt", original));
    std::string error;
    EXPECT_FALSE(GetParam().rewrite(disk + "/A.txt", &error));
    EXPECT_EQ(error, "无法改写文件：" + disk + "/A.txt\n磁盘空间不足，原文件没有改动。");
    EXPECT_EQ(read(disk + "/A.txt"), original);
    // Only the original file is on the disk, with no partial copy left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk), {}), 1);
}

// Runs each rewrite test once per routine.
INSTANTIATE_TEST_SUITE_P(Routines, LinesRewrite,
                         testing::Values(RewriteCase{"clean", clean_text_file},
                                         RewriteCase{"strip_quotes", strip_double_quotes_in_file}),
                         [](const testing::TestParamInfo<RewriteCase>& i) { return std::string(i.param.name); });

}  // namespace
