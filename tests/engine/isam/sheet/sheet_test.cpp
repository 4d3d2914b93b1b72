/*
 * Tests the sheet reader, which turns rows of typed cells into named, typed columns and rows of
 * values. A grid of cells feeds the reader through GridRows, and read() collects the columns and
 * every row while counting how often the row source factory is called. That count shows how many
 * passes the reader made over the sheet. The tests cover header naming, the used range, type
 * choice from scanned rows, text forms of numbers and dates, and spooling of the second pass.
 */
#include "engine/isam/sheet/sheet.h"

#include <gtest/gtest.h>

using namespace tarnelo::isam;
using namespace tarnelo::isam::sheet;
using Kind = Cell::Kind;

namespace {

// Cells are built as kind, numeric value, text, and shown text. The shown text of a number is what
// a column that turns to Text keeps; a number without one is made into text by number_text, as
// num(3) becoming "3" shows.
Cell num(double v, std::string shown = {}) { return {Kind::Number, v, {}, std::move(shown)}; }
Cell txt(std::string s) { return {Kind::Text, 0, std::move(s), {}}; }
Cell date(double serial) { return {Kind::Date, serial, {}, {}}; }
Cell cur(double v) { return {Kind::Currency, v, {}, {}}; }
// A Bool cell stores 1.0 or 0.0, and the reader hands back -1 or 0 as an integer.
Cell boolean(bool b) { return {Kind::Bool, b ? 1.0 : 0.0, {}, {}}; }
Cell err(std::string s) { return {Kind::Error, 0, std::move(s), {}}; }
Cell empty() { return {}; }

using Grid = std::vector<std::vector<Cell>>;

// Each next_row copies the next grid row and returns false once all rows are given. The grid is
// held by reference, so it must outlive the object. Each new instance starts again at the top,
// which lets every factory call replay the whole sheet.
class GridRows : public SheetRows {
public:
    explicit GridRows(const Grid& g) : g_(g) {}
    bool next_row(std::vector<Cell>& cells) override {
        if (i_ >= g_.size()) return false;
        cells = g_[i_++];
        return true;
    }

private:
    const Grid& g_;
    size_t i_ = 0;
};

struct Read {
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
    int opens = 0;
};

// The factory lambda counts each open in r.opens, and header chooses whether the first row names
// the columns.
Read read(const Grid& g, bool header) {
    Read r;
    auto reader = make_sheet_reader(
        [&] {
            ++r.opens;
            return std::make_unique<GridRows>(g);
        },
        header, false);
    r.columns = reader->columns();
    std::vector<Value> row;
    while (reader->next(row)) r.rows.push_back(row);
    return r;
}

std::vector<std::string> names(const Read& r) {
    std::vector<std::string> out;
    for (const auto& c : r.columns) out.push_back(c.name);
    return out;
}

// A default Value is the null that empty cells and padding compare against.
const Value null{};

}  // namespace

// Names trace as follows: "a" stays; the empty header takes its position, F2; dots become '#'; "A"
// clashes with "a" regardless of case and becomes A2; a later "a" cannot take a2 without clashing
// with A2, so it becomes a3; the number header uses its shown text.
TEST(SheetReader, HeaderNames) {
    Grid g = {{txt("a"), empty(), txt(".x."), txt("A"), txt("a1"), txt("a"), num(3, "3")}, {num(1)}};
    auto r = read(g, true);
    EXPECT_EQ(names(r), (std::vector<std::string>{"a", "F2", "#x#", "A2", "a1", "a3", "3"}));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0], Value(1.0));
    // With a header the reader opens the source twice, once per pass.
    EXPECT_EQ(r.opens, 2);
}

// Without a header, names run F1..Fn where n is the widest row, here 3, and shorter rows are
// padded with null.
TEST(SheetReader, NoHeaderNamesAndFirstRowIsData) {
    Grid g = {{txt("a"), txt("b")}, {txt("c"), empty(), txt("d")}};
    auto r = read(g, false);
    EXPECT_EQ(names(r), (std::vector<std::string>{"F1", "F2", "F3"}));
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0], (std::vector<Value>{std::string("a"), std::string("b"), null}));
    EXPECT_EQ(r.rows[1], (std::vector<Value>{std::string("c"), null, std::string("d")}));
}

