// Each resource bomb is imported as the read button imports a source: refused with a message that names the
// file and the limit, or read with the rows it really holds. Time and memory are printed by bench/bombs.
#include <gtest/gtest.h>

#include "bombs.h"
#include "engine/isam/driver.h"
#include "sql_test_support.h"

namespace {

using tarnelo::bombs::Bomb;

class BombTest : public ::testing::TestWithParam<Bomb> {
protected:
    void SetUp() override {
        tarnelo::isam::install_builtin_drivers();
        tarnelo::bombs::write_bomb(GetParam(), db_.dir);
    }
    sqltest::WorkDb db_;
};

TEST_P(BombTest, RefusedClearlyOrReadAsItIs) {
    const Bomb& b = GetParam();
    const std::string sql = "SELECT * INTO 1_1 FROM " + b.source(db_.dir);
    if (b.refusal.empty()) {
        db_.ok(sql);
        EXPECT_EQ(db_.rows("select count(*) from 1_1"), std::vector<std::string>{std::to_string(b.rows)});
        return;
    }
    const std::string message = db_.fails(sql);
    EXPECT_NE(message.find(b.refusal), std::string::npos) << message;
    const std::string file = b.name.substr(b.name.rfind('/') + 1);
    EXPECT_NE(message.find(file), std::string::npos) << message;
    EXPECT_EQ(message.find("bad_alloc"), std::string::npos);
}

// A million rows of 255 columns is a fair file, only a slow one to test; bench/bombs reads it.
std::vector<Bomb> tested() {
    std::vector<Bomb> out;
    for (const Bomb& b : tarnelo::bombs::bombs())
        if (b.name != "last_row.xlsx") out.push_back(b);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Bombs, BombTest, ::testing::ValuesIn(tested()), [](const auto& info) {
    std::string n;
    for (char c : info.param.name) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n;
});

}  // namespace

namespace tarnelo::bombs {
void PrintTo(const Bomb& b, std::ostream* os) { *os << b.name; }
}  // namespace tarnelo::bombs
