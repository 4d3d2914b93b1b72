// The texts of the advanced runs from plain inputs: condition text and where clause, the positional join,
// the select, set and FROM lists, and the operator help lookup.
#include "advanced/condition_text.h"
#include "advanced/statements.h"
#include "resources/operator_help/operator_help.h"
#include "platform/ui/check_box.h"
#include "platform/ui/grid.h"
#include "tests/support/hostile_names.h"
#include "tests/support/statement_names.h"
#include "tests/support/test_application.h"
#include "engine/isam/driver.h"

#include <gtest/gtest.h>

#include <map>

using namespace tarnelo::advanced;

namespace {

// One where-clause case: a test name, the condition rows as connector, table, column, operator and
// value, the state of the skip box, and the exact expected text.
struct TextCase {
    const char* name;
    std::vector<ConditionRow> rows;
    bool skip;
    std::string where;
};

// Runs build_where_clause over the TextCase values listed in the instantiation below.
class WhereClause : public testing::TestWithParam<TextCase> {};

// The rows overload of build_where_clause is checked, so no grid or widget is needed here.
TEST_P(WhereClause, IsBuiltFromTheRows) {
    EXPECT_EQ(build_where_clause(GetParam().rows, GetParam().skip), GetParam().where);
}

// Each case is traced through one rule: a row gives its connector, a blank, the bracketed table, a
// dot and the column, then the operator and the value, each followed by a blank. So {"", "1_1",
// "F1", "=", "5"} gives "  [1_1].F1 = 5 ", since an empty connector is itself a blank. An
// own-condition row keeps only the connector and the value, which is why 9_9 and X vanish. The
// joined rows are wrapped in " where (" and ")".
INSTANTIATE_TEST_SUITE_P(
    Rows, WhereClause,
    testing::Values(
        TextCase{"ThreeRows",
                 {{"", "1_1", "F1", "=", "[2_1]![F1]"},
                  {"并且", "2_1", "F3", "Between", "50 and 100"},
                  {"或者", "9_9", "X", "我要自己输入条件", "[1_1].F2 Is Null"}},
                 false,
                 " where (  [1_1].F1 = [2_1]![F1] and [2_1].F3 Between 50 and 100 or [1_1].F2 Is Null )"},
        TextCase{"OneRowTwoLeadingBlanks", {{"", "1_1", "F1", "=", "5"}}, false, " where (  [1_1].F1 = 5 )"},
        TextCase{"EmptyValueTwoTrailingBlanks",
                 {{"并且", "1_1", "F2", "Is Null", ""}},
                 false,
                 " where (and [1_1].F2 Is Null  )"},
        TextCase{"UnknownConnectorIsABlank", {{"and", "1_1", "F1", ">", "1"}}, false, " where (  [1_1].F1 > 1 )"},
        TextCase{"EmptyRowGivesEmptyPieces", {{"", "", "", "", ""}}, false, " where (  [].   )"},
        TextCase{"OnlyTheCaptionRow", {}, false, " where ()"},
        TextCase{"SkippedWhateverTheRows", {{"", "1_1", "F1", "=", "5"}}, true, ""},
        // a column name from a file that is not a plain name stays one name
        TextCase{
            "ColumnWithBlankIsBracketed", {{"", "1_1", "单 价", ">", "3"}}, false, " where (  [1_1].[单 价] > 3 )"},
        TextCase{"ChineseColumnStandsBare", {{"", "1_1", "金额", "<>", "0"}}, false, " where (  [1_1].金额 <> 0 )"}),
    [](const testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

// Only the exact texts 或者 and 并且 become or and and; anything else, even with one leading blank,
// becomes a single blank. That blank is why a first row starts with two blanks and why an unknown
// connector simply drops out.
TEST(ConditionText, Connectors) {
    EXPECT_EQ(connector_to_sql("或者"), "or");
    EXPECT_EQ(connector_to_sql("并且"), "and");
    EXPECT_EQ(connector_to_sql(""), " ");
    EXPECT_EQ(connector_to_sql(" 并且"), " ");
    EXPECT_EQ(build_condition_text({{"", "1_1", "F1", "=", "5"}}), "  [1_1].F1 = 5 ");
    EXPECT_EQ(build_condition_text({{"并且", "1_1", "F2", "Is Null", ""}}), "and [1_1].F2 Is Null  ");
}

// The runs read the where clause off the page's grid and its skip box.
TEST(ConditionText, WhereClauseReadFromTheGridRowByRow) {
    // The application object is set up first, ahead of the Grid and CheckBox built below.
    tarnelo::test::test_application();
    tarnelo::ui::Grid g;
    // Five captions for the five cells of a condition row; row 0 holds them, so condition rows
    // start at row 1.
    g.set_captions("连接条件| 选择表名 | 选择列名 | 选择条件 |输入自定义内容");
    // Three rows: the caption row and two condition rows.
    g.set_row_count(3);
    // The second row's 或者 joins the two conditions with or in the expected clause.
    const char* cells[2][5] = {{"", "1_1", "F1", "=", "5"}, {"或者", "2_1", "F2", "like", "'a%'"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 5; ++c) g.set_cell_text(r + 1, c, cells[r][c]);
    // The skip box the runs consult: unchecked, the grid is read; checked, the clause is empty.
    tarnelo::ui::CheckBox skip("跳过此步，我不需要设置条件");
    EXPECT_EQ(build_where_clause(g, skip), " where (  [1_1].F1 = 5 or [2_1].F2 like 'a%' )");
    skip.set_checked(true);
    // Checking the box alone turns the same grid into an empty clause.
    EXPECT_EQ(build_where_clause(g, skip), "");
}

// The dropdown text splits into 15 items, an empty first item and then the 14 operators in the
// order of operator_help_texts.
TEST(OperatorHelp, FourteenOperatorsEachWithItsText) {
    const auto items = tarnelo::ui::split_dropdown_items(kOperatorDropdown);
    ASSERT_EQ(items.size(), 15u);
    EXPECT_EQ(items[0], "");
    // The index is shifted by one because item 0 is the empty entry with no help text.
    for (size_t i = 1; i < items.size(); ++i) {
        EXPECT_EQ(tarnelo::resources::operator_help_texts()[i - 1].op, items[i]);
        EXPECT_FALSE(operator_help_text(items[i]).empty()) << items[i];
    }
    // The help text is looked up by exact match, so only the exact spelling finds it.
    EXPECT_EQ(operator_help_text("Between"),
              "Between 表示在某个范围之内的值 使用举例（输入时，不必包含Between符号） 1.Between 50 and 100 "
              "返回介于50到100之间的数值（含本数）");
    EXPECT_EQ(operator_help_text("Is Null"), "Is Null 表示没有值，此时不需要输入任何字符");
    EXPECT_NE(operator_help_text("like").find("可以找到bill\\bull等"), std::string::npos);
    // compared exactly: case and blanks count
    for (const char* other : {"", "between", "Is  Null", " =", "IN"}) EXPECT_EQ(operator_help_text(other), "") << other;
}

// Duplicates are dropped and the first-seen order is kept, so 1_1, 2_1, 1_1, 3_1, 2_1 gives 1_1,
// 2_1, 3_1.
TEST(Statements, DistinctListAndJoinText) {
    EXPECT_EQ(build_distinct_table_list({"1_1", "2_1", "1_1", "3_1", "2_1"}),
              (std::vector<std::string>{"1_1", "2_1", "3_1"}));
    EXPECT_EQ(joined_table_list({"1_1", "2_1"}), "1_1,2_1");
    EXPECT_EQ(joined_table_list({}), "");
    EXPECT_EQ(join_text({}), "");
    EXPECT_EQ(join_text({"1_1"}), "1_1");
    // Two tables are left-joined on the access_临时id row number, so rows pair up by position; note
    // the two blanks after the first table.
    EXPECT_EQ(join_text({"1_1", "2_1"}), "(1_1  left join 2_1 on [1_1].access_临时id = [2_1].access_临时id)");
    // With three tables the joins nest, and each table is matched to the one before it, so 3_1
    // joins on 2_1's id, not on 1_1's. The select list brackets the table and lowers the column,
    // so F1 becomes f1.
    EXPECT_EQ(query_statement(query_select_list({"1_1.F1", "3_1.F2"}), join_text({"1_1", "2_1", "3_1"}), ""),
              "select [1_1].f1,[3_1].f2 into 高级查询 from ((1_1  left join 2_1 on [1_1].access_临时id = "
              "[2_1].access_临时id) left join 3_1 on [2_1].access_临时id = [3_1].access_临时id)");
    EXPECT_EQ(query_select_list({"2_1.Name"}), "[2_1].name");
    EXPECT_EQ(query_select_list({"2_1.名称A"}), "[2_1].名称a");
    EXPECT_EQ(query_select_list({}), "");
    // Empty pieces are not rejected; the statement text is assembled anyway.
    EXPECT_EQ(query_statement("", "1_1", " where ()"), "select  into 高级查询 from 1_1 where ()");
}

// The numbering column is an identity counting from 1 in steps of 1. The index number passed in
// becomes the index name (2 gives idx2, 12 gives idx12), and a backup is a copy under the 复制
// prefix.
TEST(Statements, RowNumberColumnAndBackups) {
    EXPECT_EQ(add_temp_id_statement("1_1"), "alter table 1_1 add access_临时id int identity(1,1)");
    EXPECT_EQ(create_temp_id_index_statement("2_1", 2), "create index idx2 on 2_1(access_临时id)");
    EXPECT_EQ(drop_temp_id_index_statement("2_1", 12), "DROP INDEX idx12 ON 2_1");
    EXPECT_EQ(drop_temp_id_column_statement("1_1"), "alter table 1_1 drop column access_临时id");
    EXPECT_EQ(backup_statement("1_1"), "SELECT * INTO 复制1_1 FROM 1_1");
    EXPECT_EQ(restore_statement("1_1"), "SELECT * INTO 1_1 FROM 复制1_1");
}

// The first cell of row 1 (the table) is not written, while the first cell of each later row is
// written as the separator. This is how ",[1_1].F2='a'" follows "[1_1].F1=5"; each pair is joined
// by = with no blanks.
TEST(Statements, SetListAndUpdate) {
    std::vector<ValueRow> rows = {{"1_1", "[1_1].F1", "=", "5"}, {",", "[1_1].F2", "=", "'a'"}};
    EXPECT_EQ(build_set_list(rows), "[1_1].F1=5,[1_1].F2='a'");
    EXPECT_EQ(update_statement("1_1,2_1", build_set_list(rows), ""), "update 1_1,2_1 set [1_1].F1=5,[1_1].F2='a'");
    rows.push_back({",", "", "=", ""});
    // An empty later row still adds its separator and =, giving a trailing ",=".
    EXPECT_EQ(build_set_list(rows), "[1_1].F1=5,[1_1].F2='a',=");
    // With an empty table list the two blanks around it remain.
    EXPECT_EQ(update_statement("", "x=1", ""), "update  set x=1");
}

// A delete case: the target table, the loaded tables in load order, the condition rows, and the
// expected FROM list.
struct FromCase {
    const char* name;
    std::string target;
    std::vector<std::string> tables;
    std::vector<ConditionRow> rows;
    std::string from;
};

class DeleteFromList : public testing::TestWithParam<FromCase> {};

// The where clause is always built with skip off, so the table names come from its text.
TEST_P(DeleteFromList, TakesTheTablesTheConditionNames) {
    EXPECT_EQ(delete_from_list(GetParam().target, GetParam().tables, build_where_clause(GetParam().rows, false)),
              GetParam().from);
}

// The target always comes first, and another loaded table is added only when the where clause
// names it as a whole name. So [11_1] does not pull in 1_1, while a quoted '2_1' or a column
// called [2_1] names no table. With nothing loaded or no rows, only the target remains.
INSTANTIATE_TEST_SUITE_P(
    Rows, DeleteFromList,
    testing::Values(
        FromCase{"PlainValuesGiveTheTarget",
                 "1_1",
                 {"1_1", "2_1"},
                 {{"", "1_1", "F1", "=", "5"}, {"并且", "1_1", "F2", ">", "'a'"}},
                 "1_1"},
        FromCase{"ReferenceToAnotherTable", "1_1", {"1_1", "2_1"}, {{"", "1_1", "F1", "=", "[2_1]![F1]"}}, "1_1,2_1"},
        FromCase{"LongerNameIsNotTheShorter",
                 "11_1",
                 {"1_1", "2_1", "11_1"},
                 {{"", "11_1", "F1", "=", "[11_1]![F2]"}},
                 "11_1"},
        FromCase{"ConditionOnAnotherTableThanTheTarget",
                 "1_1",
                 {"1_1", "11_1"},
                 {{"", "11_1", "F1", "=", "[11_1]![F2]"}},
                 "1_1,11_1"},
        FromCase{"OwnConditionNamingOnlyTheTarget",
                 "1_1",
                 {"1_1", "2_1"},
                 {{"", "", "", "我要自己输入条件", "[1_1].F1 > 3"}},
                 "1_1"},
        FromCase{"OwnConditionNamingTwo",
                 "2_1",
                 {"1_1", "2_1", "3_1"},
                 {{"", "", "", "我要自己输入条件", "[2_1].F1 in (select F1 from 3_1)"}},
                 "2_1,3_1"},
        FromCase{"OtherTableWithPlainValue", "1_1", {"1_1", "2_1"}, {{"", "2_1", "F1", "=", "7"}}, "1_1,2_1"},
        FromCase{"NameInQuotesOrAsAColumn",
                 "1_1",
                 {"1_1", "2_1"},
                 {{"", "1_1", "F1", "=", "'2_1'"}, {"或者", "1_1", "F2", "=", "[1_1].[2_1]"}},
                 "1_1"},
        FromCase{"NothingLoaded", "1_1", {}, {{"", "1_1", "F1", "=", "[2_1]![F1]"}}, "1_1"},
        FromCase{"NoConditionRows", "2_1", {"1_1", "2_1"}, {}, "2_1"}),
    [](const testing::TestParamInfo<FromCase>& i) { return std::string(i.param.name); });

// A text and whether names_table must find the table 1_1 in it.
struct NameCase {
    const char* text;
    bool names_1_1;
};

class NamesTable : public testing::TestWithParam<NameCase> {};

// The name counts only as a whole table reference. Inside longer names (11_1, 1_11, 1_1x, 表1_1),
// inside quoted strings, or as a column after a dot or after "! " it does not count.
TEST_P(NamesTable, OnlyAsAWholeName) { EXPECT_EQ(names_table(GetParam().text, "1_1"), GetParam().names_1_1); }

// The cases are named by index because their texts hold characters a test name cannot carry.
INSTANTIATE_TEST_SUITE_P(Texts, NamesTable,
                         testing::Values(NameCase{"[1_1]![F1]", true}, NameCase{"1_1.F1", true},
                                         NameCase{"[1_1].F1", true}, NameCase{"1_1!F1", true},
                                         NameCase{"x in (select F1 from 1_1)", true}, NameCase{"(1_1)", true},
                                         NameCase{"[1_1 ]", false}, NameCase{"[11_1]![F1]", false},
                                         NameCase{"11_1.F1", false}, NameCase{"1_11.F1", false},
                                         NameCase{"[1_1x].F1", false}, NameCase{"表1_1.F1", false},
                                         NameCase{"'1_1'", false}, NameCase{"\"a \"\"1_1\"\" b\"", false},
                                         NameCase{"'it''s' & 1_1.F1", true}, NameCase{"[2_1].[1_1]", false},
                                         NameCase{"[2_1]! 1_1", false}, NameCase{"'unclosed 1_1", false},
                                         NameCase{"", false}),
                         [](const testing::TestParamInfo<NameCase>& i) { return std::to_string(i.index); });

// The list holds the row-1 table plus any loaded table that the set list or where clause names, in
// load order. So 3_1 with a reference to [1_1] gives "1_1,3_1", and an empty row-1 table naming
// nothing gives "".
TEST(Statements, UpdateTableList) {
    const std::vector<std::string> tables = {"1_1", "2_1", "3_1"};
    // the table of row 1, and those that the set list or the where clause name, in load order
    EXPECT_EQ(update_table_list(tables, "2_1", "F1=5", ""), "2_1");
    EXPECT_EQ(update_table_list(tables, "3_1", "[3_1].F1=[1_1]![F1]", ""), "1_1,3_1");
    EXPECT_EQ(update_table_list(tables, "1_1", "F1=5", " where (  [2_1].F1 = 3 )"), "1_1,2_1");
    EXPECT_EQ(update_table_list(tables, "1_1", "[2_1].F2=1", " where (  [3_1].F1 = 3 )"), "1_1,2_1,3_1");
    EXPECT_EQ(update_table_list(tables, "", "F1=5", ""), "");
}

// A delete removes the target's rows through the FROM list and the where clause appended as given.
TEST(Statements, DeleteStatement) {
    EXPECT_EQ(delete_statement("1_1", "1_1,2_1", " where (  [1_1].F1 = [2_1]![F1] )"),
              "delete 1_1.* from 1_1,2_1 where (  [1_1].F1 = [2_1]![F1] )");
    EXPECT_EQ(column_reference("1_1", "F1"), "[1_1]![F1]");
    // The dropdown text starts with an empty item, except that an empty list gives an empty text
    // rather than a lone separator.
    EXPECT_EQ(dropdown_with_empty_first({"1_1", "2_1"}), "|1_1|2_1");
    EXPECT_EQ(dropdown_with_empty_first({}), "");
}

}  // namespace

// A column of any name (as the import gives it) stands as exactly that column in the advanced runs' texts.
namespace {

class AdvancedHostileColumns : public testing::TestWithParam<tarnelo::test::HostileName> {
protected:
    // The test text is passed through jet_column_name first, so each case uses the column exactly
    // as the import would name it.
    std::string column() const { return tarnelo::isam::jet_column_name(GetParam().text); }
    // The select list folds the column to lower case, as the runs do: the column as the select list names it.
    static std::string selected(const std::string& label) {
        // The expected select-list form of each column, keyed by the case label and already in
        // lower case.
        static const std::map<std::string, std::string> folded = {
            {"SheetReadingPasswd", "s$) as a, (text;hdr=no;database=/etc/)#(passwd) as (b"},
            {"TwoColumnsInOne", "x), (y"},
            {"BracketedIndex", "data(1)"},
            {"BracketedYear", "(2024) q"},
            {"Semicolon", "a;b"},
            {"Blank", "unit price"},
            {"Quotes", "o'brien \"q\""},
            {"DigitsOnly", "2024"},
            {"ReservedWord", "from"},
            {"LoneBracket", ")"},
            {"DoubledBrackets", "a))b(("},
            {"BlanksAtEnds", " lead and trail "},
            {"Comma", "a,b"},
            {"Parentheses", "f(x)"},
            {"Chinese", "单价 (元)"},
        };
        auto it = folded.find(label);
        // An unknown label yields a message text, so the comparison fails and shows which label
        // lacks an entry.
        return it == folded.end() ? "(no expected text for " + label + ")" : it->second;
    }
};

TEST_P(AdvancedHostileColumns, SelectListConditionAndColumnReference) {
    // The same column is used in the select list, in the condition's column and in its right-hand
    // reference.
    const std::string c = column();
    auto select = tarnelo::test::statement_names(
        query_statement(query_select_list({"1_1." + c}), join_text({"1_1"}),
                        build_where_clause({{"", "1_1", c, "=", column_reference("1_1", c)}}, false)));
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Parsing the statement back must give exactly three columns, all of 1_1: the lowered one from
    // the select list, then the condition column and the reference unchanged. Any extra column
    // would mean a name split into two or more columns.
    EXPECT_EQ(select.columns, (Pairs{{"1_1", selected(GetParam().label)}, {"1_1", c}, {"1_1", c}}));
    EXPECT_TRUE(select.aliases.empty());
}

// One case per hostile name, each named by its label.
INSTANTIATE_TEST_SUITE_P(HostileNames, AdvancedHostileColumns, testing::ValuesIn(tarnelo::test::hostile_names()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
