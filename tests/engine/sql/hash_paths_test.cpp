// The statements that run through hash tables (IN / NOT IN over a sub-select or a long list, DISTINCT over whole
// rows, the two-table equi-join) give the rows, in the order, that the same statements give without them; on
// tables with letter case and trailing blanks apart, Nulls, repeated keys and no rows.
#include <sqlite3.h>

#include <cstdlib>

#include "tests/engine/sql/sql_test_support.h"

namespace {

using namespace sqltest;
using Rows = std::vector<std::string>;

// The fast paths off for as long as this lives.
struct Plain {
    Plain() { setenv("TARNELO_NO_FAST_PATHS", "1", 1); }
    ~Plain() { unsetenv("TARNELO_NO_FAST_PATHS"); }
};

void seed(WorkDb& db) {
    db.ok("create table a (k varchar, v Long, m Memo)");
    for (auto* r : {"('apple', 1, 'x')", "('Apple  ', 2, 'X')", "('pear', 3, 'y')", "(NULL, 4, NULL)",
                    "('apple', 1, 'x')", "('FIG', 5, 'z ')", "(NULL, 4, NULL)", "('kiwi', 6, 'w')", "('', 7, '')",
                    "('APPLE', 1, 'x')", "('Pear ', 3, 'Y')"})
        db.ok(std::string("insert into a values ") + r);
    db.ok("create table b (k varchar, w varchar)");
    for (auto* r : {"('APPLE', 'b1')", "('fig  ', 'b2')", "(NULL, 'b3')", "('plum', 'b4')", "('Apple', 'b5')",
                    "('', 'b6')", "('apple ', 'b7')"})
        db.ok(std::string("insert into b values ") + r);
    db.ok("create table c (k varchar, w varchar)");  // b without its Null
    db.ok("insert into c select * from b where k is not null");
    db.ok("create table e (k varchar, w varchar)");
}

// The rows the statement puts into r, and SQLite's plan of it.
struct Outcome {
    Rows rows;
    std::string plan;
};

Outcome run(WorkDb& db, const std::string& into_r) {
    Outcome o;
    o.plan = db.con.engine()->query_plan(into_r);
    db.ok(into_r);
    o.rows = db.rows("select * from r");
    db.ok("drop table r");
    return o;
}

void same_as_plain(WorkDb& db, const std::string& into_r) {
    Outcome fast = run(db, into_r);
    Outcome plain;
    {
        Plain off;
        plain = run(db, into_r);
    }
    EXPECT_EQ(fast.rows, plain.rows) << into_r;
    EXPECT_NE(fast.plan, plain.plan) << into_r << ": the hash path was not taken";
}

TEST(SqlHashPaths, SubSelectsAsThePagesWriteThem) {
    WorkDb db;
    seed(db);
    for (const char* s : {
             // the compare page: common rows, each table minus the other (also with the page's indexes)
             "select a.k, a.v, b.w into r from a, b where (a.k = b.k)",
             "select a.k, b.w into r from a, b where (b.k = a.k)",
             "select a.k, a.v into r from a where (a.k not in ( select b.k from b where (a.k = b.k)))",
             "select b.k, b.w into r from b where (b.k not in ( select a.k from a where (a.k = b.k)))",
             "select a.k, a.v into r from a where (a.k in ( select b.k from b where (a.k = b.k)))",
             "select a.* into r from a where a.m not in (select b.w from b where b.w = a.m)",
             // uncorrelated: the Nulls of the list and of the value count
             "select a.k, a.v into r from a where a.k in (select b.k from b)",
             "select a.k, a.v into r from a where a.k not in (select b.k from b)",
             "select a.k, a.v into r from a where a.k not in (select c.k from c)",
             "select a.k, a.v into r from a where not (a.k in (select b.k from b))",
             "select a.k, a.v into r from a where a.v > 1 and a.k not in (select c.k from c)",
             "select a.k, (a.k in (select c.k from c)) as found into r from a",
             // no rows on one side
             "select a.k, e.w into r from a, e where (a.k = e.k)",
             "select e.k, a.v into r from e, a where (e.k = a.k)",
             "select a.k into r from a where (a.k not in ( select e.k from e where (a.k = e.k)))",
             "select a.k into r from a where a.k not in (select e.k from e)",
             "select a.k into r from a where a.k in (select e.k from e)",
         })
        same_as_plain(db, s);
    db.ok("create index idx1 on a(k)");
    db.ok("create index idx2 on b(k)");
    same_as_plain(db, "select a.k, a.v, b.w into r from a, b where (a.k = b.k)");
    same_as_plain(db, "select a.k, a.v into r from a where (a.k not in ( select b.k from b where (a.k = b.k)))");
}

TEST(SqlHashPaths, TheCommonRowsAreEachPairOfEqualKeys) {
    WorkDb db;
    seed(db);
    db.ok("select a.v, b.w into r from a, b where (a.k = b.k)");
    // Three apples of a meet the three of b, each in the rows' order; Nulls meet nothing, '' meets ''.
    EXPECT_EQ(db.rows("select * from r"), (Rows{"1|b1", "1|b5", "1|b7", "2|b1", "2|b5", "2|b7", "1|b1", "1|b5", "1|b7",
                                                "5|b2", "7|b6", "1|b1", "1|b5", "1|b7"}));
    db.ok("select a.k, a.v into s from a where (a.k not in ( select b.k from b where (a.k = b.k)))");
    EXPECT_EQ(db.rows("select * from s"), (Rows{"pear|3", "NULL|4", "NULL|4", "kiwi|6", "Pear |3"}));
}

TEST(SqlHashPaths, WholeRowsMadeDistinct) {
    WorkDb db;
    seed(db);
    for (const char* s : {"select distinct * into r from a", "select distinct a.k, a.m into r from a",
                          "select distinct v, k into r from a", "select distinct * into r from e"})
        same_as_plain(db, s);
    db.ok("select distinct * into r from a");
    EXPECT_EQ(db.rows("select * from r"),
              (Rows{"apple|1|x", "Apple  |2|X", "pear|3|y", "NULL|4|NULL", "FIG|5|z ", "kiwi|6|w", "|7|"}));
    db.ok("drop table r");
    // Numbers compare by value, whatever their type: 1 and 1.0 are one.
    db.ok("create table n (x Double, y Long)");
    for (auto* r : {"(1, 1)", "(1.0, 1)", "(2.5, 2)", "(NULL, 2)", "(2.5, 2)", "(0, NULL)", "(-0.0, NULL)"})
        db.ok(std::string("insert into n values ") + r);
    same_as_plain(db, "select distinct * into r from n");
}

TEST(SqlHashPaths, LongListsOfTexts) {
    WorkDb db;
    seed(db);
    std::string list;
    for (int i = 0; i < 1500; ++i) list += "'item" + std::to_string(i) + "', ";
    list += "'APPLE ', 'fig', ''";
    for (const std::string& s : {"select k, v into r from a where k in (" + list + ")",
                                "select k, v into r from a where k not in (" + list + ")",
                                "select k, v into r from a where m not in (" + list + ")"})
        same_as_plain(db, s);
}

}  // namespace

