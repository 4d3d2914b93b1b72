// The statements the workspace, quick, advanced and line operations build, run as they build them.
#include "sql_test_support.h"

using namespace sqltest;

namespace {

// Builds a Column for a fake sheet; size defaults to 255.
Column col(const std::string& n, JetType t, int size = 255) {
    Column c;
    c.name = n;
    c.type = t;
    c.size = size;
    return c;
}

// For 编号 1 to 5, 1_1 holds 名称 Apple, banana, APPLE, Null, cherry. 2_1 holds apple, Cherry, durian,
// priced 10, 20, 30. Case-blind matching pairs Apple and APPLE with apple, and cherry with Cherry,
// as the tests below trace.
void seed_two_tables(WorkDb& db) {
    db.ok("create table 1_1 (编号 Long, 名称 varchar(50), 金额 Currency)");
    db.ok("insert into 1_1 values (1, 'Apple', 1.5)");
    db.ok("insert into 1_1 values (2, 'banana', 2)");
    db.ok("insert into 1_1 values (3, 'APPLE', 3)");
    db.ok("insert into 1_1 values (4, Null, 4)");
    db.ok("insert into 1_1 values (5, 'cherry', 5)");
    db.ok("create table 2_1 (名称 varchar(50), 价格 Double)");
    db.ok("insert into 2_1 values ('apple', 10)");
    db.ok("insert into 2_1 values ('Cherry', 20)");
    db.ok("insert into 2_1 values ('durian', 30)");
}

}  // namespace

TEST(SqlWorkflow, ImportsEverySourceKindThroughTheDriverHook) {
    FakeDriverScope fake;
    WorkDb db;
    FakeTable sheet;
    sheet.columns = {col("F1", JetType::Text), col("F2", JetType::Double, 8), col("日期", JetType::DateTime, 8)};
    sheet.rows = {{std::string("a"), 1.5, 39972.0}, {std::string("b"), Value{}, Value{}}};
    // Keys are the lowercased connect type, DATABASE and object, joined by "|"; an .mdb source has
    // an empty type.
    auto& t = fake.driver->tables;
    t["excel 8.0|/d/a.xls|Sheet1$"] = sheet;
    t["excel 12.0|/d/b.xlsx|表1$"] = sheet;
    t["||mdb表\r\n"] = sheet;  // never used: the object of an .mdb source stops before the line break
    t["|/d/c.mdb|mdb表"] = sheet;
    t["dbase iii|/d|a.dbf"] = sheet;
    t["text|/d/|a.csv"] = sheet;
    // Each source kind is spelled differently: a bracketed sheet, a bare .mdb object followed by
    // CRLF, a dotted .dbf file, a bracketed .csv.
    const char* statements[] = {
        "SELECT * INTO 1_1 FROM [Excel 8.0;HDR=NO;IMEX=1;DATABASE=/d/a.xls].[Sheet1$] ",
        "SELECT * INTO 2_1 FROM [Excel 12.0;DATABASE=/d/b.xlsx].[表1$] ",
        "SELECT * INTO 3_1 FROM [;DATABASE=/d/c.mdb].mdb表\r\n",
        "SELECT * INTO 4_1 FROM [dBASE III;DATABASE=/d].a.dbf",
        "SELECT * INTO 5_1 FROM [Text;FMT=Delimited;DATABASE=/d/].[a.csv]",
    };
    // Every import writes the sheet's two rows.
    for (auto* s : statements) EXPECT_EQ(db.ok(s), 2) << s;
    EXPECT_EQ(db.tables(), (std::vector<std::string>{"1_1", "2_1", "3_1", "4_1", "5_1"}));
    // The fake's column types carry over: Text of size 255 as 202 255, Double as 5 8, DateTime as
    // 7 8.
    EXPECT_EQ(db.schema("3_1"), (std::vector<std::string>{"F1 202 255", "F2 5 8", "日期 7 8"}));
    // The DateTime value 39972.0 prints as 2009-06-08, and the empty Values come back Null.
    EXPECT_EQ(db.rows("select * from 5_1"), (std::vector<std::string>{"a|1.5|2009-06-08", "b|NULL|NULL"}));
    // Options in the connect string, such as HDR and IMEX, reach the driver.
    EXPECT_EQ(fake.driver->opened[0].connect.get("HDR"), "NO");
    EXPECT_EQ(fake.driver->opened[0].connect.get("IMEX"), "1");
    // A missing source fails the statement and leaves no table behind.
    EXPECT_NE(db.fails("SELECT * INTO 6_1 FROM [Excel 8.0;DATABASE=/d/none.xls].[Sheet1$] "), "");
    EXPECT_EQ(db.tables().size(), 5u);
}

