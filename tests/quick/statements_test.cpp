// The quick page's statements name exactly the compare and result columns they are given, whatever a
// column's name holds.
#include "engine/isam/driver.h"
#include "quick/compare.h"
#include "tests/support/hostile_names.h"
#include "tests/support/statement_names.h"
#include "tests/support/test_application.h"
#include "platform/ui/list_box.h"
#include "workspace/result_columns.h"

#include <gtest/gtest.h>

namespace {

using tarnelo::test::hostile_names;
using tarnelo::test::HostileName;
using tarnelo::test::statement_names;
using Pairs = std::vector<std::pair<std::string, std::string>>;
using Strings = std::vector<std::string>;

// Each test runs once per entry of hostile_names(), so every statement builder is checked against
// every hostile name.
class QuickStatements : public ::testing::TestWithParam<HostileName> {
protected:
    // A column's name as the import gives it (renamed as Jet renames it).
    std::string n() const { return tarnelo::isam::jet_column_name(GetParam().text); }
    // test_application() must come before the ListBox is made, since a widget needs the
    // QApplication. The list holds one item, "1_1.<name>", so the select list names one column.
    std::string select_list() {
        tarnelo::test::test_application();
        tarnelo::ui::ListBox list;
        list.add_item("1_1." + n());
        return tarnelo::workspace::build_select_list(list);
    }
};

// A name that escaped its brackets would add a table, an alias or an external database, or split
// into other columns. The parser must find exactly the expected tables, no aliases, and one (1_1
// or 2_1, name) pair per place the builder puts a column.
TEST_P(QuickStatements, CommonRowsAndMinus) {
    const std::string c1 = "1_1." + n(), c2 = "2_1." + n();
    // Three columns are expected: the select list's one column, then c1 and c2.
    auto common = statement_names(tarnelo::quick::common_rows_statement(select_list(), c1, c2));
    EXPECT_EQ(common.tables, (Strings{tarnelo::quick::kCommonRowsTable, "1_1", "2_1"}));
    EXPECT_EQ(common.columns, (Pairs{{"1_1", n()}, {"1_1", n()}, {"2_1", n()}}));
    EXPECT_TRUE(common.aliases.empty());
    // c1 and c2 are passed twice, so five columns are expected: the select item plus those four,
    // none lost or merged.
    auto minus = statement_names(
        tarnelo::quick::minus_statement(select_list(), tarnelo::quick::kTable1MinusTable2, c1, c2, c1, c2));
    EXPECT_EQ(minus.tables, (Strings{tarnelo::quick::kTable1MinusTable2, "1_1", "2_1"}));
    EXPECT_EQ(minus.columns, (Pairs{{"1_1", n()}, {"1_1", n()}, {"2_1", n()}, {"1_1", n()}, {"2_1", n()}}));
    EXPECT_TRUE(minus.aliases.empty());
}

// Four columns are expected here: the select item, c1, and 2_1 twice.
TEST_P(QuickStatements, SimilarRows) {
    auto names = statement_names(tarnelo::quick::similar_rows_statement(select_list(), "1_1." + n(), "2_1." + n()));
    EXPECT_EQ(names.tables, (Strings{tarnelo::quick::kSimilarRowsTable, "1_1", "2_1"}));
    EXPECT_EQ(names.columns, (Pairs{{"1_1", n()}, {"1_1", n()}, {"2_1", n()}, {"2_1", n()}}));
    EXPECT_TRUE(names.aliases.empty());
}

// The label names each instance, and PrintTo shows the hostile text itself in a failure.
INSTANTIATE_TEST_SUITE_P(HostileNames, QuickStatements, ::testing::ValuesIn(hostile_names()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
