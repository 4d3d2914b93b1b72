// Jet's semantics as the engine keeps them.
#include "sql_test_support.h"

#include "engine/sql/parser.h"

using namespace sqltest;

namespace {

// One query and its expected rows as WorkDb::rows renders them. The cases of a test share one
// database, and none of them changes it.
struct Case {
    const char* sql;
    std::vector<std::string> rows;
};

}  // namespace

TEST(SqlSemantics, ExpressionsAndNames) {
    WorkDb db;
    // The table name starts with a digit and is used below both bare and in brackets. F2 numbers
    // the rows 1 to 5, and every case returns it.
    db.ok("create table 1_1 (F1 varchar(20), F2 Long, F3 DateTime, F4 Double, F5 bit)");
    db.ok("insert into 1_1 values ('Ball', 1, #6/8/2009#, 1.5, True)");
    db.ok("insert into 1_1 values ('bell', 2, #2009-06-09 12:30:00#, -2.5, False)");
    db.ok("insert into 1_1 values ('bill', 3, Null, Null, Null)");
    db.ok("insert into 1_1 values ('b1d', 4, #1/2/2010#, 0, 0)");
    db.ok("insert into 1_1 values (Null, 5, #10:30#, 0, 0)");
    // Traced on F1 Ball, bell, bill, b1d, Null: like is case-blind and [!ae] excludes. # matches
    // one digit, so only b1d. % matches any run and _ one character, so '%L_' keeps the three ll
    // names. The Null row drops out of like, not like and not in alike. xor keeps F2 2 and 3,
    // where only F2 > 1 holds. Precedence makes -2 ^ 2 give -4 and 5 - 3 - 1 give 1. & treats Null
    // as empty, giving "-5", while + gives Null. count(F4) skips row 3's Null.
    const Case cases[] = {
        {"select F2 from 1_1 where F1 = 'BALL'", {"1"}},
        {"select F2 from 1_1 where [1_1].F1 like 'B[ae]ll'", {"1", "2"}},
        {"select F2 from 1_1 where [1_1]!F1 like 'b[!ae]ll'", {"3"}},
        {"select F2 from 1_1 where [1_1]![F1] like 'b[a-c]d' or F1 like 'b#d'", {"4"}},
        {"select F2 from 1_1 where F1 like '%L_'", {"1", "2", "3"}},
        {"select F2 from 1_1 where F1 not like 'b%'", {}},
        {"select F2 from 1_1 where F2 Between 2 And 3", {"2", "3"}},
        {"select F2 from 1_1 where F2 not between 2 and 4", {"1", "5"}},
        {"select F2 from 1_1 where F1 In ('BILL', 'x')", {"3"}},
        {"select F2 from 1_1 where F1 not in ('ball', 'bell', 'bill')", {"4"}},
        {"select F2 from 1_1 where F1 Is Null", {"5"}},
        {"select F2 from 1_1 where F4 Is Not Null and not F5", {"2", "4", "5"}},
        {"select F2 from 1_1 where F3 > #6/8/2009#", {"2", "4"}},
        {"select F2 from 1_1 where F3 = '2009-06-08'", {"1"}},
        {"select F2 from 1_1 where F3 In (#6/8/2009#, #1/2/2010#)", {"1", "4"}},
        {"select F2 from 1_1 where F5 = True", {"1"}},
        {"select F2 from 1_1 where exists (select * from 1_1 as b where b.F2 = [1_1].F2 + 3)", {"1", "2"}},
        {"select F2 from 1_1 where not exists (select * from 1_1 as b where b.F2 = [1_1].F2 + 3)", {"3", "4", "5"}},
        {"select F2 from 1_1 where F2 = (select max(F2) from 1_1)", {"5"}},
        {"select F2 from 1_1 where F2 > 1 xor F2 > 3", {"2", "3"}},
        {"select 7 \\ 2, 7 mod 3, 2 ^ 10, 1 / 4, -2 ^ 2, 5 - 3 - 1", {"3|1|1024|0.25|-4|1"}},
        {"select F1 & '-' & F2, F1 + 'x', Null & Null from 1_1 where F2 in (1, 5)",
         {"Ball-1|Ballx|NULL", "-5|NULL|NULL"}},
        {"select True, False, F2 > 1 from 1_1 where F2 = 2", {"-1|0|-1"}},
        {"select iif(F2 > 2, 'big', 'small'), isnull(F4) from 1_1 where F2 < 4", {"small|0", "small|0", "big|-1"}},
        {"select F3 + 1 from 1_1 where F2 = 1", {"2009-06-09"}},
        {"select count(*), count(F4), sum(F2), avg(F2), min(F1), max(F1), first(F1), last(F2) from 1_1",
         {"5|4|15|3|b1d|bill|Ball|5"}},
        {"select distinct left(F1, 1) from 1_1 where F1 is not null", {"B"}},
        {"select ucase(F1), len(F1), mid(F1, 2, 2) from 1_1 where F2 = 1", {"BALL|4|al"}},
        {"select top 2 F2 from 1_1 order by F2 desc", {"5", "4"}},
        {"select F2 as [x y] from 1_1 where F2 = 1 order by [x y]", {"1"}},
        {"select q.n from (select F2 as n from 1_1) as q where q.n > 4", {"5"}},
    };
    // Each case reports its own SQL on failure, and a failing case does not stop the rest.
    for (auto& c : cases) EXPECT_EQ(db.rows(c.sql), c.rows) << c.sql;
}