TEST(SqlWorkflow, ExportsWriteTheTableThroughTheDriverAndCommitOnlyOnSuccess) {
    FakeDriverScope fake;
    WorkDb db;
    seed_two_tables(db);
    // All five rows of 1_1 go to the sheet. The checks after this show the column name, the
    // varchar(50) size and the Currency type carried over.
    EXPECT_EQ(db.ok("SELECT * INTO [Excel 8.0;DATABASE=/o/r.xls].[1_1] FROM 1_1"), 5);
    auto& r = fake.driver->tables.at("excel 8.0|/o/r.xls|1_1");
    ASSERT_EQ(r.columns.size(), 3u);
    EXPECT_EQ(r.columns[1].name, "名称");
    EXPECT_EQ(r.columns[1].size, 50);
    EXPECT_EQ(r.columns[2].type, JetType::Currency);
    EXPECT_EQ(r.rows.size(), 5u);
    db.ok("SELECT * INTO [Text;DATABASE=/o/].r.csv FROM 1_1");
    EXPECT_TRUE(fake.driver->tables.count("text|/o/|r.csv"));
    // distinct over 2_1's three distinct rows writes three.
    db.ok("SELECT distinct *  INTO   [;DATABASE=/o/r.mdb].去完全重复 FROM 2_1");
    EXPECT_EQ(fake.driver->tables.at("|/o/r.mdb|去完全重复").rows.size(), 3u);
    db.ok("SELECT * INTO [DBASE III;DATABASE=/o].r.dbf FROM 1_1");
    EXPECT_TRUE(fake.driver->tables.count("dbase iii|/o|r.dbf"));
    // A writer that fails is dropped without commit: the target does not appear.
    fake.driver->fail_after_first_row = true;
    EXPECT_NE(db.fails("select distinct * into [Excel 12.0;DATABASE=/o/x.xlsx].[去完全重复] from 1_1"), "");
    EXPECT_FALSE(fake.driver->tables.count("excel 12.0|/o/x.xlsx|去完全重复"));
}

TEST(SqlWorkflow, TwoTableComparisons) {
    WorkDb db;
    seed_two_tables(db);
    db.ok("create index idx1 on 1_1(名称)");
    db.ok("create index idx2 on 2_1(名称)");
    // Case-blind equality pairs 编号 1 and 3 with apple (10), and 5 with Cherry (20).
    db.ok("select [1_1].编号,[2_1].价格 into 表一表二共有数 from 1_1,2_1 where ([1_1].名称=[2_1].名称)");
    EXPECT_EQ(db.rows("select * from 表一表二共有数"), (std::vector<std::string>{"1|10", "3|10", "5|20"}));
    // The correlated subquery returns the matching 2_1 name or nothing. banana and the Null row
    // find nothing, so both are kept.
    db.ok(
        "select [1_1].编号,[1_1].名称 into 表一中不含表二数 from 1_1 where ([1_1].名称 not in ( select [2_1].名称 from 2_1 "
        "where ([1_1].名称=[2_1].名称)))");
    EXPECT_EQ(db.rows("select * from 表一中不含表二数"), (std::vector<std::string>{"2|banana", "4|NULL"}));
    // Only durian has no name in 1_1.
    db.ok(
        "select [2_1].名称 into 表二中不含表一数 from 2_1 where ([2_1].名称 not in ( select [1_1].名称 from 1_1 where "
        "([1_1].名称=[2_1].名称)))");
    EXPECT_EQ(db.rows("select * from 表二中不含表一数"), (std::vector<std::string>{"durian"}));
    // The index names belong to their table: idx1 may stand on both, but not twice on one.
    db.ok("create index idx1 on 2_1(价格)");
    // idx1 already exists on 1_1.
    EXPECT_NE(db.fails("create index idx1 on 1_1(编号)"), "");
    // The first select into already took this name.
    EXPECT_EQ(db.fails("select [1_1].编号 into 表一表二共有数 from 1_1"), "表“表一表二共有数”已存在。");
}

