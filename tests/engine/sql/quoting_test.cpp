// Names and paths from files and dialogs go into statements through the quoting routines, and the engine reads
// each back as exactly that name or path.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "engine/isam/driver.h"
#include "engine/sql/parser.h"
#include "engine/sql/quoting.h"
#include "sql_test_support.h"
#include "tests/support/hostile_names.h"

namespace {

using namespace tarnelo::engine::sql;
using tarnelo::test::hostile_names;
using tarnelo::test::HostileName;

// Unwraps the Select held in a parsed statement. std::get throws if the statement is some other
// kind.
const Select& as_select(const Statement& st) { return *std::get<std::unique_ptr<Select>>(st); }

// Each test runs once for every entry of hostile_names(), and the entry's text is used as a column
// or path part.
class QuotingTest : public ::testing::TestWithParam<HostileName> {};

// Table names are the program's own (temp and result tables); column names come from the files.
TEST_P(QuotingTest, ColumnsReadBackAsThemselves) {
    const std::string n = GetParam().text;
    // Puts the same name in every place a column can appear, as a qualified column, an alias, a
    // join condition, GROUP BY and ORDER BY. This checks that the quoting gives back exactly n in
    // each place.
    auto st = parse_statement("select " + qualified_name("1_1", n) + ",count(*) as " + statement_name(n) +
                              " into 表一 from 1_1," + statement_name("2_1") + " where (" + qualified_name("1_1", n) +
                              "=" + qualified_name("2_1", n) + ") group by " + statement_name(n) + " order by " +
                              statement_name(n));
    const Select& s = as_select(st);
    ASSERT_EQ(s.items.size(), 2u);
    EXPECT_EQ(s.items[0].expr->kind, ExprKind::Column);
    EXPECT_EQ(s.items[0].expr->table, "1_1");
    EXPECT_EQ(s.items[0].expr->text, n);
    EXPECT_EQ(s.items[1].alias, n);
    ASSERT_EQ(s.from.size(), 2u);
    EXPECT_EQ(s.from[1]->name, "2_1");
    // Empty aliases show that no part of a quoted name spilled over and was read as a table alias.
    EXPECT_TRUE(s.from[0]->alias.empty() && s.from[1]->alias.empty());
    ASSERT_TRUE(s.where && s.where->args.size() == 2);
    EXPECT_EQ(s.where->args[1]->table, "2_1");
    EXPECT_EQ(s.where->args[1]->text, n);
    ASSERT_EQ(s.group_by.size(), 1u);
    EXPECT_EQ(s.group_by[0]->text, n);
    ASSERT_EQ(s.order_by.size(), 1u);
    EXPECT_EQ(s.order_by[0].expr->text, n);

    // ALTER COLUMN and CREATE INDEX parse their column names by their own paths, so they are
    // checked too.
    auto alter = parse_statement("ALTER TABLE 1_1 ALTER COLUMN " + statement_name(n) + " Double");
    EXPECT_EQ(std::get<AlterTable>(alter).column.name, n);
    auto index = parse_statement("create index idx1 on 1_1(" + statement_name(n) + ")");
    EXPECT_EQ(std::get<CreateIndex>(index).columns, std::vector<std::string>{n});
}

TEST_P(QuotingTest, ExternalSourcesAndTargetsReadBackAsThemselves) {
    const std::string n = GetParam().text;
    const std::string folder = "/data/" + n + "/";
    const std::string book = folder + n + ".xls";
    // The hostile name sits in the folder, the workbook file and the sheet, so the connect string,
    // the path and the object name each have to survive it.
    auto st = parse_statement("SELECT * INTO 1_1 FROM " + external_database("Excel 8.0;HDR=NO;IMEX=1;", book) + "." +
                              bracketed(n + "$") + " ");
    const Select& s = as_select(st);
    ASSERT_EQ(s.from.size(), 1u);
    ASSERT_EQ(s.from[0]->kind, TableRef::External);
    // The connect type comes back lowercased, and the keys after it are still found by name.
    EXPECT_EQ(s.from[0]->ext.connect.type, "excel 8.0");
    EXPECT_EQ(s.from[0]->ext.connect.database(), book);
    EXPECT_EQ(s.from[0]->ext.connect.get("HDR"), "NO");
    EXPECT_EQ(s.from[0]->ext.object, n + "$");
    EXPECT_TRUE(s.from[0]->alias.empty());

    // The same quoting applies when the external database is the INTO target rather than a source.
    auto out = parse_statement("SELECT * INTO " + external_database("Text;", folder) + "." +
                               external_object(n + ".csv") + " FROM 1_1");
    const Select& o = as_select(out);
    ASSERT_TRUE(o.into && o.into->external);
    EXPECT_EQ(o.into->ext.connect.type, "text");
    EXPECT_EQ(o.into->ext.connect.database(), folder);
    EXPECT_EQ(o.into->ext.object, n + ".csv");
    ASSERT_EQ(o.from.size(), 1u);
    EXPECT_EQ(o.from[0]->name, "1_1");
}

// Each instance is named by the entry's label rather than by its raw text.
INSTANTIATE_TEST_SUITE_P(HostileNames, QuotingTest, ::testing::ValuesIn(hostile_names()),
                         [](const auto& info) { return std::string(info.param.label); });

// The files of a text folder are tables named after the file ("a;b#txt" is a;b.txt), for the names a file can have.
class TextFolderQuotingTest : public ::testing::TestWithParam<HostileName> {};

TEST_P(TextFolderQuotingTest, TablesReadBackAsThemselves) {
    const std::string n = GetParam().text;
    // In a text folder "#txt" stands for ".txt", so both the new table and the source table are
    // file names given in brackets.
    auto st = parse_statement("Select text1 into " + bracketed(n + "去重复#txt") + " FROM " + bracketed(n + "#txt") +
                              " group by text1");
    const Select& s = as_select(st);
    ASSERT_TRUE(s.into && !s.into->external);
    EXPECT_EQ(s.into->name, n + "去重复#txt");
    ASSERT_EQ(s.from.size(), 1u);
    EXPECT_EQ(s.from[0]->kind, TableRef::Named);
    EXPECT_EQ(s.from[0]->name, n + "#txt");
}

// This suite uses hostile_file_names(), the names a file can actually have.
INSTANTIATE_TEST_SUITE_P(HostileNames, TextFolderQuotingTest, ::testing::ValuesIn(tarnelo::test::hostile_file_names()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Quoting, PlainNamesKeepTheirStatementText) {
    EXPECT_EQ(statement_name("1_1"), "1_1");
    EXPECT_EQ(statement_name("表一表二共有数"), "表一表二共有数");
    EXPECT_EQ(statement_name("Sheet1$"), "Sheet1$");
    EXPECT_EQ(qualified_name("1_1", "编号"), "[1_1].编号");
    EXPECT_EQ(bracketed("Sheet1$"), "[Sheet1$]");
    EXPECT_EQ(external_object("a.csv"), "a.csv");
    // external_database appends DATABASE= and the path inside one pair of brackets. A plain path
    // stays unquoted.
    EXPECT_EQ(external_database("Excel 8.0;HDR=NO;IMEX=1;", "/d/a.xls"), "[Excel 8.0;HDR=NO;IMEX=1;DATABASE=/d/a.xls]");
    EXPECT_EQ(external_database(";", "/d/a.mdb"), "[;DATABASE=/d/a.mdb]");
    // Names the lexer would read otherwise are bracketed.
    EXPECT_EQ(statement_name("2024"), "[2024]");
    EXPECT_EQ(statement_name("1e5"), "[1e5]");
    EXPECT_EQ(statement_name("Select"), "[Select]");
    EXPECT_EQ(statement_name("unit price"), "[unit price]");
    // A closing bracket inside the name is doubled, so "]" becomes "]]".
    EXPECT_EQ(statement_name("x], [y"), "[x]], [y]");
    // A path holding a semicolon is put in double quotes, so the semicolon is not read as the end
    // of the DATABASE value.
    EXPECT_EQ(external_database("Text;", "/d/a;b/"), "[Text;DATABASE=\"/d/a;b/\"]");
}

TEST(Quoting, ConnectValuesInQuotes) {
    // Blanks around "=" are ignored. In a double-quoted value a doubled quote stands for one
    // quote, and the semicolons inside it are kept.
    auto ci = tarnelo::isam::parse_connect("Text;HDR=NO; DATABASE = \"/a;b \"\"c\"\" /\" ;FMT=Delimited");
    EXPECT_EQ(ci.type, "text");
    EXPECT_EQ(ci.database(), "/a;b \"c\" /");
    EXPECT_EQ(ci.get("FMT"), "Delimited");
    // Single quotes work the same way, with '' standing for one '.
    EXPECT_EQ(tarnelo::isam::parse_connect("Excel 8.0;DATABASE='/x/o''brien.xls'").database(), "/x/o'brien.xls");
    // An unclosed quote throws, and so does text right after a closing quote.
    EXPECT_THROW(tarnelo::isam::parse_connect("Text;DATABASE=\"/open"), tarnelo::engine::Error);
    EXPECT_THROW(tarnelo::isam::parse_connect("Text;DATABASE=\"/a\"b"), tarnelo::engine::Error);
}

// The engine reads a text file whose folder and name hold brackets, a semicolon and blanks, and groups by a
// column whose name holds "], [".
TEST(Quoting, HostileFolderAndFileNamesAreReadAndWritten) {
    // The built-in drivers must be installed before a Text source can be opened.
    tarnelo::isam::install_builtin_drivers();
    sqltest::WorkDb db;
    // The folder name holds brackets, a semicolon and a blank, and the file name below holds
    // brackets and a semicolon.
    const std::string folder = db.dir + "/[2024] q;x/";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_TRUE(tarnelo::fs::write_file(folder + "data[1];b.csv", "\"x], [y\",x,y\n1,2,3\n1,4,5\n"));
    db.ok("SELECT * INTO 1_1 FROM " + external_database("Text;HDR=YES;FMT=Delimited;", folder) + "." +
          external_object("data[1];b.csv"));
    // The header cell is renamed as Jet renames it.
    EXPECT_EQ(db.rows("select * from 1_1", true).front(), "x), (y|x|y");
    // Both data rows have 1 in that column, so grouping gives one row, 1 with count 2.
    EXPECT_EQ(db.rows("select " + statement_name("x), (y") + ",count(*) from 1_1 group by " + statement_name("x), (y")),
              (std::vector<std::string>{"1|2"}));
    // Writing back into the same folder tests the target side with a file name that holds a blank,
    // brackets and a semicolon.
    db.ok("SELECT * INTO " + external_database("Text;", folder) + "." + external_object("out [1];a.csv") + " FROM 1_1");
    std::string written;
    EXPECT_TRUE(tarnelo::fs::read_file(folder + "out [1];a.csv", written));
    // Only the file's existence and a data value are checked, not its exact layout.
    EXPECT_NE(written.find("1"), std::string::npos);
}

}  // namespace
