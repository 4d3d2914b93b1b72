// Pieces shared by the function library's sources (not part of the translator's contract).
#pragma once

#include "platform/text/letter_case.h"
#include "platform/text/text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnelo::engine::functions::detail {

// UTF-8 walking. Invalid bytes count as one character each, so no input can stall a loop.
char32_t next_char(std::string_view s, std::size_t& pos);
std::size_t char_count(std::string_view s);
std::size_t byte_offset_of_char(std::string_view s, std::size_t index);  // s.size() when past the end
using tarnelo::text::append_utf8;

inline unsigned char fold_ascii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
// Simple (one character to one) case mappings of every letter that has a case.
using tarnelo::text::lower_char;
using tarnelo::text::upper_char;
// The form two characters share when they differ only in case.
inline char32_t fold_char(char32_t c) { return lower_char(c); }
std::string upper_text(std::string_view s);
std::string lower_text(std::string_view s);
// For keywords (intervals, format names): ASCII letters only.
bool equal_ascii_nocase(std::string_view a, std::string_view b);

// Texts with letter case ignored, character by character (trailing blanks count): <0, 0, >0.
int compare_nocase(std::string_view a, std::string_view b);
bool equal_nocase(std::string_view a, std::string_view b);
// Whether needle matches hay at byte pos, case ignored; end is set to the byte after the match.
bool match_nocase_at(std::string_view hay, std::size_t pos, std::string_view needle, std::size_t& end);
// Position (bytes) of needle in hay from byte from, case ignored; npos when absent.
std::size_t find_nocase(std::string_view hay, std::string_view needle, std::size_t from = 0);

// A date serial split into whole days (relative to 1899-12-30) and seconds of the day, rounded to the second.
struct DayTime {
    long long day;
    long long seconds;  // 0 .. 86399
};
DayTime split_serial(double serial);
double join_serial(long long day, long long seconds);
long long day_number(int year, int month, int day);  // days since 1899-12-30
void civil_from_day(long long day, int& year, int& month, int& mday);
bool serial_in_range(double serial);  // years 100 .. 9999
int days_in_month(int year, int month);

// Decimal digits of |value| rounded at the given number of decimals (negative: to tens, hundreds ...), working on
// the value's 15 significant digits so that 2.675 is a tie, as the Basic runtime sees it.
struct Decimal {
    std::string int_digits;   // without leading zeros, "0" when zero
    std::string frac_digits;  // exactly `decimals` digits (none when decimals <= 0)
};
Decimal round_decimal(double abs_value, int decimals, bool half_even);
// The value rounded half to even at the given number of decimals.
double round_half_even(double v, int decimals);

// Format's rendering; nullopt gives Null. error is set when the arguments are invalid.
struct FormatArg {
    enum Kind { Null, Integer, Real, Text } kind = Null;
    std::int64_t i = 0;
    double d = 0;
    std::string_view text;
};
std::optional<std::string> format_value(const FormatArg& value, std::string_view fmt, bool is_date);
std::string format_date(double serial, std::string_view fmt);

}  // namespace tarnelo::engine::functions::detail