TEST(SqlWorkflow, MinusStatementUsesTheIndex) {
    // Without the hash paths, which take no index.
    setenv("TARNELO_NO_FAST_PATHS", "1", 1);
    // Clears the variable when the test's scope ends, so later tests run with the fast paths.
    struct Restore {
        ~Restore() { unsetenv("TARNELO_NO_FAST_PATHS"); }
    } restore;
    WorkDb db;
    seed_two_tables(db);
    db.ok("create index idx2 on 2_1(名称)");
    // The translated statement searches 2_1 by its index for every row of 1_1.
    std::string plan = db.con.engine()->query_plan(
        "select [1_1].编号,[1_1].名称 into 表一中不含表二数 from 1_1 where ([1_1].名称 not in ( select [2_1].名称 from 2_1 "
        "where ([1_1].名称=[2_1].名称)))");
    // The plan must mention a covering index for the search into 2_1.
    EXPECT_NE(plan.find("USING COVERING INDEX"), std::string::npos) << plan;
}

TEST(SqlWorkflow, DuplicateRemovalByColumn) {
    WorkDb db;
    seed_two_tables(db);
    db.ok("delete from 1_1 where 编号 = 2");  // a gap in the rows: numbering still runs 1, 2, 3 ...
    // The new identity column numbers the remaining rows 1 to 4 in row order.
    db.ok("alter table 1_1 add id int identity(1,1)");
    EXPECT_EQ(db.rows("select 编号, id from 1_1"), (std::vector<std::string>{"1|1", "3|2", "4|3", "5|4"}));
    // Grouping by 名称 is case-blind. Apple and APPLE have ids 1 and 2, so min gives 1. The Null row
    // forms its own group with 3, and cherry gives 4. So 编号 1, 4 and 5 remain.
    db.ok("select min(ID) as ID into 临时1 from 1_1 group by 名称");
    db.ok("select * into 去所选重复结果 from 1_1 where ID in(select ID from 临时1)");
    // The helper column is dropped from both tables, leaving three columns each.
    db.ok("alter table 去所选重复结果 drop column id");
    db.ok("alter table 1_1 drop column id");
    EXPECT_EQ(db.rows("select * from 去所选重复结果", true),
              (std::vector<std::string>{"编号|名称|金额", "1|Apple|1.5", "4|NULL|4", "5|cherry|5"}));
    EXPECT_EQ(db.schema("1_1").size(), 3u);
    // New rows of a table with an autonumber column continue its numbering.
    db.ok("create table c (n counter, t varchar)");
    db.ok("insert into c (t) values ('a')");
    db.ok("insert into c (t) select 名称 from 2_1");
    // The counter continues across single and select inserts: a takes 1, and the three names of
    // 2_1 take 2 to 4.
    EXPECT_EQ(db.rows("select n, t from c"), (std::vector<std::string>{"1|a", "2|apple", "3|Cherry", "4|durian"}));
}

