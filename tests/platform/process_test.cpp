#include "platform/process/process.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace p = tarnelo::process;

TEST(ShellProcessPriority, ClassesMapOntoNiceValues) {
    struct Case {
        std::uint32_t cls;
        int nice;
    } cases[] = {{p::IDLE_PRIORITY_CLASS, 19},  {p::BELOW_NORMAL_PRIORITY_CLASS, 10},
                 {p::NORMAL_PRIORITY_CLASS, 0}, {p::ABOVE_NORMAL_PRIORITY_CLASS, -5},
                 {p::HIGH_PRIORITY_CLASS, -10}, {p::REALTIME_PRIORITY_CLASS, -20}};
    for (const auto& c : cases) {
        int nice = 99;
        EXPECT_TRUE(p::nice_value_of(c.cls, nice));
        EXPECT_EQ(nice, c.nice);
    }
    int nice = 0;
    EXPECT_FALSE(p::nice_value_of(0x1234, nice));
}

TEST(ShellProcessPriority, UnknownClassDoesNothing) {
    errno = 0;
    const int before = getpriority(PRIO_PROCESS, 0);
    EXPECT_EQ(p::set_process_priority(0, 7), 0);
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), before);
}

TEST(ShellProcessPriority, LoweringToTheCurrentOrLowerIsAccepted) {
    // Any process may keep or lower its own priority; idle is the lowest class.
    EXPECT_NE(p::set_process_priority(0, p::IDLE_PRIORITY_CLASS), 0);
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 19);
    // Raising back may be refused without privileges; the call must not fail otherwise.
    (void)p::set_process_priority(0, p::REALTIME_PRIORITY_CLASS);
}
