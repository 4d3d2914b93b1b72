// The working database's routines: mode rule, files, dropping, listing, compaction.
#include "sql_test_support.h"

#include <sys/stat.h>

#include "workspace/working_database.h"

using namespace sqltest;
using namespace tarnelo::workspace;

namespace {

// Points the program folder at a fresh temporary folder for one test's life, so the working
// database files are made there and each test starts with none. The destructor clears the override
// before it removes the folder.
class ProgramFolder {
public:
    ProgramFolder() : dir(make_temp_dir()) { fs::set_program_folder_override(dir); }
    ~ProgramFolder() {
        fs::set_program_folder_override("");
        // Write permission is given back first so the removal still works on a folder a test left
        // read-only.
        std::system(("chmod -R u+w '" + dir + "'; rm -rf '" + dir + "'").c_str());
    }
    std::string dir;
};

}  // namespace

// The mode follows the source file: a .xlsx name in any letter case gives ACE, while .xls and an
// empty name give Jet. Each mode's string names its own file in the program folder, .mdb for Jet
// and .accdb for ACE.
TEST(WorkingDatabase, ModeRuleAndConnectionStrings) {
    ProgramFolder pf;
    EXPECT_TRUE(is_ace_mode("/d/a.XLSX"));
    EXPECT_FALSE(is_ace_mode("/d/a.xls"));
    EXPECT_FALSE(is_ace_mode(""));
    EXPECT_EQ(work_connection_string(false),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + pf.dir + "/结果表.mdb;Persist Security Info=False");
    EXPECT_EQ(work_connection_string_for("b.xlsx"),
              "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + pf.dir + "/结果表.accdb;Persist Security Info=False");
    ado::Connection con;
    // Neither file exists yet, so the open fails until the working database is made.
    EXPECT_FALSE(con.open(work_connection_string(false))) << "no working database before an import";
    ASSERT_TRUE(create_work_database_if_missing(false));
    ASSERT_TRUE(create_work_database_if_missing(true));
    EXPECT_TRUE(fs::exists(pf.dir + "/结果表.mdb"));
    // The ACE string opens the .accdb made just above, and a new database lists no tables.
    ASSERT_TRUE(con.open(work_connection_string(true))) << con.last_error();
    EXPECT_TRUE(con.tables_schema().empty());
}

TEST(WorkingDatabase, DropIsCaseSensitiveAndListingKeepsCreationOrder) {
    ProgramFolder pf;
    ASSERT_TRUE(create_work_database_if_missing(false));
    {
        ado::Connection con;
        ASSERT_TRUE(con.open(work_connection_string(false)));
        for (auto* t : {"b", "Abc", "1_1"}) ASSERT_TRUE(con.execute(std::string("create table ") + t + " (x Long)"));
    }
    std::vector<std::string> names;
    EXPECT_TRUE(list_access_tables(pf.dir + "/结果表.mdb", names));
    EXPECT_EQ(names, (std::vector<std::string>{"b", "Abc", "1_1"}));
    // The second argument is the source file that picks the mode; "abc" differs from "Abc" only in
    // case, so nothing is dropped.
    drop_work_table_if_exists("abc", "/d/a.xls");
    list_access_tables(pf.dir + "/结果表.mdb", names);
    EXPECT_EQ(names.size(), 3u);
    drop_work_table_if_exists("Abc", "");
    list_access_tables(pf.dir + "/结果表.mdb", names);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "1_1"}));
    drop_work_table_if_exists("b", "/d/x.xlsx");  // ACE mode: that database does not exist, nothing happens
    list_access_tables(pf.dir + "/结果表.mdb", names);
    EXPECT_EQ(names.size(), 2u);
    // A missing file gives false and leaves the vector empty, though it held two names before.
    EXPECT_FALSE(list_access_tables(pf.dir + "/none.mdb", names));
    EXPECT_TRUE(names.empty());
}

