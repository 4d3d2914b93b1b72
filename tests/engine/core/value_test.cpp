/*
 * Checks the engine's date serial. Day 0 is 1899-12-30, one unit is one day, and the time is the
 * fraction. A negative serial stores its time away from zero, so -1.25 is day -1 (1899-12-29) at
 * 06:00. Dates and blobs are also turned into the text the file targets write.
 */
#include <gtest/gtest.h>

#include "engine/core/value.h"

using namespace tarnelo::engine;

TEST(DateSerial, KnownDays) {
    struct Case {
        int y, m, d, h, mi, s;
        double serial;
    } cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},    {1900, 1, 1, 0, 0, 0, 2.0},     {2009, 6, 8, 0, 0, 0, 39972.0},
        {2009, 6, 8, 12, 0, 0, 39972.5}, {1899, 12, 29, 6, 0, 0, -1.25}, {1970, 1, 1, 0, 0, 0, 25569.0},
    };
    // Each case is checked both ways: civil to serial, then serial back to year, month, day and
    // hour.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(date_serial(c.y, c.m, c.d, c.h, c.mi, c.s), c.serial) << c.y << "-" << c.m << "-" << c.d;
        CivilTime t = civil_from_serial(c.serial);
        EXPECT_EQ(t.year, c.y);
        EXPECT_EQ(t.month, c.m);
        EXPECT_EQ(t.day, c.d);
        EXPECT_EQ(t.hour, c.h);
    }
}

// The forms the text and dBASE targets write: a date without its time at midnight, bytes as hex.
TEST(DateSerial, TextOfTheFileTargets) {
    struct Case {
        double serial;
        const char* text;
    } cases[] = {
        {39972.0, "2009/6/8"},
        {39972.5, "2009/6/8 12:00:00"},
        {39972.0 + (9 * 3600 + 5 * 60 + 7) / 86400.0, "2009/6/8 9:05:07"},
        {39972.0 + 86399.6 / 86400.0, "2009/6/9"},  // rounded to the next midnight
        {0.25, "1899/12/30 6:00:00"},               // a time alone keeps its day
        {-1.25, "1899/12/29 6:00:00"},
    };
    // A time on day 0 keeps its date, 1899/12/30. A whole day prints no time at all.
    for (const auto& c : cases) EXPECT_EQ(date_time_text(c.serial), c.text) << c.serial;
    // Each byte becomes two upper-case hex digits, leading zero kept; an empty blob gives empty
    // text.
    EXPECT_EQ(blob_text(Blob{{0x00, 0xAB, 0x0F, 0xF0}}), "00AB0FF0");
    EXPECT_EQ(blob_text(Blob{}), "");
}

TEST(DateSerial, RoundsToTheSecondAcrossMidnight) {
    // 86399.6 seconds rounds to 86400, so the day rolls over to the 9th at 00:00:00 instead of
    // stopping at 23:59:59.
    CivilTime t = civil_from_serial(39972.0 + 86399.6 / 86400.0);
    EXPECT_EQ(t.day, 9);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.second, 0);
}