namespace {

// The partial, empty form an index has until a statement needs it, read from SQLite's schema.
bool built(WorkDb& db, const std::string& table, const std::string& index) {
    sqlite3* s = db.con.engine()->db();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(s, "SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?1", -1, &st, nullptr);
    const std::string name = table + '\x1f' + index;
    sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    std::string sql;
    if (sqlite3_step(st) == SQLITE_ROW) sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    EXPECT_NE(sql, "") << index;
    return sql.find("WHERE 0") == std::string::npos;
}

TEST(SqlPendingIndexes, BuiltWhenAStatementFirstReadsTheirTable) {
    WorkDb db;
    seed(db);
    db.ok("create index idx1 on a(k)");
    db.ok("create index idx2 on b(k)");
    db.ok("create index idx3 on b(w)");
    EXPECT_FALSE(built(db, "a", "idx1"));
    EXPECT_EQ(db.fails("create index idx2 on b(w)"), "索引“idx2”已存在。");
    EXPECT_EQ(db.con.engine()->table_indexes("b"), (Rows{"idx2", "idx3"}));
    // The compare page's statements take no index.
    db.ok("select a.k, b.w into r from a, b where (a.k = b.k)");
    db.ok("select a.k into s from a where (a.k not in ( select b.k from b where (a.k = b.k)))");
    EXPECT_FALSE(built(db, "a", "idx1"));
    EXPECT_FALSE(built(db, "b", "idx2"));
    // Any other statement on the table builds them, in their order.
    EXPECT_EQ(db.rows("select w from b where k = 'fig'"), (Rows{"b2"}));
    EXPECT_TRUE(built(db, "b", "idx2"));
    EXPECT_TRUE(built(db, "b", "idx3"));
    EXPECT_EQ(db.con.engine()->table_indexes("b"), (Rows{"idx2", "idx3"}));
    EXPECT_NE(db.con.engine()->query_plan("select w from b where k = 'fig'").find("INDEX"), std::string::npos);
    // A pending index is dropped, and guards its column, as a built one.
    EXPECT_NE(db.fails("alter table a drop column k"), "");
    db.ok("drop index idx1 on a");
    EXPECT_EQ(db.con.engine()->table_indexes("a"), Rows{});
    // Unique indexes check their rows when they are made.
    db.ok("insert into e values ('x', '1')");
    db.ok("insert into e values ('X', '2')");
    EXPECT_NE(db.fails("create unique index u on e(k)"), "");
}

}  // namespace

namespace {

// SQLite's Bloom filter before an automatic index let texts of other lengths ("Apple  ", "APPLE") miss.
TEST(SqlJoins, TextsEqualUnderTheCollationMeetWithoutAnIndex) {
    WorkDb db;
    db.ok("create table a (k varchar)");
    db.ok("create table b (k varchar, w varchar)");
    for (auto* r : {"'Apple  '", "'FIG'"}) db.ok(std::string("insert into a values (") + r + ")");
    for (auto* r : {"('APPLE', 'b1')", "('fig  ', 'b2')"}) db.ok(std::string("insert into b values ") + r);
    EXPECT_EQ(db.rows("select a.k, b.w from a, b where a.k = b.k"), (Rows{"Apple  |b1", "FIG|b2"}));
    EXPECT_EQ(db.rows("select a.k from a where exists (select 1 from b where b.k = a.k)"), (Rows{"Apple  ", "FIG"}));
}

}  // namespace