TEST(WorkingDatabase, CompactionKeepsTheDatabaseInPlace) {
    ProgramFolder pf;
    ASSERT_TRUE(create_work_database_if_missing(false));
    std::string path = pf.dir + "/结果表.mdb";
    {
        ado::Connection con;
        ASSERT_TRUE(con.open(work_connection_string(false)));
        ASSERT_TRUE(con.execute("create table t (s Memo)"));
        // 200 rows of 2000 characters, all deleted again, leave free space in the file, so
        // compaction has something to shrink.
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(con.execute("insert into t values ('" + std::string(2000, 'x') + "')"));
        ASSERT_TRUE(con.execute("delete from t where s like 'x%'"));
        ASSERT_TRUE(con.execute("create table u (n Long, k varchar(10))"));
        ASSERT_TRUE(con.execute("insert into u values (1, 'a')"));
        ASSERT_TRUE(con.execute("create index ik on u (k)"));  // ordered by Jet's text collation
        // While a connection holds the file the engine refuses, and the file stays as it is.
        EXPECT_EQ(compact_database(path), 2);
    }
    auto before = fs::file_size(path);
    EXPECT_EQ(compact_database(path), 0);
    EXPECT_LT(fs::file_size(path), before);
    std::vector<std::string> names;
    EXPECT_TRUE(list_access_tables(path, names));
    EXPECT_EQ(names, (std::vector<std::string>{"t", "u"}));
    {
        ado::Connection con;
        ASSERT_TRUE(con.open(work_connection_string(false)));
        ado::Recordset rs;
        // The row stored with k = 'a' still answers k = 'A ' after compaction, so the comparison
        // ignores letter case and a trailing blank.
        ASSERT_TRUE(rs.open(con, "select n from u where k = 'A '", ado::Source::Text)) << rs.last_error();
        EXPECT_FALSE(rs.eof());
    }
    EXPECT_EQ(compact_database(pf.dir + "/none.mdb"), 2);
    // A folder that takes no new file: the copy cannot be written, the database is still there and whole.
    chmod(pf.dir.c_str(), 0555);
    // The folder is made writable again at once, so the checks below and the fixture's cleanup can
    // work.
    int status = compact_database(path);
    chmod(pf.dir.c_str(), 0755);
    // Root ignores permission bits, so the status is checked only for other users; the database
    // must be whole either way.
    if (geteuid() != 0) { EXPECT_EQ(status, 2); }
    EXPECT_TRUE(list_access_tables(path, names));
    EXPECT_EQ(names.size(), 2u);
}

// The engine makes the empty working database itself: SQLite, marked with its mode, holding only the catalog.
TEST(WorkingDatabase, TheEngineMakesTheEmptyDatabaseOfEachMode) {
    ProgramFolder pf;
    for (bool ace : {false, true}) {
        SCOPED_TRACE(ace ? "ACE" : "Jet");
        const std::string path = work_database_path(ace);
        // A file with other content is already in place; creation replaces it with the engine's
        // own empty database.
        ASSERT_TRUE(fs::write_file(path, "something else"));
        ASSERT_TRUE(ado::create_work_database(path, ace));
        std::string bytes;
        ASSERT_TRUE(fs::read_file(path, bytes));
        // A SQLite header is 100 bytes; its first 16 are the magic text with its terminating zero
        // byte.
        ASSERT_GE(bytes.size(), 100u);
        EXPECT_EQ(bytes.substr(0, 16), std::string("SQLite format 3", 16));
        EXPECT_EQ(bytes.substr(68, 4), ace ? "TACE" : "TJET");  // the header's application id
        ado::Connection con;
        ASSERT_TRUE(con.open(work_connection_string(ace))) << con.last_error();
        EXPECT_TRUE(con.tables_schema().empty());
        // the catalog keeps the order in which tables are made
        for (auto* t : {"z", "a"}) ASSERT_TRUE(con.execute(std::string("create table ") + t + " (x Long)"));
        std::vector<std::string> names;
        for (auto& row : con.tables_schema()) names.push_back(row.table_name);
        EXPECT_EQ(names, (std::vector<std::string>{"z", "a"}));
    }
    // Creation fails when the folder for the file does not exist.
    EXPECT_FALSE(ado::create_work_database(pf.dir + "/no such folder/结果表.mdb", false));
}
