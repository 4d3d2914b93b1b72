// The forms the engine runs some statements in for speed give what the plain forms give: an autonumber that the
// row id numbers, dropped columns that are only hidden, DISTINCT over a whole table by grouping, the tables of an
// update's or delete's list that the statement names nowhere; and the program's similar-rows key, SimilarKey.
#include "tests/engine/sql/sql_test_support.h"

namespace {

using namespace sqltest;
using Rows = std::vector<std::string>;

void seed(WorkDb& db) {
    db.ok("create table t (a varchar, b Long)");
    for (auto* v : {"('a', 1)", "('b', 2)", "('c', 3)", "('d', 4)"}) db.ok(std::string("insert into t values ") + v);
}

// Leaves free pages in the database, so that a compaction rewrites it.
void free_some_pages(WorkDb& db) {
    db.ok("create table filler (s Memo)");
    for (int i = 0; i < 50; ++i) db.ok("insert into filler values ('" + std::string(3000, 'x') + "')");
    db.ok("drop table filler");
}

TEST(SqlAutonumber, NumbersAFilledTableAndKeepsEveryNumber) {
    WorkDb db;
    seed(db);
    db.ok("alter table t add id int identity(1,1)");
    EXPECT_EQ(db.rows("select a, id from t"), (Rows{"a|1", "b|2", "c|3", "d|4"}));
    EXPECT_EQ(db.schema("t"), (Rows{"a 202 255", "b 3 4", "id 3 4"}));
    db.ok("insert into t (a, b) values ('e', 5)");
    db.ok("delete from t where id = 2");
    EXPECT_EQ(db.rows("select id from t where id > 2 order by id desc"), (Rows{"5", "4", "3"}));
    EXPECT_EQ(db.rows("select min(id), max(id), count(*) from t"), (Rows{"1|5|4"}));
    // A compaction renumbers nothing.
    free_some_pages(db);
    db.con.close();
    ASSERT_EQ(ado::compact_database(db.path), 0);
    db.reopen();
    EXPECT_EQ(db.rows("select a, id from t"), (Rows{"a|1", "c|3", "d|4", "e|5"}));
    // Written values are kept as they are written; new rows go on from the highest.
    db.ok("update t set id = 10 where a = 'c'");
    db.ok("insert into t (a) values ('f')");
    EXPECT_EQ(db.rows("select a, id from t"), (Rows{"a|1", "c|10", "d|4", "e|5", "f|11"}));
    db.ok("insert into t values ('g', 7, 20)");
    EXPECT_EQ(db.rows("select id from t where a = 'g'"), (Rows{"20"}));
    // Its type can be changed like any column's.
    db.ok("alter table t alter column id Double");
    EXPECT_EQ(db.rows("select sum(id) from t"), (Rows{"51"}));
}

TEST(SqlAutonumber, PositionalJoinThroughTheRowIds) {
    WorkDb db;
    seed(db);
    db.ok("create table u (x varchar)");
    for (auto* v : {"'p'", "'q'"}) db.ok(std::string("insert into u values (") + v + ")");
    int i = 1;
    for (auto* t : {"t", "u"}) {
        db.ok(std::string("alter table ") + t + " add access_临时id int identity(1,1)");
        db.ok("create index idx" + std::to_string(i++) + " on " + t + "(access_临时id)");
    }
    const std::string join =
        "select t.a, u.x, u.access_临时id from (t left join u on [t].access_临时id = [u].access_临时id)";
    EXPECT_EQ(db.rows(join), (Rows{"a|p|1", "b|q|2", "c|NULL|NULL", "d|NULL|NULL"}));
    EXPECT_NE(db.con.engine()->query_plan(join).find("INTEGER PRIMARY KEY"), std::string::npos);
    EXPECT_EQ(db.con.engine()->table_indexes("u"), (Rows{"idx2"}));
    EXPECT_NE(db.fails("alter table u drop column access_临时id"), "") << "the index first";
    db.ok("drop index idx2 on u");
    db.ok("alter table u drop column access_临时id");
    EXPECT_EQ(db.schema("u"), (Rows{"x 202 255"}));
    // Stored values and their index serve the same join.
    db.ok("update t set access_临时id = access_临时id + 0");
    db.ok("alter table u add access_临时id int identity(1,1)");
    EXPECT_EQ(db.rows(join), (Rows{"a|p|1", "b|q|2", "c|NULL|NULL", "d|NULL|NULL"}));
    EXPECT_EQ(db.rows("select a from t where access_临时id = 3"), (Rows{"c"}));
}

TEST(SqlColumnDrop, ADroppedColumnIsGoneForEveryStatement) {
    WorkDb db;
    db.ok("create table t (a varchar, b varchar not null, c Long)");
    db.ok("insert into t values ('x', 'y', 1)");
    db.ok("alter table t drop column b");
    db.ok("insert into t values ('z', 2)");
    db.ok("alter table t drop column c");
    db.ok("alter table t add c varchar");
    db.ok("insert into t values ('w', 'new')");
    EXPECT_EQ(db.rows("select * from t", true), (Rows{"a|c", "x|NULL", "z|NULL", "w|new"}));
    EXPECT_EQ(db.schema("t"), (Rows{"a 202 255", "c 202 255"}));
    EXPECT_NE(db.fails("select b from t"), "");
    db.ok("select * into v from t");
    EXPECT_EQ(db.schema("v"), (Rows{"a 202 255", "c 202 255"}));
    // Added and dropped again and again, the table stays whole.
    for (int k = 0; k < 40; ++k) {
        db.ok("alter table t add n" + std::to_string(k) + " Long");
        db.ok("update t set n" + std::to_string(k) + " = " + std::to_string(k));
        db.ok("alter table t drop column n" + std::to_string(k));
    }
    EXPECT_EQ(db.rows("select * from t", true), (Rows{"a|c", "x|NULL", "z|NULL", "w|new"}));
    EXPECT_NE(db.fails("alter table t add [\x1f"
                       "dropped1] Long"),
              "");
}

TEST(SqlDistinctRows, TheFirstRowOfEachInRowOrder) {
    WorkDb db;
    db.ok("create table t (a varchar, b Long)");
    for (auto* v :
         {"('b', 1)", "('A', 2)", "('a', 2)", "('B', 1)", "(NULL, NULL)", "('c', 3)", "(NULL, NULL)", "('a', 3)"})
        db.ok(std::string("insert into t values ") + v);
    const Rows first = {"b|1", "A|2", "NULL|NULL", "c|3", "a|3"};
    EXPECT_EQ(db.rows("select distinct * from t"), first);
    EXPECT_EQ(db.rows("select distinct t.b, a from t"), (Rows{"1|b", "2|A", "NULL|NULL", "3|c", "3|a"}));
    db.ok("select distinct * into d from t");
    EXPECT_EQ(db.rows("select * from d"), first);
    // With an index that holds every column the rows come as the index gives them; they are the same rows.
    db.ok("create index ab on t (a, b)");
    Rows indexed = db.rows("select distinct * from t");
    std::sort(indexed.begin(), indexed.end());
    Rows sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(indexed, sorted);
}

TEST(SqlCrossJoinTables, ATableNamedNowhereOnlyHasToHoldARow) {
    WorkDb db;
    seed(db);
    db.ok("create table u (x varchar)");
    for (auto* v : {"'p'", "'q'", "'r'"}) db.ok(std::string("insert into u values (") + v + ")");
    db.ok("create table e (x varchar)");
    EXPECT_EQ(db.ok("update t, u set t.a = 'z' where t.b > 2"), 2);
    EXPECT_EQ(db.rows("select a from t"), (Rows{"a", "b", "z", "z"}));
    EXPECT_EQ(db.ok("update t, e set t.a = 'y'"), 0);
    EXPECT_EQ(db.ok("update t, u as u1, u as u2 set t.a = u1.x where t.b = 1 and u1.x = 'q'"), 1);
    EXPECT_EQ(db.rows("select a from t"), (Rows{"q", "b", "z", "z"}));
    // A name inside a sub-select counts.
    EXPECT_EQ(db.ok("update t, u set t.a = 'w' where t.b = 2 and exists (select 1 from e where e.x = u.x)"), 0);
    EXPECT_EQ(db.ok("delete t.* from t, e where t.b = 1"), 0);
    EXPECT_EQ(db.ok("delete t.* from t, u where t.b >= 3"), 2);
    EXPECT_EQ(db.rows("select a from t"), (Rows{"q", "b"}));
    EXPECT_EQ(db.ok("delete u.* from t, u where t.b = 2"), 3);
    EXPECT_EQ(db.rows("select count(*) from u"), (Rows{"0"}));
}

struct NotInCase {
    const char* name;
    int group;  // the rows of s the select takes
    Rows kept;
};

class SqlNotIn : public testing::TestWithParam<NotInCase> {};

// x NOT IN (...) as a WHERE condition keeps a row only when the list holds neither x nor a Null, and holds
// nothing at all when x is Null.
TEST_P(SqlNotIn, KeepsWhatJetKeeps) {
    WorkDb db;
    db.ok("create table t (a Long)");
    for (auto* v : {"1", "2", "Null"}) db.ok(std::string("insert into t values (") + v + ")");
    db.ok("create table s (g Long, b Long)");
    for (auto* v : {"(1, 1)", "(2, Null)", "(3, 1)", "(3, Null)", "(4, 3)"})
        db.ok(std::string("insert into s values ") + v);
    const std::string g = std::to_string(GetParam().group);
    const std::string list = "(select s.b from s where s.g = " + g + ")";
    // Inside IIf the test is a value (True, False or Null), not a WHERE condition: the plain form.
    auto plain = [&](const std::string& l) {
        return db.rows("select a from t where iif(a not in " + l + ", 1, 0) = 1");
    };
    EXPECT_EQ(db.rows("select a from t where a not in " + list), GetParam().kept);
    EXPECT_EQ(plain(list), GetParam().kept);
    EXPECT_EQ(db.rows("select a from t where a > 0 and a not in " + list),
              db.rows("select a from t where a > 0 and iif(a not in " + list + ", 1, 0) = 1"));
    EXPECT_EQ(db.rows("select count(*) from t where not (a not in " + list + ")"),
              db.rows("select count(*) from t where a in " + list));
    // Correlated, as the minus comparison is: a Null of t meets an empty list.
    const std::string correlated = "(select s.b from s where s.g = " + g + " and (s.b = t.a or s.b is null))";
    EXPECT_EQ(db.rows("select a from t where a not in " + correlated), plain(correlated));
}

INSTANTIATE_TEST_SUITE_P(Cases, SqlNotIn,
                         testing::Values(NotInCase{"EmptyList", 0, {"1", "2", "NULL"}}, NotInCase{"HoldsOne", 1, {"2"}},
                                         NotInCase{"HoldsNull", 2, {}}, NotInCase{"HoldsOneAndNull", 3, {}},
                                         NotInCase{"HoldsAnother", 4, {"1", "2"}}),
                         [](const testing::TestParamInfo<NotInCase>& i) { return std::string(i.param.name); });

struct FoldCase {
    const char* name;
    const char* value;  // a Jet literal
    const char* key;
};

class SqlSimilarKey : public testing::TestWithParam<FoldCase> {};

TEST_P(SqlSimilarKey, FoldsAValue) {
    WorkDb db;
    db.ok(std::string("create table t (n Long)"));
    db.ok("insert into t values (1)");
    ASSERT_TRUE(
        db.con.execute_program_statement(std::string("select SimilarKey(") + GetParam().value + ") as k into r from t"))
        << db.con.last_error();
    EXPECT_EQ(db.rows("select k from r"), Rows{GetParam().key});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SqlSimilarKey,
    testing::Values(FoldCase{"FullWidthAndBlanks", "'Ｋ-4 '", "K4"}, FoldCase{"LowerCase", "'k4'", "K4"},
                    FoldCase{"WholeNumber", "'12'", "12"}, FoldCase{"PointKept", "'1.2'", "1.2"},
                    FoldCase{"SignKept", "'-5'", "-5"}, FoldCase{"FullWidthNumber", "'－５．５'", "-5.5"},
                    FoldCase{"FullWidthZeroAndNine", "'９０'", "90"}, FoldCase{"FullWidthDigitsInAWord", "'Ａ０９'", "A09"},
                    FoldCase{"PointOfAWord", "'a.b'", "AB"}, FoldCase{"CjkMarks", "'（北京）市，　朝阳'", "北京市朝阳"},
                    FoldCase{"OtherLetters", "'é-x'", "ÉX"}, FoldCase{"OnlyPunctuation", "'...'", ""},
                    FoldCase{"Empty", "''", ""}, FoldCase{"Null", "Null", "NULL"}, FoldCase{"ANumber", "12.5", "12.5"}),
    [](const testing::TestParamInfo<FoldCase>& i) { return std::string(i.param.name); });

TEST(SqlSimilarKeyJoin, PairsOfEqualKeysAndNothingForAUser) {
    WorkDb db;
    db.ok("create table a (k Memo, v Long)");
    db.ok("create table b (k Memo, w Long)");
    for (auto* v : {"('Ｋ-4 ', 1)", "('12', 2)", "('x', 3)", "(Null, 4)", "('', 5)"})
        db.ok(std::string("insert into a values ") + v);
    for (auto* v : {"('k4', 10)", "('1.2', 20)", "('12', 30)", "('K.4', 40)", "(Null, 50)", "('!', 60)"})
        db.ok(std::string("insert into b values ") + v);
    // Long values are compared whole.
    db.ok("insert into a values (String(300, 'x') & '!', 6)");
    db.ok("insert into a values (String(300, 'x') & 'y', 7)");
    db.ok("insert into b values (String(300, 'X'), 70)");
    const std::string join =
        "select a.v, b.w into r from a, b where (SimilarKey(a.k) = SimilarKey(b.k) and SimilarKey(b.k) <> '')";
    ASSERT_TRUE(db.con.execute_program_statement(join)) << db.con.last_error();
    EXPECT_EQ(db.rows("select v, w from r order by v, w"), (Rows{"1|10", "1|40", "2|30", "6|70"}));
    EXPECT_TRUE(db.con.engine()->table_indexes("b").empty()) << "the statement's index went with it";
    EXPECT_EQ(db.fails("select SimilarKey(k) from a"), "表达式中“SimilarKey”函数未定义。");
    EXPECT_EQ(db.fails("select a.v into r2 from a, b where SimilarKey(a.k) = SimilarKey(b.k)"),
              "表达式中“SimilarKey”函数未定义。");
}

}  // namespace