TEST(SheetReader, UsedRangeRunsToLastValue) {
    // Empty rows inside stay as all-null rows, trailing empty rows and empty texts count for nothing,
    // a header beyond the data widens the range.
    Grid g = {{txt("x"), txt("y"), txt("z")}, {num(1)}, {}, {num(2), txt("")}, {empty(), empty()}, {txt("")}};
    auto r = read(g, true);
    // The data is at most two cells wide, and its second cell is an empty text, so only the
    // three-cell header gives three columns.
    ASSERT_EQ(r.columns.size(), 3u);
    // Three rows remain: {1}, the empty row as all nulls, and {2, ""}; the two trailing rows hold
    // only empty cells or empty text and are dropped.
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.rows[1], (std::vector<Value>{null, null, null}));
    EXPECT_EQ(r.rows[2], (std::vector<Value>{2.0, null, null}));
    EXPECT_EQ(r.columns[2].type, JetType::Text);
}

// With no rows at all, either header mode still gives one column F1 and no data.
TEST(SheetReader, EmptySheetIsOneColumnWithoutRows) {
    for (bool header : {true, false}) {
        auto r = read({}, header);
        EXPECT_EQ(names(r), std::vector<std::string>{"F1"});
        EXPECT_TRUE(r.rows.empty());
    }
}

// Each case is a single column headed "c" with one data row per cell, so the type comes only from
// that column's cells.
TEST(SheetReader, TypesFromScannedRows) {
    struct Case {
        const char* what;
        std::vector<Cell> cells;  // one per data row of a single column
        JetType type;
        std::vector<Value> values;
    };
    // 256 characters is one past the 255 of a Text column, so that case becomes Memo.
    std::string long_text(256, 'x');
    std::string cjk_255;
    // 255 copies of a three-byte character make 765 bytes, yet the column stays Text, so the limit
    // counts characters, not bytes.
    for (int i = 0; i < 255; ++i) cjk_255 += "表";
    std::vector<Case> cases = {
        {"numbers", {num(1.5), num(-2)}, JetType::Double, {1.5, -2.0}},
        {"dates", {date(40000.5), date(1)}, JetType::DateTime, {40000.5, 1.0}},
        {"currency rounds to four decimals", {cur(1.23456)}, JetType::Currency, {1.2346}},
        {"number and currency", {num(1), cur(2.5)}, JetType::Double, {1.0, 2.5}},
        {"booleans", {boolean(true), boolean(false)}, JetType::Bit, {std::int64_t(-1), std::int64_t(0)}},
        {"text", {txt("a"), txt("b")}, JetType::Text, {std::string("a"), std::string("b")}},
        {"255 Chinese characters stay Text", {txt(cjk_255)}, JetType::Text, {cjk_255}},
        {"long text", {txt("a"), txt(long_text)}, JetType::Memo, {std::string("a"), long_text}},
        {"mixed keeps every value as text",
         {num(1.5, "1.5"), txt("b"), num(3), date(39972), boolean(true), err("#N/A")},
         JetType::Text,
         {std::string("1.5"), std::string("b"), std::string("3"), std::string("2009/6/8"), std::string("TRUE"),
          std::string("#N/A")}},
        {"empty cells stay null", {num(1), empty(), num(2)}, JetType::Double, {1.0, null, 2.0}},
    };
    for (const auto& c : cases) {
        Grid g = {{txt("c")}};
        for (const auto& cell : c.cells) g.push_back({cell});
        auto r = read(g, true);
        ASSERT_EQ(r.columns.size(), 1u) << c.what;
        EXPECT_EQ(r.columns[0].type, c.type) << c.what;
        // Every Text column is reported with size 255.
        if (c.type == JetType::Text) { EXPECT_EQ(r.columns[0].size, 255) << c.what; }
        ASSERT_EQ(r.rows.size(), c.values.size()) << c.what;
        for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(r.rows[i][0], c.values[i]) << c.what << " row " << i;
    }
}

