// The statements the program builds for text and dBASE files, run by the SQL engine over these drivers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <sqlite3.h>

#include "engine/isam/dbase/dbase_driver.h"
#include "engine/isam/text/text_driver.h"
#include "engine/sql/engine.h"
#include "platform/fs/fs.h"
#include "tests/support/temp_dir.h"

using namespace tarnelo;

namespace {

// Each test registers the text and dBASE drivers, and creates a SQLite file work.db in the temp
// folder that the tests later open with Engine::open_file.
class isam_text_Statements : public ::testing::Test {
protected:
    void SetUp() override {
        isam::register_driver(isam::text::make_text_driver());
        isam::register_driver(isam::dbase::make_dbase_driver());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir_ + "/work.db").c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "vacuum", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        src_ = dir_ + "/src";
        // Sources and targets live in their own src folder, so entries() sees only them and never
        // work.db.
        ASSERT_EQ(std::system(("mkdir '" + src_ + "'").c_str()), 0);
    }

    std::string file(const std::string& name) const { return src_ + "/" + name; }
    std::string get(const std::string& name) const {
        std::string s;
        fs::read_file(file(name), s);
        return s;
    }
    // Names starting with '.' are skipped, and the list is sorted so results do not depend on
    // readdir order. Byte order puts UTF-8 names after ASCII ones, which is why schema.ini comes
    // before 名单.csv in the expectations.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        if (DIR* d = ::opendir(src_.c_str())) {
            while (dirent* e = ::readdir(d))
                if (e->d_name[0] != '.') out.push_back(e->d_name);
            ::closedir(d);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Each result row becomes one line with fields joined by '|': null as ∅, integers in decimal,
    // doubles through format_number. Any other kind of value adds nothing to the line.
    std::vector<std::string> rows(engine::sql::Engine& e, const std::string& select) {
        auto c = e.query(select);
        std::vector<std::string> out;
        std::vector<engine::Value> row;
        while (c->next(row)) {
            std::string line;
            for (size_t i = 0; i < row.size(); ++i) {
                if (i) line += "|";
                const auto& v = row[i];
                if (engine::is_null(v))
                    line += "∅";
                else if (auto s = std::get_if<std::string>(&v))
                    line += *s;
                else if (auto n = std::get_if<std::int64_t>(&v))
                    line += std::to_string(*n);
                else if (auto d = std::get_if<double>(&v))
                    line += isam::text::format_number(*d);
            }
            out.push_back(line);
        }
        return out;
    }

    // The source folder as the line operations connect to it.
    std::unique_ptr<engine::sql::Engine> open_text_folder() const {
        // The folder connection reads without a header row. DATABASE is set apart from the parsed
        // string and ends in '/', and tables are named with '#' in place of the extension's dot,
        // as in [t#csv].
        auto folder = isam::parse_connect("text;HDR=NO;FMT=Delimited");
        folder.props["DATABASE"] = src_ + "/";
        return engine::sql::Engine::open_folder(folder);
    }

    // tmp_ is declared before dir_, and members are initialized in declaration order, so dir_ can
    // take tmp_.path().
    tarnelo::test::TempDir tmp_{"tarnelo-text-stmt"};
    std::string dir_ = tmp_.path(), src_;
};

TEST_F(isam_text_Statements, ImportOfCsvWithTheTextImportSchemaAndExportsBack) {
    fs::write_file(file("名单.csv"), "\xD6\xD0,1,extra\r\n\"a,\"\"b\"\"\",2\r\nshort\r\n");  // GBK 中
    const std::string schema =
        "[名单.csv]\r\nColNameHeader=False\r\nCharacterSet=ANSI\r\nFormat=CSVDelimited\r\nCol1=F1 text\r\nCol2=F2 text\r\n";
    fs::write_file(file("schema.ini"), schema);
    auto e = engine::sql::Engine::open_file(dir_ + "/work.db");
    // The schema declares two text columns with no header, so the third field "extra" is dropped,
    // the "short" row gets null as its second column, and the doubled quotes inside the quoted
    // field collapse to one.
    e->execute("SELECT * INTO 1_1 FROM [Text;FMT=Delimited;DATABASE=" + src_ + "/].[名单.csv]");
    EXPECT_EQ(rows(*e, "select * from 1_1"), (std::vector<std::string>{"中|1", "a,\"b\"|2", "short|∅"}));
    EXPECT_EQ(get("schema.ini"), schema) << "reading writes nothing beside the source";

    e->execute("SELECT * INTO [Text;DATABASE=" + src_ + "/].结果.txt FROM 1_1");
    // The export writes a header of quoted names and quotes every text value with inner quotes
    // doubled; the null becomes an empty unquoted field. The GBK source comes out as the UTF-8 of
    // the literal.
    EXPECT_EQ(get("结果.txt"), "\"F1\",\"F2\"\r\n\"中\",\"1\"\r\n\"a,\"\"b\"\"\",\"2\"\r\n\"short\",\r\n");
    // Exporting to a file that already exists throws, and the folder keeps the same three files.
    EXPECT_THROW(e->execute("SELECT * INTO [Text;DATABASE=" + src_ + "/].结果.txt FROM 1_1"), engine::Error);
    EXPECT_EQ(entries(), (std::vector<std::string>{"schema.ini", "名单.csv", "结果.txt"}));

    // A dBASE export and re-import of the same table gives back the same three rows, null
    // included.
    e->execute("SELECT * INTO [DBASE III;DATABASE=" + src_ + "].结果.dbf FROM 1_1");
    e->execute("SELECT * INTO 2_1 FROM [dBASE III;DATABASE=" + src_ + "].结果.dbf");
    EXPECT_EQ(rows(*e, "select * from 2_1"), (std::vector<std::string>{"中|1", "a,\"b\"|2", "short|∅"}));
}

