/*
 * Drives the SQL functions through SqlEval, which evaluates an expression and reports it by type.
 * As the expected strings show, the forms are "i:" integer, "r:" real, "t:" text, "NULL", or "E:"
 * followed by the error text raised. Most tests are tables for check_cases, one expression and its
 * expected result per row. Others set up rows with exec and read one value with query. Helpers
 * calls the parsing and formatting routines directly. The tables fix which error text each bad
 * input raises, as well as the results.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/value.h"
#include "engine/functions/jet_functions.h"
#include "sql_eval.h"

namespace fn = tarnelo::engine::functions;

namespace {

// Lengths and positions count characters, not bytes: jet_len('张三丰') is 3, and jet_left takes two
// whole characters. NULL text gives NULL. A negative count or a start of 0 raises the invalid-call
// error, and text that is no number as a count is a type mismatch. A number given as text, like
// '1', is converted. jet_len(12.5) measures its text form, four characters.
TEST(TextFunctions, Table) {
    SqlEval eval;
    // jet_instr gives 0 for a start past the end and 1 for an empty needle. Compare mode 0 is
    // binary, so 'b' is not found in 'aBc'. jet_replace errors on NULL instead of giving NULL. Its
    // fourth argument drops the text before that start: from 3, 'abcabc' keeps 'cabc' and gives
    // 'cxbc'. Its fifth argument caps the count at two. jet_trim removes spaces only, keeping a
    // tab. jet_hex takes 10.5 as 10 (A), shows -1 as 32-bit two's complement, and overflows at
    // 2^32.
    check_cases(eval, {
                          {"jet_len('abc')", "i:3"},
                          {"jet_len('张三丰')", "i:3"},
                          {"jet_len('')", "i:0"},
                          {"jet_len(NULL)", "NULL"},
                          {"jet_len(12.5)", "i:4"},
                          {"jet_left('张三丰', 2)", "t:张三"},
                          {"jet_left('abc', 10)", "t:abc"},
                          {"jet_left('abc', 0)", "t:"},
                          {"jet_left(NULL, 2)", "NULL"},
                          {"jet_left('abc', -1)", "E:无效的过程调用或参数"},
                          {"jet_right('张三丰', 2)", "t:三丰"},
                          {"jet_right('abc', 5)", "t:abc"},
                          {"jet_mid('张三丰abc', 3)", "t:丰abc"},
                          {"jet_mid('张三丰abc', 2, 3)", "t:三丰a"},
                          {"jet_mid('abc', 5)", "t:"},
                          {"jet_mid('abc', 0)", "E:无效的过程调用或参数"},
                          {"jet_mid('abc', 2, '1')", "t:b"},
                          {"jet_left('abc', 'x')", "E:类型不匹配"},
                          {"jet_trim('  a b  ')", "t:a b"},
                          {"jet_ltrim('  a ')", "t:a "},
                          {"jet_rtrim('  a ')", "t:  a"},
                          {"jet_trim(char(9) || 'a')", "t:\ta"},
                          {"jet_ucase('abc Ωé张')", "t:ABC ΩÉ张"},
                          {"jet_lcase('ABC ΩÉ张')", "t:abc ωé张"},
                          {"jet_ucase(NULL)", "NULL"},
                          {"jet_instr('abcabc', 'BC')", "i:2"},
                          {"jet_instr(3, 'abcabc', 'bc')", "i:5"},
                          {"jet_instr('张三丰', '丰')", "i:3"},
                          {"jet_instr('abc', 'x')", "i:0"},
                          {"jet_instr('abc', '')", "i:1"},
                          {"jet_instr('', 'a')", "i:0"},
                          {"jet_instr(9, 'abc', 'a')", "i:0"},
                          {"jet_instr('abc', NULL)", "NULL"},
                          {"jet_instr(1, 'aBc', 'b', 0)", "i:0"},
                          {"jet_instr(0, 'abc', 'a')", "E:无效的过程调用或参数"},
                          {"jet_replace('aXbxc', 'x', '-')", "t:a-b-c"},
                          {"jet_replace('张三张三', '三', '四')", "t:张四张四"},
                          {"jet_replace('abc', '', '-')", "t:abc"},
                          {"jet_replace(NULL, 'a', 'b')", "E:无效使用 Null"},
                          {"jet_replace('aaaa', 'a', 'b', 1, 2)", "t:bbaa"},
                          {"jet_replace('abcabc', 'a', 'x', 3)", "t:cxbc"},
                          {"jet_space(3)", "t:   "},
                          {"jet_space(-1)", "E:无效的过程调用或参数"},
                          {"jet_string(3, 'xy')", "t:xxx"},
                          {"jet_string(2, '张')", "t:张张"},
                          {"jet_string(3, 65)", "t:AAA"},
                          {"jet_strcomp('abc', 'ABC')", "i:0"},
                          {"jet_strcomp('abc', 'ABC', 0)", "i:1"},
                          {"jet_strcomp('a', 'b')", "i:-1"},
                          {"jet_strcomp('b', 'a')", "i:1"},
                          {"jet_strcomp('a', NULL)", "NULL"},
                          {"jet_strcomp('ab', 'a')", "i:1"},
                          {"jet_asc('A')", "i:65"},
                          {"jet_asc('张')", "i:24352"},
                          {"jet_asc('')", "E:无效的过程调用或参数"},
                          {"jet_chr(65)", "t:A"},
                          {"jet_chr(24352)", "t:张"},
                          {"jet_chr(-1)", "E:无效的过程调用或参数"},
                          {"jet_hex(255)", "t:FF"},
                          {"jet_hex(-1)", "t:FFFFFFFF"},
                          {"jet_hex(10.5)", "t:A"},
                          {"jet_hex(NULL)", "NULL"},
                          {"jet_hex(4294967296)", "E:溢出"},
                      });
}

// jet_val reads the leading number and skips blanks even between digits, so '  12 34abc' gives
// 1234. It stops at the first other character: '1,000' gives 1, and '1e' gives 1. '&HFFFF' is read
// as a signed 16-bit value, -1. Unlike most functions, it errors on NULL.
TEST(Conversions, Table) {
    // jet_str puts a space before a number that is not negative. jet_cstr shows 15 significant
    // digits, so 0.1 + 0.2 prints 0.3. Exponents use at least two digits. With the date flag 1, a
    // whole day prints only the date, and a zero day part prints only the time: -0.5 is day 0 at
    // 12:00.
    SqlEval eval;
    // Integer conversions round half to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. Text may
    // carry blanks and thousands separators. jet_clng overflows one past 2147483647, and jet_cint
    // overflows past 32767. jet_ccur rounds to four decimals, also half to even: 1.00005 gives 1
    // and 1.00015 gives 1.0002. jet_cbool gives -1 for true and accepts numeric text. jet_cdate
    // rejects 2009-02-29, and a time alone is a fraction: 13:30 is 13.5/24 = 0.5625. A number
    // flagged as a date is not numeric.
    check_cases(eval, {
                          {"jet_val('  12 34abc')", "r:1234"},
                          {"jet_val('1.5e3x')", "r:1500"},
                          {"jet_val('abc')", "r:0"},
                          {"jet_val('-3.25')", "r:-3.25"},
                          {"jet_val('&HFF')", "r:255"},
                          {"jet_val('&HFFFF')", "r:-1"},
                          {"jet_val('&O17')", "r:15"},
                          {"jet_val('1,000')", "r:1"},
                          {"jet_val('')", "r:0"},
                          {"jet_val(NULL)", "E:无效使用 Null"},
                          {"jet_val('1e')", "r:1"},
                          {"jet_val('.5')", "r:0.5"},
                          {"jet_str(3)", "t: 3"},
                          {"jet_str(-3)", "t:-3"},
                          {"jet_str(1.5)", "t: 1.5"},
                          {"jet_str('x')", "E:类型不匹配"},
                          {"jet_cstr(1.5)", "t:1.5"},
                          {"jet_cstr(3.0)", "t:3"},
                          {"jet_cstr(-1)", "t:-1"},
                          {"jet_cstr(NULL)", "E:无效使用 Null"},
                          {"jet_cstr(0.1 + 0.2)", "t:0.3"},
                          {"jet_cstr(1e20)", "t:1E+20"},
                          {"jet_cstr(1.5e-7)", "t:1.5E-07"},
                          {"jet_cstr(39972.0, 1)", "t:2009/6/8"},
                          {"jet_cstr(39972.5, 1)", "t:2009/6/8 12:00:00"},
                          {"jet_cstr(0.25, 1)", "t:6:00:00"},
                          {"jet_cstr(0, 1)", "t:0:00:00"},
                          {"jet_cstr(-0.5, 1)", "t:12:00:00"},
                          {"jet_cstr(1, 1)", "t:1899/12/31"},
                          {"jet_cstr(-1.25, 1)", "t:1899/12/29 6:00:00"},
                          {"jet_text(2, 0)", "t:2"},
                          {"jet_text('ab', 1)", "t:ab"},
                          {"jet_text(NULL, 0)", "NULL"},
                          {"jet_text(-1)", "t:-1"},
                          {"jet_clng(2.5)", "i:2"},
                          {"jet_clng(3.5)", "i:4"},
                          {"jet_clng(-2.5)", "i:-2"},
                          {"jet_clng(' 1,234 ')", "i:1234"},
                          {"jet_clng('x')", "E:类型不匹配"},
                          {"jet_clng(2147483648)", "E:溢出"},
                          {"jet_clng(NULL)", "E:无效使用 Null"},
                          {"jet_cint(32767.4)", "i:32767"},
                          {"jet_cint(32768)", "E:溢出"},
                          {"jet_cint('-7')", "i:-7"},
                          {"jet_cdbl('1.25')", "r:1.25"},
                          {"jet_cdbl('1e3')", "r:1000"},
                          {"jet_cdbl('')", "E:类型不匹配"},
                          {"jet_ccur(1.23456)", "r:1.2346"},
                          {"jet_ccur(1.00005)", "r:1"},
                          {"jet_ccur(1.00015)", "r:1.0002"},
                          {"jet_cbool(5)", "i:-1"},
                          {"jet_cbool(0)", "i:0"},
                          {"jet_cbool('True')", "i:-1"},
                          {"jet_cbool('false')", "i:0"},
                          {"jet_cbool('yes')", "E:类型不匹配"},
                          {"jet_cbool('2')", "i:-1"},
                          {"jet_cdate('2009-06-08')", "r:39972"},
                          {"jet_cdate('6/8/2009')", "r:39972"},
                          {"jet_cdate('2009/6/8 12:00')", "r:39972.5"},
                          {"jet_cdate('2009年6月8日')", "r:39972"},
                          {"jet_cdate('abc')", "E:类型不匹配"},
                          {"jet_cdate('2009-02-29')", "E:类型不匹配"},
                          {"jet_cdate(39972)", "r:39972"},
                          {"jet_cdate('13:30')", "r:0.5625"},
                          {"jet_isnumeric('1.5')", "i:-1"},
                          {"jet_isnumeric(' -1,000 ')", "i:-1"},
                          {"jet_isnumeric('1.5.5')", "i:0"},
                          {"jet_isnumeric('')", "i:0"},
                          {"jet_isnumeric(NULL)", "i:0"},
                          {"jet_isnumeric(3)", "i:-1"},
                          {"jet_isnumeric(39972.0, 1)", "i:0"},
                          {"jet_isnumeric('&H1F')", "i:-1"},
                          {"jet_isdate('2009-6-8')", "i:-1"},
                          {"jet_isdate('2009-13-8')", "i:0"},
                          {"jet_isdate('x')", "i:0"},
                          {"jet_isdate(NULL)", "i:0"},
                          {"jet_isdate(39972.0)", "i:0"},
                          {"jet_isdate(39972.0, 1)", "i:-1"},
                      });
}

// jet_int floors (-2.5 gives -3) and jet_fix truncates (-2.5 gives -2). An integer argument stays
// an integer.
TEST(Numbers, Table) {
    SqlEval eval;
    // jet_round decides the half on the decimal digits rather than on the binary double, so 2.675
    // gives 2.68 and 1.005 gives 1 (1.00, with 0 even). 0.125 gives 0.12 and 0.135 gives 0.14,
    // each to the even digit. Text such as '-4' or '2.5' becomes a real, while text that is no
    // number is a type mismatch.
    check_cases(eval, {
                          {"jet_abs(-3)", "i:3"},
                          {"jet_abs(-2.5)", "r:2.5"},
                          {"jet_abs('-4')", "r:4"},
                          {"jet_abs('x')", "E:类型不匹配"},
                          {"jet_abs(NULL)", "NULL"},
                          {"jet_int(-2.5)", "r:-3"},
                          {"jet_int(2.7)", "r:2"},
                          {"jet_fix(-2.5)", "r:-2"},
                          {"jet_fix(2.7)", "r:2"},
                          {"jet_int(7)", "i:7"},
                          {"jet_sgn(-0.1)", "i:-1"},
                          {"jet_sgn(0)", "i:0"},
                          {"jet_sgn(9)", "i:1"},
                          // banker's rounding, on the decimal value the user sees
                          {"jet_round(2.5)", "r:2"},
                          {"jet_round(3.5)", "r:4"},
                          {"jet_round(-2.5)", "r:-2"},
                          {"jet_round(0.5)", "r:0"},
                          {"jet_round(1.5)", "r:2"},
                          {"jet_round(2.4999)", "r:2"},
                          {"jet_round(0.125, 2)", "r:0.12"},
                          {"jet_round(0.135, 2)", "r:0.14"},
                          {"jet_round(2.675, 2)", "r:2.68"},
                          {"jet_round(1.005, 2)", "r:1"},
                          {"jet_round(1234.5678, 2)", "r:1234.57"},
                          {"jet_round(99.5)", "r:100"},
                          {"jet_round(7)", "i:7"},
                          {"jet_round(1.5, -1)", "E:无效的过程调用或参数"},
                          {"jet_round(NULL, 2)", "NULL"},
                          {"jet_round('2.5')", "r:2"},
                      });
}

// Parts are read from the serial after rounding to the second: 39972 + 59.6 s becomes 00:01:00, so
// the second is 0 and the minute is 1. Since day 0 is 12-30, day 1 is the 31st and day 2 is
// January 1.
TEST(Dates, PartsAndSerials) {
    SqlEval eval;
    // jet_dateserial rolls over: month 13 of 2009 is 2010-01-01, 40179, and day 0 is the month's
    // last day, so 2009-03-00 is 02-28, 39872. 1900-02-29 lands on March 1, so 1900 is no leap
    // year. Year 9 means 2009. Year 10000 and NULL both raise errors.
    check_cases(eval, {
                          {"jet_year(39972.5)", "i:2009"},
                          {"jet_month(39972.5)", "i:6"},
                          {"jet_day(39972.5)", "i:8"},
                          {"jet_hour(39972.5)", "i:12"},
                          {"jet_minute(39972.5 + 1.0/1440*5)", "i:5"},
                          {"jet_second(39972 + 59.6/86400)", "i:0"},
                          {"jet_minute(39972 + 59.6/86400)", "i:1"},
                          {"jet_year('2009-6-8')", "i:2009"},
                          {"jet_year('x')", "E:类型不匹配"},
                          {"jet_year(NULL)", "NULL"},
                          // around the epoch: negative serials keep a positive time fraction
                          {"jet_year(0)", "i:1899"},
                          {"jet_day(0)", "i:30"},
                          {"jet_day(-1.25)", "i:29"},
                          {"jet_hour(-1.25)", "i:6"},
                          {"jet_day(1)", "i:31"},
                          {"jet_day(2)", "i:1"},
                          {"jet_month(2)", "i:1"},
                          {"jet_hour(-0.5)", "i:12"},
                          // leap years
                          {"jet_dateserial(2000, 2, 29)", "r:36585"},
                          {"jet_month(jet_dateserial(1900, 2, 29))", "i:3"},
                          {"jet_dateserial(2009, 13, 1)", "r:40179"},
                          {"jet_dateserial(2009, 3, 0)", "r:39872"},
                          {"jet_day(jet_dateserial(2008, 3, 0))", "i:29"},
                          {"jet_dateserial(9, 6, 8)", "r:39972"},
                          {"jet_dateserial(1899, 12, 30)", "r:0"},
                          {"jet_dateserial(1899, 12, 29)", "r:-1"},
                          {"jet_dateserial(10000, 1, 1)", "E:无效的过程调用或参数"},
                          {"jet_dateserial(2009, 1, NULL)", "E:无效使用 Null"},
                      });
}

TEST(Dates, AddAndDiff) {
    SqlEval eval;
    const std::string d = "39972.5";  // 2009-06-08 12:00, a Monday
    // jet_dateadd clamps to the month's end: Jan 31 plus a month, or 2008-02-29 plus a year, is
    // 2009-02-28. Going back one second from 0 gives 1899-12-29 23:59:59, stored as -1 -
    // 0.99998842592593 because negative serials carry their time away from zero. Year 9000 passes
    // 9999 and errors. jet_datediff counts boundaries crossed, not time elapsed: 0.2 days across
    // midnight is 1. 'w' counts whole 7-day spans (13 days gives 1), while 'ww' counts week starts
    // crossed. From -1.25 to 0 is 18 hours, 64800 s.
    check_cases(eval, {
                          {"jet_dateadd('d', 1, 39972.5)", "r:39973.5"},
                          {"jet_dateadd('D', -2, 39972)", "r:39970"},
                          {"jet_dateadd('m', 1, jet_cdate('2009-01-31'))", "r:39872"},  // 2009-02-28
                          {"jet_dateadd('yyyy', 1, jet_cdate('2008-02-29'))", "r:39872"},
                          {"jet_dateadd('q', 1, jet_cdate('2009-1-15'))", "r:39918"},
                          {"jet_dateadd('ww', 1, 39972)", "r:39979"},
                          {"jet_dateadd('h', 13, 39972.5)", "r:39973.0416666667"},
                          {"jet_dateadd('n', 90, 0)", "r:0.0625"},
                          {"jet_dateadd('s', -1, 0)", "r:-1.99998842592593"},  // 1899-12-29 23:59:59
                          {"jet_dateadd('h', -6, 0)", "r:-1.75"},
                          {"jet_dateadd('d', 1, -1.25)", "r:0.25"},
                          {"jet_dateadd('x', 1, 0)", "E:无效的过程调用或参数"},
                          {"jet_dateadd('yyyy', 9000, 0)", "E:无效的过程调用或参数"},
                          {"jet_dateadd('d', NULL, 0)", "E:无效使用 Null"},
                          {"jet_datediff('d', 39972.9, 39973.1)", "i:1"},
                          {"jet_datediff('yyyy', jet_cdate('2008-12-31'), jet_cdate('2009-1-1'))", "i:1"},
                          {"jet_datediff('m', jet_cdate('2009-1-31'), jet_cdate('2009-2-1'))", "i:1"},
                          {"jet_datediff('q', jet_cdate('2009-3-31'), jet_cdate('2009-4-1'))", "i:1"},
                          {"jet_datediff('h', jet_cdate('2009-1-1 1:59'), jet_cdate('2009-1-1 2:00'))", "i:1"},
                          {"jet_datediff('n', 0, 1)", "i:1440"},
                          {"jet_datediff('s', -1.25, 0)", "i:64800"},
                          {"jet_datediff('d', 1, -1)", "i:-2"},
                          {"jet_datediff('d', '2009-6-8', '2009-6-10')", "i:2"},
                          {"jet_datediff('w', 39972, 39985)", "i:1"},
                          {"jet_datediff('w', 39972, 39986)", "i:2"},
                          // Sundays crossed: Sat 2009-06-13 -> Sun 2009-06-14 crosses one
                          {"jet_datediff('ww', 39977, 39978)", "i:1"},
                          {"jet_datediff('ww', 39978, 39984)", "i:0"},
                          {"jet_datediff('ww', 39972, 39973, 3)", "i:1"},  // weeks starting on Tuesday
                          {"jet_datediff('y', 39972, 40337)", "i:365"},
                          {"jet_datediff('d', NULL, 1)", "NULL"},
                      });
}

TEST(Dates, NowAndDate) {
    SqlEval eval;
    const std::string now = eval("jet_now()");
    const std::string today = eval("jet_date()");
    // Both values are parsed from after their two-character "r:" tag.
    ASSERT_EQ(now.rfind("r:", 0), 0u);
    const double n = std::stod(now.substr(2)), t = std::stod(today.substr(2));
    // jet_date has no time part.
    EXPECT_EQ(t, std::floor(t));
    EXPECT_GE(n, t);
    EXPECT_LT(n, t + 1.0001);
    EXPECT_GT(t, 45000);  // after 2023
}

// Named formats: Currency puts ¥ before the minus sign. In patterns, 0 forces a digit and # drops
// it, so '#.##' on 0.5 gives '.5'. A comma groups thousands and % multiplies by 100. Sections
// split by ; cover positive, negative and zero, and the negative section drops the sign. Unlike
// jet_round, halves round away from zero here: 0.125 gives 0.13 and 2.5 gives 3. The carry of
// 999.96 gives 1000.0. Text that is no number passes through unchanged, and '>' upper-cases text.
TEST(Format, NumbersTable) {
    SqlEval eval;
    check_cases(eval, {
                          {"jet_format(1234.5, 'General Number')", "t:1234.5"},
                          {"jet_format(1234.5, 'Fixed')", "t:1234.50"},
                          {"jet_format(1234.5, 'Standard')", "t:1,234.50"},
                          {"jet_format(0.1234, 'Percent')", "t:12.34%"},
                          {"jet_format(-1234.5, 'Standard')", "t:-1,234.50"},
                          {"jet_format(1234.5, 'Scientific')", "t:1.23E+03"},
                          {"jet_format(1234.5, 'Currency')", "t:¥1,234.50"},
                          {"jet_format(-1234.5, 'Currency')", "t:¥-1,234.50"},
                          {"jet_format(0, 'Yes/No')", "t:No"},
                          {"jet_format(-1, 'True/False')", "t:True"},
                          {"jet_format(3.14159, '0.00')", "t:3.14"},
                          {"jet_format(0.125, '0.00')", "t:0.13"},
                          {"jet_format(2.5, '0')", "t:3"},
                          {"jet_format(1234567, '#,##0')", "t:1,234,567"},
                          {"jet_format(1234567.891, '#,##0.00')", "t:1,234,567.89"},
                          {"jet_format(5, '000')", "t:005"},
                          {"jet_format(0.5, '#.##')", "t:.5"},
                          {"jet_format(0.256, '0.0%')", "t:25.6%"},
                          {"jet_format(-5, '0;(0)')", "t:(5)"},
                          {"jet_format(0, '0;(0);\"零\"')", "t:零"},
                          {"jet_format(12, '\"第\"0\"名\"')", "t:第12名"},
                          {"jet_format('12.5', '0.0')", "t:12.5"},
                          {"jet_format('abc', '0.00')", "t:abc"},
                          {"jet_format(NULL, '0.00')", "NULL"},
                          {"jet_format(1.5)", "t:1.5"},
                          {"jet_format(1.5, '')", "t:1.5"},
                          {"jet_format(12345, '0.00E+00')", "t:1.23E+04"},
                          {"jet_format(0.00012, '0.0E-00')", "t:1.2E-04"},
                          {"jet_format(999.96, '0.0')", "t:1000.0"},
                          {"jet_format('abc', '>')", "t:ABC"},
                      });
}

TEST(Format, DatesTable) {
    SqlEval eval;
    const std::string d = "39972.5208333333";  // 2009-06-08 12:30:00, a Monday
    // mm after h means minutes, nn is always minutes, and q is the quarter. Weekday and month
    // names come out in Chinese. AM/PM keeps the case it is written in. The flag 1 marks a date,
    // so an empty or NULL format falls back to the general date. A backslash keeps the next
    // character literally. 2000-02-29 is day 60 of the year, weekday 3 counting Sunday as 1, and
    // week 10, since it follows nine Sundays.
    check_cases(eval, {
                          {"jet_format(39972.5208333333, 'yyyy-mm-dd')", "t:2009-06-08"},
                          {"jet_format(39972.5208333333, 'yyyy/m/d')", "t:2009/6/8"},
                          {"jet_format(39972.5208333333, 'hh:mm:ss')", "t:12:30:00"},
                          {"jet_format(39972.5208333333, 'yyyy-mm-dd hh:nn:ss')", "t:2009-06-08 12:30:00"},
                          {"jet_format(39972.5208333333, 'yyyymmdd')", "t:20090608"},
                          {"jet_format(39972.5208333333, 'h:mm AM/PM')", "t:12:30 PM"},
                          {"jet_format(39972.0625, 'hh:mm am/pm')", "t:01:30 am"},
                          {"jet_format(39972.5208333333, 'yy-m-d q')", "t:09-6-8 2"},
                          {"jet_format(39972.5208333333, 'dddd')", "t:星期一"},
                          {"jet_format(39972.5208333333, 'mmmm')", "t:六月"},
                          {"jet_format(39972.5208333333, 'Short Date')", "t:2009/6/8"},
                          {"jet_format(39972.5208333333, 'Long Date')", "t:2009年6月8日"},
                          {"jet_format(39972.5208333333, 'Short Time')", "t:12:30"},
                          {"jet_format(39972.5208333333, 'General Date')", "t:2009/6/8 12:30:00"},
                          {"jet_format(39972.5208333333, '', 1)", "t:2009/6/8 12:30:00"},
                          {"jet_format(39972, NULL, 1)", "t:2009/6/8"},
                          {"jet_format('2009-6-8', 'yyyy\\年m\\月')", "t:2009年6月"},
                          {"jet_format('x', 'yyyy')", "t:x"},
                          {"jet_format(0, 'yyyy-mm-dd')", "t:1899-12-30"},
                          {"jet_format(-1.25, 'yyyy-mm-dd hh:nn')", "t:1899-12-29 06:00"},
                          {"jet_format(36585, 'yyyy-mm-dd y w ww')", "t:2000-02-29 60 3 10"},
                      });
}

TEST(Aggregates, FirstAndLastInRowOrder) {
    SqlEval eval;
    // Group 1 holds 'b', 'a', 'c' in that row order; group 2 holds NULL, then 5.
    eval.exec("create table t(g int, v); insert into t values(1,'b'),(1,'a'),(2,NULL),(2,5),(1,'c');");
    EXPECT_EQ(eval.query("select jet_first(v) from t"), "t:b");
    EXPECT_EQ(eval.query("select jet_last(v) from t"), "t:c");
    // jet_first counts a NULL row as a value, so group 2 gives NULL although 5 follows.
    EXPECT_EQ(eval.query("select jet_first(v) from t where g = 2"), "NULL");
    EXPECT_EQ(eval.query("select jet_last(v) from t where g = 2"), "i:5");
    // Over no rows both aggregates give NULL.
    EXPECT_EQ(eval.query("select jet_first(v) from t where g = 9"), "NULL");
    // coalesce makes group 2's NULL first visible as '-'; the expected text bc,-5 joins each
    // group's first and last.
    EXPECT_EQ(
        eval.query(
            "select group_concat(coalesce(f, '-') || l, ',') from (select g, jet_first(v) f, jet_last(v) l from t group by g)"),
        "t:bc,-5");
}

TEST(Helpers, DateLiteralsAndTextRules) {
    struct Case {
        const char* text;
        // nullopt means the text must be rejected.
        std::optional<double> serial;
    } cases[] = {
        {"6/8/2009", 39972},
        {"2009-06-08", 39972},
        {"2009/6/8", 39972},
        {"6/8/2009 12:30:00", 39972.5208333333},
        {"2009-06-08 1:05 PM", 39972 + (13 * 60 + 5) / 1440.0},
        {"12:00 AM", 0},
        {"12:30", 0.5208333333},
        {"1:05 pm", (13 * 60 + 5) / 1440.0},
        {"2/29/2000", 36585},
        {"2/29/1900", std::nullopt},
        {"12/29/1899", -1},
        {"6/8/09", 39972},
        {"13/8/2009", 40038},  // no month first: day and month change places
        {"13/13/2009", std::nullopt},
        {"8 Jun 2009", 39972},
        {"8-jun-09", 39972},
        {"June 8, 2009", 39972},
        {"Jun 8 2009 13:30", 39972 + 13.5 / 24},
        {"8 Sept 2009", 40064},
        {"31 Jun 2009", std::nullopt},
        {"8 Ju 2009", std::nullopt},
        {"Juni 8 2009", std::nullopt},
        {"June 2009", std::nullopt},
        {"2009-06-08 25:00", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"2009-06-08x", std::nullopt},
        {"13:00 PM", std::nullopt},
        {" 2009-6-8 ", 39972},
        {"2009年6月8日 下午1:05", 39972 + (13 * 60 + 5) / 1440.0},
    };
    for (const auto& c : cases) {
        // The month comes first unless the first number exceeds 12. Then day and month swap, so
        // 13/8/2009 is August 13, 40038. Two-digit years join 2000. English month names are
        // accepted in full, as three letters, or as Sept, but not other spellings. A day is
        // required. Trailing text, hour 25, 13:00 PM and 1900-02-29 are all rejected, while
        // surrounding blanks are allowed.
        const auto got = fn::parse_date_literal(c.text);
        ASSERT_EQ(got.has_value(), c.serial.has_value()) << c.text;
        // The tolerance is there because 12:30 is written as a rounded decimal.
        if (got) { EXPECT_NEAR(*got, *c.serial, 1e-9) << c.text; }
        const auto cdate = fn::text_to_date(c.text);
        // text_to_date is only checked to accept and reject the same texts.
        EXPECT_EQ(cdate.has_value(), c.serial.has_value()) << c.text;
    }
    // Blanks between digits are skipped, as in jet_val.
    EXPECT_DOUBLE_EQ(fn::val_number(" 1 2.5 x"), 12.5);
    EXPECT_EQ(fn::text_to_number("1,234.5"), 1234.5);
    EXPECT_FALSE(fn::text_to_number("1 2").has_value());
    // Grouping commas are accepted between digits but not in front.
    EXPECT_FALSE(fn::text_to_number(",1").has_value());
    EXPECT_EQ(fn::number_text(-0.0), "0");
    EXPECT_EQ(fn::number_text(123456789012345.0), "123456789012345");
    // Fifteen digits print in full. A sixteenth switches to exponent form with 15 significant
    // digits.
    EXPECT_EQ(fn::number_text(1234567890123456.0), "1.23456789012346E+15");
    EXPECT_EQ(fn::date_text(tarnelo::engine::date_serial(2024, 2, 29, 23, 59, 59)), "2024/2/29 23:59:59");
}

}  // namespace

namespace {

TEST(TextFunctions, ResultsStayWithinTheLengthLimit) {
    SqlEval eval;
    // The limit is in bytes. Spaces fill 1000 exactly, and 1001 fails. '张' takes three bytes, so
    // 400 of them need 1200. Replacing ten a's with 200 spaces each would need 2000.
    sqlite3_limit(eval.db(), SQLITE_LIMIT_LENGTH, 1000);
    // The c_str() pointer comes from a temporary that lives to the end of the check_cases call.
    check_cases(eval, {
                          {"jet_space(1000)", std::string("t:" + std::string(1000, ' ')).c_str()},
                          {"jet_space(1001)", "E:字符串空间不足"},
                          {"jet_string(400, '张')", "E:字符串空间不足"},
                          {"jet_replace('aaaaaaaaaa', 'a', jet_space(200))", "E:字符串空间不足"},
                      });
}

}  // namespace
