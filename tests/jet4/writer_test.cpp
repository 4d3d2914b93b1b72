/*
 * Holds one empty Jet4 test, which passes with no checks.
 */
#include <gtest/gtest.h>
TEST(Jet4, Placeholder) {}
