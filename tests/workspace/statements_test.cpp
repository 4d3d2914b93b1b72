// Every statement the workspace builds from a name or a path a file or a dialog gave names exactly that name or
// path: the imports of the six formats, the exports to every target, the select list.
#include "engine/ado/ado.h"
#include "engine/isam/driver.h"
#include "platform/fs/data_folder.h"
#include "platform/ui/list_box.h"
#include "tests/support/hostile_names.h"
#include "tests/support/statement_names.h"
#include "tests/support/test_application.h"
#include "workspace/export_writer.h"
#include "workspace/read_source.h"
#include "workspace/result_columns.h"
#include "workspace/working_database.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace {

namespace ws = tarnelo::workspace;
using tarnelo::test::hostile_names;
using tarnelo::test::HostileName;
using tarnelo::test::statement_names;
using Pairs = std::vector<std::pair<std::string, std::string>>;
using Strings = std::vector<std::string>;

// A name as a file or folder holds it (no '/'), and as a column: renamed at import as Jet renames it.
class WorkspaceStatements : public ::testing::TestWithParam<HostileName> {
protected:
    // A file or folder can hold the name once each '/' becomes '_'. Every other character of the
    // hostile text passes through unchanged, so quotes, brackets and semicolons stay in the paths
    // under test.
    std::string n() const {
        std::string s = GetParam().text;
        for (char& c : s)
            if (c == '/') c = '_';
        return s;
    }
    // The column an import makes from the raw text, as Jet renames it. The select list must then
    // name exactly this.
    std::string column() const { return tarnelo::isam::jet_column_name(GetParam().text); }
    // Ends in a slash so that appending a file name gives a whole path, the form the text import
    // takes as its database.
    std::string folder() const { return "/data/" + n() + "/"; }
};

TEST_P(WorkspaceStatements, ImportsReadTheChosenSheetTableOrFile) {
    for (const char* type : {"xlsx", "xls"})
        for (bool header : {true, false}) {
            const std::string book = folder() + n() + "." + type;
            // statement_names parses the built statement back and reports the external database
            // and object it reads, its target tables and any aliases. A sheet comes back as the
            // name with '$' appended.
            auto names = statement_names(ws::import_statement("1_1", type, book, n(), header));
            EXPECT_EQ(names.externals, (Pairs{{book, n() + "$"}})) << type;
            EXPECT_EQ(names.tables, Strings{"1_1"});
            EXPECT_TRUE(names.aliases.empty());
        }
    // an Access table as the listing gives it, with CR LF
    const std::string mdb = folder() + n() + ".mdb";
    // The table name arrives with the listing's CR LF, yet the parsed object must be the bare
    // name.
    auto access = statement_names(ws::import_statement("1_1", "mdb", mdb, n() + "\r\n", true));
    EXPECT_EQ(access.externals, (Pairs{{mdb, n()}}));
    EXPECT_TRUE(access.aliases.empty());
    // For dBASE the database is the folder without its trailing slash and the object is the file
    // name. The sheet argument is empty.
    auto dbf = statement_names(ws::import_statement("1_1", "dbf", folder() + n() + ".dbf", "", true));
    EXPECT_EQ(dbf.externals, (Pairs{{"/data/" + n(), n() + ".dbf"}}));
    // Text imports take folder and file separately, and the folder keeps its slash.
    auto text = statement_names(ws::text_import_statement("1_1", folder(), n() + ".csv"));
    EXPECT_EQ(text.externals, (Pairs{{folder(), n() + ".csv"}}));
    EXPECT_EQ(text.tables, Strings{"1_1"});
}

TEST_P(WorkspaceStatements, ExportsWriteTheChosenFile) {
    // A plain result table name, so only the target path carries the hostile text.
    const std::string r = "表一表二共有数";
    struct Target {
        const char* ext;
        bool ace;
        std::string database, object;
    };
    // Workbooks and Access name the whole file as database and the result table as object. Text
    // and dBASE name the folder as database and the file as object, with dBASE's folder losing its
    // slash. Only xlsx passes ace as true.
    const Target targets[] = {
        {"xlsx", true, folder() + n() + ".xlsx", r}, {"xls", false, folder() + n() + ".xls", r},
        {"csv", false, folder(), n() + ".csv"},      {"txt", false, folder(), n() + ".txt"},
        {"mdb", false, folder() + n() + ".mdb", r},  {"dbf", false, "/data/" + n(), n() + ".dbf"},
    };
    for (const auto& t : targets) {
        const std::string f = folder() + n() + "." + t.ext;
        auto names = statement_names(ws::export_statement("SELECT *", r, r, f, t.ace));
        EXPECT_EQ(names.externals, (Pairs{{t.database, t.object}})) << t.ext;
        EXPECT_EQ(names.tables, Strings{r}) << t.ext;
    }
}

