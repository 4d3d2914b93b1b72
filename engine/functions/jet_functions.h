// Jet's functions, operators, aggregates and text collation as SQLite user functions.
//
// Contract with the SQL translator:
//   register_jet_functions(db) registers the collation kTextCollation and, under "jet_" + the Jet name lower-cased,
//   the scalar functions that function_catalog.h lists (it also tells the translator how to call them), and:
//     jet_like(value, pattern) -> 1 / 0 / NULL
//     jet_text(x, is_date)     -> the text Jet's & gives a value (NULL for Null)
//     aggregates jet_first(x), jet_last(x): the value of the first / last row in row order
//   Values follow the engine's storage: Text TEXT (UTF-8), integers INTEGER, Single/Double REAL, Currency REAL
//   (4 decimals), DateTime REAL day serial (1899-12-30 = 0), Bit INTEGER -1/0, Binary BLOB. Results use the same
//   storage (dates as REAL serials, booleans -1/0). Null rules are the Basic runtime's, function by function: a
//   Null where it takes any value passes through, a Null where it wants a number, a String or a date is
//   kInvalidUseOfNull. A failed conversion or a bad argument raises an SQL error with a Chinese message
//   (kTypeMismatch, kInvalidCall, kOverflow, kBadPattern, kOutOfStringSpace).
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace tarnelo::engine::functions {

inline constexpr const char* kTypeMismatch = "类型不匹配";
inline constexpr const char* kInvalidCall = "无效的过程调用或参数";
inline constexpr const char* kOverflow = "溢出";
inline constexpr const char* kBadPattern = "模式字符串无效";
inline constexpr const char* kOutOfStringSpace = "字符串空间不足";  // a result beyond the connection's length limit
inline constexpr const char* kInvalidUseOfNull = "无效使用 Null";

// Jet's text order and equality: letter case ignored for every letter that has one, trailing blanks ignored.
// Text columns are declared with it; the translator puts it on computed texts.
inline constexpr const char* kTextCollation = "JETTEXT";
int compare_jet_text(std::string_view a, std::string_view b);
// A text's sort key under that order: compare_jet_text(a, b) has the sign of the byte comparison of
// jet_text_key(a) and jet_text_key(b), so equal keys are equal texts (hashing, sorting by plain bytes).
std::string jet_text_key(std::string_view s);
void jet_text_key(std::string_view s, std::string& out);  // appended to out
// The SQL function of the key, kTextKeyFunction(x): NULL for NULL, any other value taken as its text.
inline constexpr const char* kTextKeyFunction = "jet_text_key";
// Registers kTextCollation and kTextKeyFunction alone (register_jet_functions does too), for connections that
// only copy the file.
void register_text_collation(sqlite3* db);

void register_jet_functions(sqlite3* db);

// The body of a Jet date literal (between the #s), also a text compared with a date: "6/8/2009" (m/d/yyyy;
// d/m/yyyy when the first number is no month), "2009-06-08", "2009/6/8", each with an optional time ("12:30:00",
// "12:30", "1:05 PM"), or a time alone; then the further forms CDate reads (text_to_date). Gives the day serial,
// or nothing when invalid.
std::optional<double> parse_date_literal(std::string_view body);

// CDate's rule for text: yyyy-m-d, yyyy/m/d, m/d/yyyy (also m/d/yy; d/m/yyyy when the first number is no month),
// yyyy年m月d日, English month names ("8 Jun 2009", "8-Jun-09", "June 8, 2009"), each with an optional time, or a
// time alone. Nothing when the text is no date.
std::optional<double> text_to_date(std::string_view text);

// Val's rule: the number at the start of the text (blanks skipped, "." as decimal point, &H / &O prefixes), 0 when
// there is none.
double val_number(std::string_view text);

// The rule of CDbl / CLng / IsNumeric for text: the whole text (blanks around it allowed, a sign, thousands
// commas, an exponent, &H / &O) must be a number.
std::optional<double> text_to_number(std::string_view text);

// The text Jet gives a number (at most 15 significant digits, no trailing zeros: "1.5", "3", "1E+20").
std::string number_text(double value);

// The text Jet gives a date serial: "yyyy/m/d" at midnight, "yyyy/m/d h:mm:ss" otherwise, and "h:mm:ss" alone on
// day 0 (1899-12-30), which Jet treats as a time without a date ("0:00:00" for 0).
std::string date_text(double serial);

}  // namespace tarnelo::engine::functions