TEST(SheetReader, LaterValueThatDoesNotFitMakesColumnText) {
    // Eight numbers decide Double; the text in the tenth row turns the whole column to Text, nothing is lost.
    // A column empty in the scanned rows is Text, and later numbers are kept as their text.
    Grid g = {{txt("n"), txt("late")}};
    for (int i = 0; i < 9; ++i) g.push_back({num(i + 0.25)});
    g.push_back({txt("ten"), num(7, "7")});
    g.push_back({num(11), date(39972)});
    auto r = read(g, true);
    EXPECT_EQ(r.columns[0].type, JetType::Text);
    EXPECT_EQ(r.columns[1].type, JetType::Text);
    ASSERT_EQ(r.rows.size(), 11u);
    // Rows read before the misfit are also given as text; these cells have no shown text, so 0 +
    // 0.25 becomes "0.25" through number_text.
    EXPECT_EQ(r.rows[0][0], Value(std::string("0.25")));
    EXPECT_EQ(r.rows[9][0], Value(std::string("ten")));
    EXPECT_EQ(r.rows[10][0], Value(std::string("11")));
    EXPECT_EQ(r.rows[9][1], Value(std::string("7")));
    EXPECT_EQ(r.rows[10][1], Value(std::string("2009/6/8")));
    EXPECT_EQ(r.rows[0][1], null);
}

// Ten short texts decide Text, and a 300-character value after them still turns the column to Memo
// and comes back whole.
TEST(SheetReader, LaterLongTextMakesMemo) {
    Grid g = {{txt("t")}};
    for (int i = 0; i < 10; ++i) g.push_back({txt("short")});
    g.push_back({txt(std::string(300, 'y'))});
    auto r = read(g, true);
    EXPECT_EQ(r.columns[0].type, JetType::Memo);
    EXPECT_EQ(std::get<std::string>(r.rows.back()[0]).size(), 300u);
}

// number_text keeps 15 significant digits, so 0.1 + 0.2 loses its binary tail. Negative zero
// prints as "0", and large magnitudes use the E+ form.
TEST(SheetText, Numbers) {
    EXPECT_EQ(number_text(1.5), "1.5");
    EXPECT_EQ(number_text(12), "12");
    EXPECT_EQ(number_text(-0.0), "0");
    EXPECT_EQ(number_text(0.1 + 0.2), "0.3");  // 15 significant digits, as Jet makes text of a number
    EXPECT_EQ(number_text(1e20), "1E+20");
}

// date_text counts days from serial 0, which is 1899/12/30, and prints months and days without
// leading zeros. A fraction adds the time (0.5 is 12:00:00); a serial below one shows only the
// time; a serial far out of range falls back to the number form.
TEST(SheetText, Dates) {
    EXPECT_EQ(date_text(39972), "2009/6/8");
    EXPECT_EQ(date_text(39972.5), "2009/6/8 12:00:00");
    EXPECT_EQ(date_text(0.25), "6:00:00");
    EXPECT_EQ(date_text(0), "1899/12/30");
    EXPECT_EQ(date_text(1e300), "1E+300");
}

// spool_second_pass wraps the factory so that the reader's second pass replays rows kept from the
// first, and the source is opened only once. Names and rows must equal those of the plain two-open
// read, including nulls, text, dates, booleans and errors.
TEST(SheetReader, SpooledSecondPassGivesTheSameRows) {
    Grid g = {{txt("a"), txt("b"), txt("c")},
              {num(1.5, "1.5"), empty(), txt("表")},
              {},
              {boolean(true), date(39972), err("#DIV/0!")}};
    Read plain = read(g, true);
    Read spooled;
    auto reader = make_sheet_reader(spool_second_pass([&] {
                                        ++spooled.opens;
                                        return std::make_unique<GridRows>(g);
                                    }),
                                    true, false);
    spooled.columns = reader->columns();
    std::vector<Value> row;
    while (reader->next(row)) spooled.rows.push_back(row);
    EXPECT_EQ(spooled.opens, 1);  // the sheet itself is decoded once
    EXPECT_EQ(names(spooled), names(plain));
    EXPECT_EQ(spooled.rows, plain.rows);
}