TEST(SqlWorkflow, AdvancedQueryUpdateDeleteAndRebuild) {
    WorkDb db;
    seed_two_tables(db);
    db.ok("create table 3_1 (F1 varchar, F2 Long)");
    db.ok("insert into 3_1 values ('x', 7)");
    // Copies made before the helper columns are added rebuild the three tables at the end.
    for (auto* t : {"1_1", "2_1", "3_1"}) db.ok(std::string("SELECT * INTO 复制") + t + " FROM " + t);
    int i = 1;
    for (auto* t : {"1_1", "2_1", "3_1"}) {
        // Each table gets access_临时id numbered from 1, plus an index on it, so the left joins
        // below pair rows by position.
        db.ok(std::string("alter table ") + t + " add access_临时id int identity(1,1)");
        db.ok("create index idx" + std::to_string(i++) + " on " + t + "(access_临时id)");
    }
    // Row 1 of 1_1 meets apple and 3_1's only row (F2 7). Row 3 meets durian and no 3_1 row. Rows
    // 4 and 5 find no 2_1 row, so Is Null keeps them. Row 3 passes like 'a%' case-blind.
    db.ok(
        "select [1_1].编号,[3_1].f2 into 高级查询 from ((1_1  left join 2_1 on [1_1].access_临时id = [2_1].access_临时id) "
        "left join 3_1 on [2_1].access_临时id = [3_1].access_临时id) where (  [1_1].名称 like 'a%' or [2_1]![名称] Is Null )");
    EXPECT_EQ(db.rows("select * from 高级查询"), (std::vector<std::string>{"1|7", "3|NULL", "4|NULL", "5|NULL"}));
    // The select into copied only the two named columns, so 高级查询 has no access_临时id.
    EXPECT_NE(db.fails("alter table 高级查询 drop column access_临时id"), "");
    // Update over all loaded tables: the last matching row gives the value.
    EXPECT_GT(db.ok("update 1_1,2_1,3_1 set [1_1].金额=[2_1].价格,[3_1].F2=[2_1].价格 where ( [2_1].价格 >= 20 )"), 0);
    EXPECT_EQ(db.rows("select 金额 from 1_1"), (std::vector<std::string>{"30", "30", "30", "30", "30"}));
    EXPECT_EQ(db.rows("select F2 from 3_1"), (std::vector<std::string>{"30"}));
    // apple and Cherry match 1_1 names case-blind and are deleted; durian stays.
    db.ok("delete 2_1.* from 1_1,2_1,3_1 where ( [2_1].名称 = [1_1].名称 )");
    EXPECT_EQ(db.rows("select 名称 from 2_1"), (std::vector<std::string>{"durian"}));
    i = 1;
    for (auto* t : {"1_1", "2_1", "3_1"}) {
        // Dropping the column fails while its index stands, so the index is dropped first.
        EXPECT_NE(db.fails(std::string("alter table ") + t + " drop column access_临时id"), "") << "index first";
        db.ok("DROP INDEX idx" + std::to_string(i++) + " ON " + t);
        db.ok(std::string("alter table ") + t + " drop column access_临时id");
    }
    for (auto* t : {"1_1", "2_1", "3_1"}) {
        db.ok(std::string("drop table ") + t);
        // Each table is dropped and rebuilt from its copy, which undoes the update and the delete.
        db.ok(std::string("SELECT * INTO ") + t + " FROM 复制" + t);
    }
    EXPECT_EQ(db.rows("select 名称 from 2_1"), (std::vector<std::string>{"apple", "Cherry", "durian"}));
    // The listing follows creation: the copies, then 高级查询, then the rebuilt tables.
    EXPECT_EQ(db.tables(),
              (std::vector<std::string>{"复制1_1", "复制2_1", "复制3_1", "高级查询", "1_1", "2_1", "3_1"}));
}

// A table of an update's or delete's list that no column names takes part only through having rows.
TEST(SqlWorkflow, UpdateAndDeleteOverATableNoColumnNames) {
    WorkDb db;
    seed_two_tables(db);
    db.ok("create table 空表 (名称 varchar(50))");
    // The count is per updated row of 1_1, rows 4 and 5, not one per pairing with 2_1's three
    // rows.
    EXPECT_EQ(db.ok("update 1_1,2_1 set [1_1].金额=0 where ( [1_1].编号 > 3 )"), 2);
    EXPECT_EQ(db.rows("select 金额 from 1_1"), (std::vector<std::string>{"1.5", "2", "3", "0", "0"}));
    // An empty table in the list leaves no row to pair with, so nothing is updated.
    EXPECT_EQ(db.ok("update 1_1,空表 set [1_1].金额=9"), 0);
    EXPECT_EQ(db.ok("delete 1_1.* from 1_1,空表 where ( [1_1].编号 = 1 )"), 0);
    // a subquery on 2_1 names its own 2_1; the listed one only has to hold a row
    db.ok("update 1_1,2_1 set [1_1].金额=7 where ( [1_1].名称 in (select 名称 from 2_1) )");
    EXPECT_EQ(db.rows("select 金额 from 1_1"), (std::vector<std::string>{"7", "2", "7", "0", "7"}));
    // a column of 2_1 without its table's name still joins 2_1: the last matching row gives the value
    db.ok("update 1_1,2_1 set [1_1].金额=价格 where ( 价格 >= 20 and [1_1].编号 < 3 )");
    EXPECT_EQ(db.rows("select 金额 from 1_1"), (std::vector<std::string>{"30", "30", "7", "0", "7"}));
    EXPECT_EQ(db.ok("delete 1_1.* from 1_1,2_1 where ( [1_1].编号 = 1 )"), 1);
    EXPECT_EQ(db.ok("delete 1_1.* from 1_1,2_1,空表"), 0);
    // APPLE and cherry match 2_1 names; banana in row 2 and the Null in row 4 do not.
    EXPECT_EQ(db.ok("delete 1_1.* from 1_1,2_1 where ( [1_1].名称 = [2_1]![名称] )"), 2);
    EXPECT_EQ(db.rows("select 编号 from 1_1"), (std::vector<std::string>{"2", "4"}));
    // The deletes touched only 1_1.
    EXPECT_EQ(db.rows("select 名称 from 2_1"), (std::vector<std::string>{"apple", "Cherry", "durian"}));
}

