// The jetsql shell, run as a developer runs it.
#include "sql_test_support.h"

#include "engine/isam/jet4/writer.h"

using namespace sqltest;

namespace {

// Runs the built tools/jetsql binary on a scratch folder, with the script as its stdin and its
// stdout captured to a file, and returns that output. Each path is wrapped in single quotes, so
// blanks and semicolons (as in the connection string below) reach the shell as one argument.
std::string run_shell(const std::string& db, const std::string& script) {
    std::string dir = make_temp_dir();
    fs::write_file(dir + "/in.sql", script);
    std::string cmd =
        std::string(TARNELO_BINARY_DIR) + "/tools/jetsql '" + db + "' < '" + dir + "/in.sql' > '" + dir + "/out.txt'";
    // The exit status must be 0 even for scripts whose statements fail, so a failed statement is
    // printed as an "error:" line and does not end the run.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::string out;
    fs::read_file(dir + "/out.txt", out);
    // The scratch folder is removed only after the output has been read, so each call leaves no
    // files behind.
    std::system(("rm -rf '" + dir + "'").c_str());
    return out;
}

}  // namespace

TEST(JetSql, PrintsRowsResultsErrorsAndSchema) {
    WorkDb db;
    // The test's own connection is closed before a separate shell process opens the same file.
    db.con.close();
    std::string out = run_shell(db.path,
                                "create table 1_1 (a Long, b varchar(5), c Double, d DateTime, e Memo);\n"
                                "insert into 1_1 values (1, 'x', 0.1, #6/8/2009#, Null);\n"
                                "insert into 1_1\n  values (2, 'y', 2, #6/8/2009 13:05:09#, 'm');\n"
                                "select * from 1_1\n where a > 0;\n"
                                "delete from 1_1 where a = 2;\n"
                                "select * from nosuch;\n"
                                ".tables\n"
                                ".schema 1_1\n");
    // CREATE prints "ok", each INSERT or DELETE prints "ok" and its row count, and SELECT prints a
    // tab-separated header and then its rows. A date with no time prints as 2009-06-08 only, Null
    // prints as NULL, and the Double 2 prints as "2". Each ".schema" line gives the column, its
    // type name, its type code and its size.
    EXPECT_EQ(
        out,
        "ok\nok 1\nok 1\n"
        "a\tb\tc\td\te\n1\tx\t0.1\t2009-06-08\tNULL\n2\ty\t2\t2009-06-08 13:05:09\tm\n"
        "ok 1\n"
        "error: Microsoft Jet 数据库引擎找不到输入表或查询“nosuch”。确定它是否存在，以及它的名称的拼写是否正确。\n"
        "1_1\n"
        "a\t长整型数字\t3\t4\nb\t文本\t202\t5\nc\t双精度型数字\t5\t8\nd\t日期/时间\t7\t8\ne\t备注\t203\t536870910\n");
    // The shell also takes a full connection string and opens the file named by its Data Source.
    std::string cs = "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + db.path + ";Persist Security Info=False";
    EXPECT_EQ(run_shell(cs, ".tables\n"), "1_1\n");
}

TEST(JetSql, MakeTableReportsItsRowsAndNewMdbWritesAnEmptyJet4File) {
    WorkDb db;
    db.con.close();
    std::string mdb = db.dir + "/新.mdb";
    // SELECT INTO reports "ok 2" for two copied rows, but prints a bare "ok" when no row matches.
    // ".newmdb" into a folder that does not exist prints an error and does not stop the script.
    EXPECT_EQ(run_shell(db.path,
                        "create table t (a Long);\n"
                        "insert into t values (1);\ninsert into t values (2);\n"
                        "select a into r from t;\n"
                        "select a into r0 from t where a > 5;\n"
                        ".newmdb " +
                            mdb +
                            "\n"
                            ".newmdb " +
                            db.dir + "/nosuch/x.mdb\n"),
              "ok\nok 1\nok 1\nok 2\nok\nok\nerror: 无法写入文件“" + db.dir + "/nosuch/x.mdb”。\n");
    std::string bytes;
    ASSERT_TRUE(fs::read_file(mdb, bytes));
    // The file written by ".newmdb" must match the empty Jet 4 image byte for byte.
    const auto& empty = isam::jet4::empty_database();
    EXPECT_EQ(bytes, std::string(empty.begin(), empty.end()));
}
