// Page tests as tables: each case is one row {setup, action, expected} run on a fresh fixture (a window wired
// as the program wires it), so that a fault fails the cases it touches, not one long script.
//   using Cases = tarnelo::test::PageCases<MyFixture>;
//   INSTANTIATE_TEST_SUITE_P(Group, MyCases, testing::Values(Cases::Case{"Name", setup, action, expected}),
//                            Cases::name);
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tarnelo::test {

template <class Fixture>
struct PageCases {
    using Step = std::function<void(Fixture&)>;

    struct Case {
        std::string name;
        Step setup, action, expected;
        friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
    };

    // The steps one after another, up to the first that fails fatally.
    static Step all(std::vector<Step> steps) {
        return [steps](Fixture& f) {
            for (const Step& s : steps) {
                s(f);
                if (testing::Test::HasFatalFailure()) return;
            }
        };
    }

    static void run(const Case& c, Fixture& f) {
        ASSERT_NO_FATAL_FAILURE(c.setup(f));
        ASSERT_NO_FATAL_FAILURE(c.action(f));
        c.expected(f);
    }

    static std::string name(const testing::TestParamInfo<Case>& i) { return i.param.name; }
};

}  // namespace tarnelo::test