TEST(SqlWorkflow, StructureChangesConvertOrFailAsAWhole) {
    WorkDb db;
    db.ok("create table 1_1 (a varchar, b varchar, c Double)");
    db.ok("insert into 1_1 values ('12', 'x', 1.25)");
    db.ok("insert into 1_1 values (' 7 ', '3', 2.5)");
    db.ok("create index idx1 on 1_1(a)");
    // Each type word and its expected code and size share an index, eleven pairs in all.
    const char* words[] = {"varchar", "text", "Long",     "Short", "Single", "Double",
                           "Byte",    "Time", "Currency", "bit",   "Binary"};
    const char* expect[] = {"202 255", "203 536870910", "3 4", "2 2",  "4 4",    "5 8",
                            "17 1",    "7 8",           "6 8", "11 2", "128 510"};
    // The bound 11 must match the length of both arrays.
    for (int k = 0; k < 11; ++k) {
        db.ok("create table t" + std::to_string(k) + " (x " + words[k] + ")");
        EXPECT_EQ(db.schema("t" + std::to_string(k)), std::vector<std::string>{std::string("x ") + expect[k]})
            << words[k];
    }
    // ' 7 ' in a converts to 7 with its spaces dropped. In c, 1.25 becomes 1 and 2.5 becomes 2.
    db.ok("ALTER TABLE 1_1 ALTER COLUMN a Long");
    db.ok("ALTER TABLE 1_1 ALTER COLUMN c Long");
    EXPECT_EQ(db.rows("select a, c from 1_1"), (std::vector<std::string>{"12|1", "7|2"}));  // half to even
    // the message names the value that does not convert
    EXPECT_EQ(db.fails("ALTER TABLE 1_1 ALTER COLUMN b Long"), "数据类型转换错误：值“x”无法转换为目标字段的类型。");
    // b keeps its text values and its type.
    EXPECT_EQ(db.rows("select b from 1_1"), (std::vector<std::string>{"x", "3"}));
    EXPECT_EQ(db.schema("1_1"), (std::vector<std::string>{"a 3 4", "b 202 255", "c 3 4"}));
    // idx1 on a blocks the drop, which shows the index was carried through the type change.
    EXPECT_NE(db.fails("alter table 1_1 drop column a"), "") << "the index survives the rebuild";
    db.ok("ALTER TABLE 1_1 ALTER COLUMN c varchar");
    EXPECT_EQ(db.schema("1_1")[2], "c 202 255");
    EXPECT_EQ(db.tables()[0], "1_1") << "a rebuilt table keeps its place";
}

// A text column of dates changed to 日期/时间 in the structure grid: month first while the first number can be a
// month, day first when it cannot and the second can.
TEST(SqlWorkflow, TextDatesTakeTheMonthFirstWhileTheyCan) {
    WorkDb db;
    db.ok("create table 1_1 (d varchar)");
    // 12/6 reads as month 12, day 6. 13/6 cannot be month 13, so it is day 13, month 6. 6/12 is
    // month 6, day 12. 13/12 is day 13, month 12. 1/12 is month 1, day 12.
    for (const char* t : {"12/6/2009", "13/6/2009", "6/12/2009", "13/12/2009", "1/12/2009"})
        db.ok(std::string("insert into 1_1 values ('") + t + "')");
    db.ok("ALTER TABLE 1_1 ALTER COLUMN d DateTime");
    EXPECT_EQ(db.rows("select d from 1_1"),
              (std::vector<std::string>{"2009-12-06", "2009-06-13", "2009-06-12", "2009-12-13", "2009-01-12"}));
}