TEST_P(WorkspaceStatements, SelectListNamesEachResultColumn) {
    tarnelo::test::test_application();
    tarnelo::ui::ListBox list;
    list.add_item("1_1." + column());
    list.add_item("2_1." + column());
    // The list is wrapped into a whole statement so the parser can tie each column to its table.
    // Both columns must come back with their table and exact name, and none under an alias.
    auto names = statement_names("select " + ws::build_select_list(list) + " into 表一 from 1_1,2_1");
    EXPECT_EQ(names.columns, (Pairs{{"1_1", column()}, {"2_1", column()}}));
    EXPECT_TRUE(names.aliases.empty());
}

// Each hostile name runs as its own case, named by its label so a failure shows which text broke.
INSTANTIATE_TEST_SUITE_P(HostileNames, WorkspaceStatements, ::testing::ValuesIn(hostile_names()),
                         [](const auto& info) { return std::string(info.param.label); });

// Plain names keep the statements' own texts.
TEST(WorkspaceStatementTexts, PlainNamesStandAsBefore) {
    // Exact texts: the xls case without a header adds HDR=NO;IMEX=1, while the xlsx case with one
    // adds nothing. Sheets are bracketed with '$' and a trailing space, and the dBASE file stands
    // unbracketed after the folder.
    EXPECT_EQ(ws::import_statement("1_1", "xls", "/d/a.xls", "Sheet1", false),
              "SELECT * INTO 1_1 FROM [Excel 8.0;HDR=NO;IMEX=1;DATABASE=/d/a.xls].[Sheet1$] ");
    EXPECT_EQ(ws::import_statement("1_1", "xlsx", "/d/a.xlsx", "Sheet1", true),
              "SELECT * INTO 1_1 FROM [Excel 12.0;DATABASE=/d/a.xlsx].[Sheet1$] ");
    EXPECT_EQ(ws::import_statement("2_1", "mdb", "/d/a.mdb", "t\r\n", true),
              "SELECT * INTO 2_1 FROM [;DATABASE=/d/a.mdb].t\r\n");
    EXPECT_EQ(ws::import_statement("3_1", "dbf", "/d/a.dbf", "", true),
              "SELECT * INTO 3_1 FROM [dBASE III;DATABASE=/d].a.dbf");
    EXPECT_EQ(ws::text_import_statement("4_1", "/d/", "a.csv"),
              "SELECT * INTO 4_1 FROM [Text;FMT=Delimited;DATABASE=/d/].[a.csv]");
    EXPECT_EQ(ws::export_statement("SELECT *", "R", "R", "/d/a.csv", false),
              "SELECT * INTO [Text;DATABASE=/d/].a.csv FROM R");
    EXPECT_EQ(ws::export_statement("SELECT *", "R", "R", "/d/a.mdb", false),
              "SELECT * INTO [;DATABASE=/d/a.mdb].R FROM R");
    // The table part is bracketed in both cases, the column part only where it holds a space.
    EXPECT_EQ(ws::qualified_column_sql("1_1.编号"), "[1_1].编号");
    EXPECT_EQ(ws::qualified_column_sql("1_1.unit price"), "[1_1].[unit price]");
}

}  // namespace

// The user's data folder may hold a ';' or a quote in its name: the working database's connection string still
// names that file.
TEST(WorkspaceStatementTexts, WorkingDatabaseInAFolderWithASemicolonAndAQuote) {
    // The process id keeps concurrent runs apart. The name adds a space, ';' and double quotes,
    // characters that carry meaning inside a connection string.
    const auto folder =
        std::filesystem::temp_directory_path() / ("tarnelo_ws_folder_" + std::to_string(::getpid()) + " a;b \"c\"");
    std::filesystem::create_directories(folder);
    tarnelo::fs::set_data_folder(folder.string());
    // The working database is made in the data folder just set. It must then open through its
    // connection string and accept a new table.
    ASSERT_TRUE(ws::create_work_database_if_missing(false));
    tarnelo::engine::ado::Connection con;
    EXPECT_TRUE(con.open(ws::work_connection_string(false))) << con.last_error();
    EXPECT_TRUE(con.execute("create table t (a varchar)")) << con.last_error();
    con.close();
    std::vector<std::string> tables;
    // Listing by file path shows the table landed in the file inside that folder.
    EXPECT_TRUE(ws::list_access_tables(ws::work_database_path(false), tables));
    EXPECT_EQ(tables, std::vector<std::string>{"t"});
    // Clears the folder setting and deletes the folder so later tests see neither.
    tarnelo::fs::set_data_folder("");
    std::filesystem::remove_all(folder);
}