TEST_F(isam_text_Statements, AValueFarIntoTheFileThatDoesNotFitFailsTheWholeImport) {
    std::string text;
    for (int i = 1; i <= 5000; ++i) text += (i == 4321 ? std::string("x") : std::to_string(i)) + ",v\r\n";
    fs::write_file(file("n.csv"), text);
    fs::write_file(file("schema.ini"),
                   "[n.csv]\r\nColNameHeader=False\r\nFormat=CSVDelimited\r\nCol1=F1 Long\r\nCol2=F2 text\r\n");
    auto e = engine::sql::Engine::open_file(dir_ + "/work.db");
    const std::string import = "SELECT * INTO 1_1 FROM [Text;FMT=Delimited;DATABASE=" + src_ + "/].[n.csv]";
    try {
        e->execute(import);
        ADD_FAILURE() << "the import went through";
    } catch (const engine::Error& err) {
        // The error names the failing row, 4321, even though it lies far into the file.
        EXPECT_NE(std::string(err.what()).find("4321"), std::string::npos) << err.what();
    }
    // A failed import leaves no partial table behind.
    EXPECT_FALSE(e->has_table("1_1"));
    // Only the one character 'x' is replaced, restoring 4321 so the file counts 1..5000 again.
    text.replace(text.find("x,v"), 1, "4321");
    fs::write_file(file("n.csv"), text);
    EXPECT_EQ(e->execute(import), 5000);
    // The sum of 1..5000 is 5000 × 5001 / 2 = 12502500, which checks that every row arrived once.
    EXPECT_EQ(rows(*e, "select count(*), sum(F1), min(F2) from 1_1"), (std::vector<std::string>{"5000|12502500|v"}));
}

TEST_F(isam_text_Statements, LineSetStatementsOnATextConnection) {
    fs::write_file(file("名单.2023.txt"), "a,b\r\n\"q\"\r\n\r\nO'Brien\r\na,b\r\nx");
    // One Text column and no header make a line schema: each line is read whole as a single text,
    // commas and quotes included.
    fs::write_file(file("schema.ini"),
                   "[名单.2023.txt]\r\nColNameHeader=false\r\nCol1=\"text1\" Text\r\nDestTableName=名单.\r\n");
    auto e = open_text_folder();
    e->execute("Select text1 into [名单.2023去重复#txt] FROM [名单.2023#txt] group by text1");
    std::string distinct = get("名单.2023去重复.txt");
    // The distinct lines are "a,b", "q" with its quotes, the empty line, O'Brien and x. Each is
    // written quoted with inner quotes doubled, and no header is written since the connection has
    // HDR=NO.
    for (const char* line : {"\"a,b\"\r\n", "\"\"\"q\"\"\"\r\n", "\"\"\r\n", "\"O'Brien\"\r\n", "\"x\"\r\n"})
        EXPECT_NE(distinct.find(line), std::string::npos) << line;
    // Five line breaks mean five groups, so the repeated "a,b" was merged.
    EXPECT_EQ(std::count(distinct.begin(), distinct.end(), '\n'), 5);
    // The In list spans a line break and doubles the quote in O'Brien. The rows left keep file
    // order, including the repeated "a,b" and the empty line.
    e->execute("Select text1 into [名单.2023结果#txt] FROM [名单.2023#txt] where text1 not in ('x',\r\n'O''Brien')");
    EXPECT_EQ(get("名单.2023结果.txt"), "\"a,b\"\r\n\"\"\"q\"\"\"\r\n\"\"\r\n\"a,b\"\r\n");
}

