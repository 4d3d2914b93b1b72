// Select forms as Jet 4.0 runs them: unary minus over Yes/No values, TOP with ties and TOP n PERCENT,
// UNION and UNION ALL (also inside In), and select ... into, which reports its rows and is atomic.
#include "sql_test_support.h"

using namespace sqltest;

namespace {

// One parameter of SqlSelectForms. name becomes the test's suffix, so it must be a unique
// identifier within its suite. rows lists the expected output of WorkDb::rows, one "a|b" string
// per row.
struct FormCase {
    const char* name;
    const char* sql;
    std::vector<std::string> rows;
};

// GoogleTest calls PrintTo to show a parameter in failure output; printing only the SQL keeps the
// row vector out of it.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.sql; }

// Two small tables with ties on n and on k (k compares case-blind, so a and A tie).
void fill(WorkDb& db) {
    // In insert order, t holds n values 1, 2, 2, 3, 5 and b values True, False, True, False, Null;
    // every trace below counts on these.
    db.ok("create table t (k varchar(10), n Long, b bit)");
    for (auto* v : {"('a', 1, True)", "('B', 2, False)", "('b', 2, True)", "('c', 3, False)", "('A', 5, Null)"})
        db.ok(std::string("insert into t values ") + v);
    db.ok("create table u (k varchar(10), n Double)");
    db.ok("insert into u values ('C', 2.5)");
    db.ok("insert into u values ('d', 1)");
}

class SqlSelectForms : public testing::TestWithParam<FormCase> {};

// Each case builds its own database, so a statement that writes cannot affect another case.
TEST_P(SqlSelectForms, GiveJetsRows) {
    WorkDb db;
    fill(db);
    EXPECT_EQ(db.rows(GetParam().sql), GetParam().rows) << GetParam().sql;
}

// True is -1, so -True gives 1 and - -True gives -1 again. InACondition keeps the two True rows, n
// 1 and 2.
const FormCase kUnaryMinus[] = {
    {"OfTrueAndFalse", "select -True, -False", {"1|0"}},
    {"OfAYesNoColumn", "select -b from t where n in (1, 3, 5) order by n", {"1", "0", "NULL"}},
    {"OfAComparison", "select -(1 < 2), - -1, -n from t where n = 3", {"1|1|-3"}},
    {"InACondition", "select n from t where -b = 1 order by n", {"1", "2"}},
    {"TwiceOverTrue", "select - -True, -(-True)", {"-1|-1"}},
};
INSTANTIATE_TEST_SUITE_P(UnaryMinus, SqlSelectForms, testing::ValuesIn(kUnaryMinus),
                         [](const auto& info) { return std::string(info.param.name); });

// Traced on n 1, 2, 2, 3, 5: top 2 stops on a 2 that ties with the next row, so three rows come
// back. 40 percent of five rows is 2 and again takes the tie. 10 percent is 0.5 and rounds up to
// one row, and 50 percent is 2.5 and rounds up to three. Ordered by k, a and A tie, so top 1
// counts 2.
const FormCase kTop[] = {
    {"KeepsTiesWithTheLastRow", "select top 2 n from t order by n", {"1", "2", "2"}},
    {"Descending", "select top 3 n from t order by n desc", {"5", "3", "2", "2"}},
    {"NoTieAtTheEnd", "select top 1 n from t order by n desc", {"5"}},
    {"TiesOnTextAreCaseBlind", "select count(*) from (select top 1 n from t order by k)", {"2"}},
    {"WithoutOrderTakesNRows", "select count(*) from (select top 2 n from t)", {"2"}},
    {"ByAnOutputName", "select top 1 n * 10 as m from t order by m desc", {"50"}},
    {"ByAnAggregate", "select top 1 n, count(*) from t group by n order by count(*) desc", {"2|2"}},
    {"InsideIn", "select n from t where n in (select top 2 n from t order by n desc) order by n", {"3", "5"}},
    {"Percent", "select top 40 percent n from t order by n", {"1", "2", "2"}},
    {"PercentRoundsUp", "select top 10 percent n from t order by n desc", {"5"}},
    {"PercentWithoutOrder", "select count(*) from (select top 50 percent n from t)", {"3"}},
    {"HundredPercent", "select count(*) from (select top 100 percent n from t order by n)", {"5"}},
    {"PercentOfNoRows", "select top 50 percent n from t where n > 9 order by n", {}},
};
INSTANTIATE_TEST_SUITE_P(Top, SqlSelectForms, testing::ValuesIn(kTop),
                         [](const auto& info) { return std::string(info.param.name); });

// t.n gives 1, 2, 2, 3, 5 and u.n gives 2.5, 1, so UNION leaves five values and UNION ALL keeps
// seven. Case-blind, the k values a, B, b, c, A with C, d collapse to four. ThreeSelects reads
// left to right: 1 union 2 gives two rows, then union all 1 adds a third.
const FormCase kUnion[] = {
    {"DropsRepeatedRows", "select n from t union select n from u order by n", {"1", "2", "2.5", "3", "5"}},
    {"AllKeepsThem", "select n from t union all select n from u order by n", {"1", "1", "2", "2", "2.5", "3", "5"}},
    {"RepeatsIgnoreCase", "select count(*) from (select k from t union select k from u)", {"4"}},
    {"OrderByNamesTheFirstSelectsColumns",
     "select k as x from t where n = 1 union select k from u order by x desc",
     {"d", "C", "a"}},
    {"InsideIn", "select n from t where k in (select k from u union select 'a') order by n", {"1", "3", "5"}},
    {"AllInsideNotIn", "select n from t where n not in (select n from u union all select 2) order by n", {"3", "5"}},
    {"ThreeSelects", "select count(*) from (select 1 as x union select 2 union all select 1)", {"3"}},
    {"NullTakesTheOtherType", "select Null as x union select n from u where n = 1 order by x", {"NULL", "1"}},
    {"InAFromSubquery", "select count(*) from (select n from t union select n from u) as q where q.n > 2", {"3"}},
    {"EachSelectItsOwnTop", "select count(*) from (select top 1 n from t union all select top 1 n from u)", {"2"}},
};
INSTANTIATE_TEST_SUITE_P(Union, SqlSelectForms, testing::ValuesIn(kUnion),
                         [](const auto& info) { return std::string(info.param.name); });

// The header keeps the first select's name x. 2.5 survives because the column takes Double from u,
// although t.n is Long.
TEST(SqlSelectForms, UnionColumnsAreNamedAndTypedByAllItsSelects) {
    WorkDb db;
    fill(db);
    EXPECT_EQ(db.rows("select n as x, k from t where n = 1 union select n, k from u where n = 2.5 order by x", true),
              (std::vector<std::string>{"x|k", "1|a", "2.5|C"}));
    // z is Null in t's select and takes n's Double type from u's select, so r records it with the
    // same type and size as n.
    db.ok("select n, k, Null as z into r from t union select n, k, n from u");
    EXPECT_EQ(db.schema("r"), (std::vector<std::string>{"n 5 8", "k 202 10", "z 5 8"}));
    EXPECT_EQ(db.fails("select n, k from t union select n from u"), "联合查询的两个选定表或查询中的列数不匹配。");
    // An into clause is accepted only in the first select.
    EXPECT_NE(db.fails("select n from t union select n into r2 from u"), "");
}

TEST(SqlSelectForms, MakeTableReportsTheRowsItWrote) {
    WorkDb db;
    fill(db);
    // Four rows of t have n above 1: 2, 2, 3 and 5.
    EXPECT_EQ(db.ok("select n into r from t where n > 1"), 4);
    EXPECT_EQ(db.ok("select top 1 n into r1 from t order by n desc"), 1);
    // An empty result still succeeds and reports 0.
    EXPECT_EQ(db.ok("select k into r0 from t where n > 9"), 0);
}

TEST(SqlSelectForms, FailingMakeTableLeavesNoTable) {
    WorkDb db;
    fill(db);
    // The table is made before the row that does not convert is reached.
    EXPECT_NE(db.fails("select clng(k) as x into r from t"), "");
    EXPECT_EQ(db.tables(), (std::vector<std::string>{"t", "u"}));
    // Reusing the name r succeeds only because the failed statement left no r behind; all five
    // rows are written.
    EXPECT_EQ(db.ok("select n as x into r from t"), 5);
    EXPECT_EQ(db.tables(), (std::vector<std::string>{"t", "u", "r"}));
}

}  // namespace