TEST(SqlSemantics, TextIgnoresCaseEverywhere) {
    WorkDb db;
    // varchar without a size and text(10) are both text, so the joins below compare across the two
    // declarations.
    db.ok("create table a (k varchar, n Long)");
    db.ok("create table b (k text(10))");
    for (auto* v : {"('x', 1)", "('X', 2)", "('y', 3)", "('Ä', 4)", "('ä', 5)"})
        db.ok(std::string("insert into a values ") + v);
    db.ok("insert into b values ('X')");
    // x and X, then Ä and ä, each fold to one value, leaving three distinct k.
    EXPECT_EQ(db.rows("select count(*) from (select distinct k from a)"), std::vector<std::string>{"3"});
    // The groups shown are x and Ä, the spellings inserted first of each pair.
    EXPECT_EQ(db.rows("select k, count(*) from a group by k having count(*) > 1 order by k"),
              (std::vector<std::string>{"x|2", "Ä|2"}));
    // b's single X matches both x and X.
    EXPECT_EQ(db.rows("select a.n from a, b where a.k = b.k"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(db.rows("select a.n from a inner join b on a.k = b.k where a.k in (select k from b)"),
              (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(db.rows("select n from a where k like 'X'"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(db.rows("select n from a where k = 'ä'"), (std::vector<std::string>{"4", "5"})) << "every letter folds";
}

TEST(SqlSemantics, TypeMismatchAndUnknownNames) {
    WorkDb db;
    db.ok("create table 1_1 (F1 varchar, F2 Long)");
    db.ok("insert into 1_1 values ('5', 5)");
    // Each of these fails with the same message instead of converting: a text column against a
    // number, a Long against a text list, and a Long between texts.
    EXPECT_EQ(db.fails("select * from 1_1 where F1 = 5"), "标准表达式中数据类型不匹配。");
    EXPECT_EQ(db.fails("select * from 1_1 where F2 in ('5')"), "标准表达式中数据类型不匹配。");
    EXPECT_EQ(db.fails("select * from 1_1 where F2 between 'a' and 'b'"), "标准表达式中数据类型不匹配。");
    EXPECT_NE(db.fails("select F9 from 1_1"), "");
    EXPECT_NE(db.fails("select * from 9_9"), "");
    EXPECT_NE(db.fails("select nosuch(F1) from 1_1"), "");
    // The two unaliased 1_1 make [1_1].F1 ambiguous.
    EXPECT_NE(db.fails("select [1_1].F1 from 1_1, 1_1"), "");
}

TEST(SqlSemantics, SelectIntoNamesRepeatedColumns) {
    WorkDb db;
    db.ok("create table 1_1 (a Long, b varchar(9))");
    db.ok("create table 2_1 (a Double, b Memo)");
    db.ok("insert into 1_1 values (1, 'x')");
    db.ok("insert into 2_1 values (2.5, 'long text')");
    // The first a keeps its name. The second clashes and takes its table's prefix as 2_1_a. The
    // alias a clashes too and becomes 1_1_a. The two unnamed expressions become Expr1000 and
    // Expr1001.
    db.ok("select [1_1].a, [2_1].a, [1_1].a as a, 1 + 1, 'lit' into r from 1_1, 2_1");
    // Each entry is name, type code and size as the structure grid reads them: 3 4 for Long, 5 8
    // for Double, 202 255 for the text literal.
    EXPECT_EQ(db.schema("r"),
              (std::vector<std::string>{"a 3 4", "2_1_a 5 8", "1_1_a 3 4", "Expr1000 3 4", "Expr1001 202 255"}));
    db.ok("select * into s from 1_1, 2_1");
    // With *, the repeated a and b of 2_1 take the prefix; Memo shows as 203 with size 536870910.
    EXPECT_EQ(db.schema("s"), (std::vector<std::string>{"a 3 4", "b 202 9", "2_1_a 5 8", "2_1_b 203 536870910"}));
}

TEST(SqlSemantics, StatementsAreAtomic) {
    WorkDb db;
    db.ok("create table t (n Long, s varchar(3))");
    db.ok("insert into t values (1, 'a')");
    db.ok("create unique index u on t(n)");
    // The second row breaks the unique index: no row of the statement stays.
    EXPECT_NE(db.fails("insert into t select n, s from t"), "");
    db.ok("insert into t values (2, 'b')");
    // Setting n = 5 on both rows breaks the unique index at the second row, so neither row
    // changes.
    EXPECT_NE(db.fails("update t set n = 5"), "");
    EXPECT_EQ(db.rows("select n from t"), (std::vector<std::string>{"1", "2"}));
    // 'toolong' overflows varchar(3), and 3000000000 lies above the Long maximum 2147483647. Both
    // statements fail with no row written.
    EXPECT_NE(db.fails("insert into t values (3, 'toolong')"), "");
    EXPECT_NE(db.fails("insert into t values (3000000000, 'c')"), "");
    EXPECT_EQ(db.rows("select count(*) from t"), std::vector<std::string>{"2"});
    // Currency keeps four decimals.
    db.ok("create table m (c Currency)");
    // 1.23456 rounds at the fourth decimal to 1.2346.
    db.ok("insert into m values (1.23456)");
    EXPECT_EQ(db.rows("select c from m"), std::vector<std::string>{"1.2346"});
}

TEST(SqlSemantics, BareNamesAndHostileText) {
    WorkDb db;
    // These column names start with a digit, hold a quote, or read like a number (1e5); each must
    // still work as a name.
    db.ok("create table 1_1 (2abc Long, [a\"b] varchar, [1e5] Long)");
    // The doubled quote stores one quote, and the rest of the text, semicolons included, stays
    // plain data.
    db.ok("insert into 1_1 values (1, 'x''; drop table 1_1; --', 2)");
    EXPECT_EQ(db.rows("select 2abc + [1e5] from 1_1"), std::vector<std::string>{"3"});
    EXPECT_EQ(db.rows("select [1_1].[a\"b] from 1_1"), std::vector<std::string>{"x'; drop table 1_1; --"});
    // The table survives the stored text.
    EXPECT_EQ(db.tables(), std::vector<std::string>{"1_1"});
    // Statement text that is not one statement never reaches SQLite.
    EXPECT_NE(db.fails("select * from 1_1; drop table 1_1"), "");
    EXPECT_NE(db.fails("pragma writable_schema = 1"), "");
    EXPECT_EQ(db.tables(), std::vector<std::string>{"1_1"});
}

TEST(SqlSemantics, LongInListsRun) {
    WorkDb db;
    db.ok("create table t (s varchar)");
    db.ok("insert into t values ('k5')");
    db.ok("insert into t values ('zz')");
    std::string list;
    // 200000 items joined by a comma and CRLF: 'k0', then 'k1', up to 'k199999'. 'k5' is in the
    // list; 'zz' is not.
    for (int i = 0; i < 200000; ++i) list += (i ? ",\r\n'k" : "'k") + std::to_string(i) + "'";
    EXPECT_EQ(db.rows("select s from t where s not in (" + list + ")"), std::vector<std::string>{"zz"});
    EXPECT_EQ(db.rows("select s from t where s in (" + list + ")"), std::vector<std::string>{"k5"});
}

// A list long enough to be held apart from the statement's text compares as a short one: case-blind, quotes
// inside items, a Null value neither in nor not in it, a number against its texts a type mismatch.
TEST(SqlSemantics, LongInListsCompareAsShortOnes) {
    WorkDb db;
    db.ok("create table t (s varchar, n Long)");
    // Rows n 1 to 6 hold k5, K6, O'B, zz, Null and the empty text.
    for (const char* v : {"'k5', 1", "'K6', 2", "'O''B', 3", "'zz', 4", "Null, 5", "'', 6"})
        db.ok(std::string("insert into t values (") + v + ")");
    // With 0 filler the list has four items; 3000 fillers make it long. Both lengths must give the
    // same answers.
    for (int filler : {0, 3000}) {
        std::string list = "'K5', 'k6', 'O''B', ''";
        for (int i = 0; i < filler; ++i) list += ", 'f" + std::to_string(i) + "'";
        SCOPED_TRACE(filler);
        // K5 and k6 match case-blind, O''B matches the stored O'B, and '' matches row 6's empty
        // text.
        EXPECT_EQ(db.rows("select n from t where s in (" + list + ")"), (std::vector<std::string>{"1", "2", "3", "6"}));
        // Only zz comes back: the Null row 5 is left out here as it was by in.
        EXPECT_EQ(db.rows("select n from t where s not in (" + list + ")"), std::vector<std::string>{"4"});
        EXPECT_EQ(db.fails("select n from t where n in (" + list + ")"), "标准表达式中数据类型不匹配。");
    }
}

TEST(SqlSemantics, FolderConnectionReadsAndWritesFilesOfTheFolder) {
    // The fake driver registered here serves the external sources the connection asks for, keyed
    // by connect type, folder and file name.
    FakeDriverScope fake;
    FakeTable lines;
    Column c;
    c.name = "text1";
    lines.columns = {c};
    for (auto* s : {"a", "B", "b", "c"}) lines.rows.push_back({std::string(s)});
    std::string dir = make_temp_dir();
    // The statement below names the file with # in brackets; the key shows that # stands for the
    // dot of the file name.
    fake.driver->tables["text|" + dir + "/|简易临时A.txt"] = lines;
    ado::Connection con;
    ASSERT_TRUE(con.open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir +
                         "/;Extended Properties='text;HDR=NO;FMT=Delimited'"))
        << con.last_error();
    ado::Recordset rs;
    // not in drops only a, so B, b and c are written; the CRLF inside the list must parse.
    EXPECT_TRUE(rs.open(con,
                        "Select text1 into [简易临时A结果#txt] FROM [简易临时A#txt] where text1 not in ('a',\r\n'x')",
                        ado::Source::Text))
        << rs.last_error();
    // A select into yields no fields.
    EXPECT_EQ(rs.field_count(), 0);
    auto& out = fake.driver->tables.at("text|" + dir + "/|简易临时A结果.txt");
    EXPECT_EQ(out.rows.size(), 3u);
    // HDR from the Extended Properties of the connect string reaches the driver unchanged.
    EXPECT_EQ(fake.driver->opened.back().connect.get("HDR"), "NO");
    // Grouping folds B and b into one group, which with a and c gives three rows.
    EXPECT_TRUE(
        rs.open(con, "Select text1 into [简易临时A去重复#txt] FROM [简易临时A#txt] group by text1", ado::Source::Text));
    EXPECT_EQ(fake.driver->tables.at("text|" + dir + "/|简易临时A去重复.txt").rows.size(), 3u);
    rmdir(dir.c_str());
}

TEST(SqlParser, MalformedTextGivesAnError) {
    const char* bad[] = {"",
                         "select",
                         "select * from",
                         "select * from t where",
                         "select (a from t",
                         "select 'x from t",
                         "select [a from t",
                         "select #1/2 from t",
                         "update t set",
                         "delete t.* t",
                         "create index on t(c)",
                         "alter table t add c nosuchtype",
                         "select * from t where a in ()",
                         "drop index i",
                         "select * from [;DATABASE=x]",
                         "select a b from t",
                         "insert into t values (1,)"};
    // Each malformed text must raise Error from parse_statement.
    for (auto* s : bad) EXPECT_THROW(tarnelo::engine::sql::parse_statement(s), tarnelo::engine::Error) << s;
    // 100000 nested open parentheses must also end in Error.
    std::string deep(100000, '(');
    EXPECT_THROW(tarnelo::engine::sql::parse_statement("select " + deep), tarnelo::engine::Error);
    // a flat chain of "or" is no nesting; one of "+" still makes too tall a tree
    std::string chain = "select * from t where a=1";
    for (int i = 0; i < 100000; ++i) chain += " or a=1";
    EXPECT_NO_THROW(tarnelo::engine::sql::parse_statement(chain));
    std::string sum = "select * from t where a=1";
    for (int i = 0; i < 100000; ++i) sum += " + 1";
    EXPECT_THROW(tarnelo::engine::sql::parse_statement(sum), tarnelo::engine::Error);
}

TEST(SqlSemantics, JetFunctionsReachTheFunctionLibrary) {
    WorkDb db;
    db.ok("create table t (s varchar, n Double, d DateTime)");
    // s has two leading spaces and one trailing space, so its length is 7. n = -2.5 exercises the
    // rounding functions.
    db.ok("insert into t values ('  Ab c ', -2.5, #2009-06-08 13:05:09#)");
    // From s: left 3 is two spaces and A. instr finds b at 4 and, starting at position 4, c at 6.
    // From n: clng and round take -2.5 to -2 and cint takes 2.5 to 2, half to even. int floors to
    // -3 and fix truncates to -2. cbool of a nonzero value is -1. datediff counts seven days
    // between the two days of the month.
    const Case cases[] = {
        {"select len(s), left(s, 3), right(s, 2), mid(s, 3, 2), trim(s), ltrim(s), rtrim(s) from t",
         {"7|  A|c |Ab|Ab c|Ab c |  Ab c"}},
        {"select ucase(s), lcase(s), instr(s, 'b'), instr(4, s, 'c'), replace(s, ' ', '_') from t",
         {"  AB C |  ab c |4|6|__Ab_c_"}},
        {"select val('12.5abc'), str(n), cstr(n), cstr(d), clng(n), cint(2.5), cdbl('3.25'), ccur(n), cbool(n) from t",
         {"12.5|-2.5|-2.5|2009/6/8 13:05:09|-2|2|3.25|-2.5|-1"}},
        {"select cdate('2009-06-08'), year(d), month(d), day(d), hour(d), minute(d), second(d) from t",
         {"2009-06-08|2009|6|8|13|5|9"}},
        {"select dateadd('d', 1, d), datediff('d', #6/1/2009#, d), dateserial(2009, 6, 8), format(d, 'yyyy-mm-dd') from t",
         {"2009-06-09 13:05:09|7|2009-06-08|2009-06-08"}},
        {"select abs(n), int(n), fix(n), round(n), sgn(n), format(n) from t", {"2.5|-3|-2|-2|-1|-2.5"}},
        {"select year(now()) >= 2024, date() <= now(), iif(isnull(s), 1, 2) from t", {"-1|-1|2"}},
    };
    for (auto& c : cases) EXPECT_EQ(db.rows(c.sql), c.rows) << c.sql;
}
