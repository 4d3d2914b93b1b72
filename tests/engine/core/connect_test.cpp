/*
 * Checks parse_connect. The text before the first semicolon becomes the lower-cased type, which
 * may be empty, and keys are found case-blind, DATABASE included.
 */
#include <gtest/gtest.h>

#include "engine/isam/driver.h"

using namespace tarnelo::isam;

TEST(ParseConnect, TypeAndKeys) {
    auto c = parse_connect("Excel 8.0;HDR=NO;IMEX=1;DATABASE=/tmp/a b.xls");
    EXPECT_EQ(c.type, "excel 8.0");
    EXPECT_EQ(c.get("HDR"), "NO");
    EXPECT_EQ(c.database(), "/tmp/a b.xls");
    auto a = parse_connect(";DATABASE=/x/y.mdb");
    EXPECT_EQ(a.type, "");
    EXPECT_EQ(a.database(), "/x/y.mdb");
    auto d = parse_connect("dBASE III;database=/d");
    EXPECT_EQ(d.type, "dbase iii");
    EXPECT_EQ(d.database(), "/d");
}
