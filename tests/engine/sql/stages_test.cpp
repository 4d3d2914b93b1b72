// The boundaries between the engine's stages: binding touches no external file, the read stage opens each one
// once, and every value a statement stores as text takes the one text Jet gives it.
#include "sql_test_support.h"

using namespace sqltest;

namespace {

// A sheet with one column F1 and the rows a and b, seeded under each test's keys.
FakeTable one_column_sheet() {
    FakeTable t;
    Column c;
    c.name = "F1";
    t.columns = {c};
    t.rows = {{std::string("a")}, {std::string("b")}};
    return t;
}

// The connect string in brackets, then the sheet. The driver keys lowercase the type, as in "excel
// 8.0|/d/a.xls|Sheet1$".
const char* const kSheet = "[Excel 8.0;DATABASE=/d/a.xls].[Sheet1$]";

}  // namespace

TEST(SqlStages, ANameThatDoesNotBindFailsBeforeAnyFileIsOpened) {
    FakeDriverScope fake;
    fake.driver->tables["excel 8.0|/d/a.xls|Sheet1$"] = one_column_sheet();
    WorkDb db;
    db.ok("create table t (a text(10))");
    const std::string sheet = kSheet;
    struct Case {
        std::string sql, message_part;
    };
    // All but the last statement name one table that does not exist, in the from list or in a
    // subquery, across select, select into, insert, update and delete. The last gives two sources
    // the same alias x.
    const Case cases[] = {
        {"select * from " + sheet + ", 无此表", "无此表"},
        {"select * from " + sheet + " where F1 in (select a from 无此表)", "无此表"},
        {"select * into r from " + sheet + ", 无此表", "无此表"},
        {"insert into t select F1 from " + sheet + " where exists (select * from 无此表)", "无此表"},
        {"update t, " + sheet + " set a = F1 where a in (select a from 无此表)", "无此表"},
        {"delete t.* from t, " + sheet + " where a in (select a from 无此表)", "无此表"},
        {"select * from " + sheet + " as x, t as x", "出现了两次"},
    };
    for (const auto& c : cases) {
        // Cleared before each case, so each case is judged only by its own opens.
        fake.driver->opened.clear();
        EXPECT_NE(db.fails(c.sql).find(c.message_part), std::string::npos) << c.sql;
        // The failure must come from binding, before the driver opens the sheet.
        EXPECT_TRUE(fake.driver->opened.empty()) << c.sql;
    }
    // The select into case left no r behind.
    EXPECT_EQ(db.tables(), std::vector<std::string>{"t"});
}

TEST(SqlStages, AMissingFileFailsAtTheReadStageAndEachFileIsOpenedOnce) {
    FakeDriverScope fake;
    fake.driver->tables["excel 8.0|/d/a.xls|Sheet1$"] = one_column_sheet();
    WorkDb db;
    db.ok("create table t (a text(10))");
    const std::string missing = "[Excel 8.0;DATABASE=/d/a.xls].[无此页$]";
    // Every name binds, so the driver is asked for the missing sheet once, and the failure names
    // it.
    EXPECT_NE(db.fails("select * from t, " + missing).find("无此页$"), std::string::npos);
    ASSERT_EQ(fake.driver->opened.size(), 1u);
    EXPECT_EQ(fake.driver->opened[0].object, "无此页$");

    // Two sources, one in a subquery: each opened once, in the order the statement names them.
    fake.driver->opened.clear();
    fake.driver->tables["excel 8.0|/d/b.xls|Sheet1$"] = one_column_sheet();
    EXPECT_EQ(db.rows(std::string("select F1 from ") + kSheet +
                      " where F1 in (select F1 from [Excel 8.0;DATABASE=/d/b.xls].[Sheet1$]) order by F1"),
              (std::vector<std::string>{"a", "b"}));
    // The order a then b follows the statement: the outer from comes before its subquery.
    ASSERT_EQ(fake.driver->opened.size(), 2u);
    EXPECT_EQ(fake.driver->opened[0].connect.database(), "/d/a.xls");
    EXPECT_EQ(fake.driver->opened[1].connect.database(), "/d/b.xls");
}

TEST(SqlStages, ValuesStoredAsTextTakeTheTextCStrGives) {
    WorkDb db;
    db.ok("create table t (n double, d datetime, s text(40))");
    db.ok("insert into t values (1E+20, #1899/12/30#, null)");
    db.ok("insert into t values (0.1 + 0.2, #2009/6/8 12:30:00#, null)");
    db.ok("insert into t values (-2.5, #0:00:01#, null)");
    // & turns each number and date into text, and the stored text must equal what CStr gives. 0.1
    // + 0.2 shows as 0.3, and the date of day zero shows only its time, 0:00:00.
    db.ok("update t set s = n & ' ' & d");
    EXPECT_EQ(db.rows("select s, CStr(n) & ' ' & CStr(d) from t"),
              (std::vector<std::string>{"1E+20 0:00:00|1E+20 0:00:00", "0.3 2009/6/8 12:30:00|0.3 2009/6/8 12:30:00",
                                        "-2.5 0:00:01|-2.5 0:00:01"}));
    // A number or a date stored into a text column by conversion.
    db.ok("create table u (a text(40), b text(40))");
    // Insert into text columns converts the same way.
    db.ok("insert into u select n, d from t");
    EXPECT_EQ(db.rows("select a, b from u"),
              (std::vector<std::string>{"1E+20|0:00:00", "0.3|2009/6/8 12:30:00", "-2.5|0:00:01"}));
    // Changing the column type converts each stored date to the same text.
    db.ok("alter table t alter column d text(40)");
    EXPECT_EQ(db.rows("select d from t"), (std::vector<std::string>{"0:00:00", "2009/6/8 12:30:00", "0:00:01"}));
}