// The only table of a statement is read straight from the file: grouped by a text column, each group holds
// every row of it (texts equal but for case and trailing blanks), for aggregates as for the rows themselves,
// through a statement as through a cursor; a long In list matches the same way.
TEST_F(isam_text_Statements, GroupsOfATextFileReadStraight) {
    // F1 holds a, B, "A " with a trailing blank, an empty field, b, a, Ä and ä.
    fs::write_file(file("t.csv"), "a,1\r\nB,2\r\nA ,3\r\n,4\r\nb,5\r\na,6\r\nÄ,7\r\nä,8\r\n");
    fs::write_file(file("schema.ini"),
                   "[t.csv]\r\nColNameHeader=False\r\nFormat=CSVDelimited\r\nCol1=F1 Text\r\nCol2=F2 Text\r\n");
    auto e = open_text_folder();
    // (the text shown is that of the row Max picks)
    const std::vector<std::string> groups{"∅|1|4|4", "a|3|1|6", "b|2|2|5", "ä|2|7|8"};
    EXPECT_EQ(rows(*e, "select F1, count(*), min(F2), max(F2) from [t#csv] group by F1"), groups);
    e->execute("select F1, count(*) as n into [g#txt] from [t#csv] group by F1");
    // The null group is written as an empty unquoted field, and no header line appears because of
    // HDR=NO.
    EXPECT_EQ(get("g.txt"), ",1\r\n\"a\",3\r\n\"B\",2\r\n\"Ä\",2\r\n");
    std::string list;
    // 1200 filler entries make a long In list, which still matches ignoring case and trailing
    // blanks: 'a  ' takes rows 1, 3 and 6, and 'ä' takes 7 and 8.
    for (int i = 0; i < 1200; ++i) list += "'filler" + std::to_string(i) + "', ";
    EXPECT_EQ(rows(*e, "select F2 from [t#csv] where F1 in (" + list + "'a  ', 'ä')"),
              (std::vector<std::string>{"1", "3", "6", "7", "8"}));
    // Not In drops the a and b groups. The null row ",4" is also dropped, because comparing null
    // gives no true result, leaving 7 and 8.
    EXPECT_EQ(rows(*e, "select F2 from [t#csv] where F1 not in (" + list + "'A', 'b')"),
              (std::vector<std::string>{"7", "8"}));
    // The grouped export adds only g.txt to the folder.
    EXPECT_EQ(entries(), (std::vector<std::string>{"g.txt", "schema.ini", "t.csv"}));
}

}  // namespace

namespace {

// Numbers that text and dBASE targets receive, and texts made from numbers, carry at most 15 significant
// digits, as Jet's drivers write them: a sum never shows its binary artefacts.
TEST_F(isam_text_Statements, NumbersBecomeTextWithFifteenDigits) {
    auto e = engine::sql::Engine::open_file(dir_ + "/work.db");
    e->execute("create table t (n double, s varchar(50))");
    e->execute("insert into t (n) values (0.1+0.2)");
    e->execute("insert into t (n) values (1/3)");
    e->execute("insert into t (n) values (-2.5)");
    e->execute("insert into t (n) values (1e20)");
    // Concatenating with an empty text turns each number into text, which must follow the same
    // 15-digit rule as UCase and CStr.
    e->execute("update t set s = n & ''");
    EXPECT_EQ(rows(*e, "select s, ucase(n), cstr(n) from t"),
              (std::vector<std::string>{"0.3|0.3|0.3", "0.333333333333333|0.333333333333333|0.333333333333333",
                                        "-2.5|-2.5|-2.5", "1E+20|1E+20|1E+20"}));
    // In the CSV, doubles are written unquoted and texts quoted, each with at most 15 significant
    // digits.
    e->execute("SELECT * INTO [Text;DATABASE=" + src_ + "/].sums.csv FROM t");
    EXPECT_EQ(get("sums.csv"),
              "\"n\",\"s\"\r\n0.3,\"0.3\"\r\n0.333333333333333,\"0.333333333333333\"\r\n"
              "-2.5,\"-2.5\"\r\n1E+20,\"1E+20\"\r\n");
    // n < 1 keeps 0.3 and 1/3. The dBASE file must hold "0.3" and neither the 17-digit form of 0.1
    // + 0.2 nor 16 threes.
    e->execute("SELECT n INTO [DBASE III;DATABASE=" + src_ + "].sums.dbf FROM t where n < 1");
    const std::string dbf = get("sums.dbf");
    EXPECT_NE(dbf.find("0.3"), std::string::npos);
    EXPECT_EQ(dbf.find("0.30000000000000004"), std::string::npos);
    EXPECT_EQ(dbf.find("3333333333333333"), std::string::npos);
}

}  // namespace
