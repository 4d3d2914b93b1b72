// Conversions between text, numbers and dates as the Basic runtime behind Jet does them.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/core/value.h"
#include "engine/functions/internal.h"
#include "engine/functions/jet_functions.h"

namespace tarnelo::engine::functions {
namespace detail {

// Decodes one UTF-8 sequence at pos and moves pos past it. A stray continuation byte, a cut-off
// sequence or a bad continuation byte comes back as its own byte value with pos moved by one, so
// callers always make progress. Example: C3 A9 gives len 2 and c = 0x03, then (0x03 << 6) | 0x29 =
// 0xE9.
char32_t next_char(std::string_view s, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    // The high bits of the lead byte give the sequence length. Bytes 0x80..0xBF cannot start a
    // sequence and get 0.
    int len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (len == 0 || pos + len > s.size()) {
        ++pos;
        return b0;
    }
    // 0x7F >> len masks off the length marker bits; for len 3 this keeps the low four bits of the
    // lead byte.
    char32_t c = b0 & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[pos + k]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return b0;
        }
        c = (c << 6) | (b & 0x3F);
    }
    pos += len;
    return c;
}

std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    // Counts code points the way next_char steps, so each byte it cannot decode counts as one
    // character.
    for (std::size_t p = 0; p < s.size(); ++n) next_char(s, p);
    return n;
}

// Turns a character index into a byte offset. An index past the end clamps to s.size().
std::size_t byte_offset_of_char(std::string_view s, std::size_t index) {
    std::size_t p = 0;
    for (std::size_t n = 0; n < index && p < s.size(); ++n) next_char(s, p);
    return p;
}

static std::string map_text(std::string_view s, char32_t (*f)(char32_t)) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t p = 0; p < s.size();) {
        const std::size_t start = p;
        const char32_t c = next_char(s, p);
        // A one-byte step that yields a value of 0x80 or more can only be next_char's fallback for
        // a byte it could not decode. Re-encoding that value would turn one byte into two, so the
        // raw byte is copied instead.
        if (p - start == 1 && c >= 0x80) {
            out += s[start];  // keep an invalid byte as it is
        } else {
            append_utf8(out, f(c));
        }
    }
    return out;
}

std::string upper_text(std::string_view s) { return map_text(s, upper_char); }
std::string lower_text(std::string_view s) { return map_text(s, lower_char); }

// Compares only through fold_ascii, so letters outside ASCII must match exactly.
bool equal_ascii_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
    return true;
}

// Truncates toward zero for the day and takes the time from the distance to that day, so the
// seconds never carry a sign. Example: 2.75 gives day 2 and 64800 seconds; -1.25 gives day -1 and
// 21600 seconds.
DayTime split_serial(double serial) {
    double day_part = std::trunc(serial);
    long long secs = std::llround(std::fabs(serial - day_part) * 86400.0);
    auto day = static_cast<long long>(day_part);
    // Rounding to the nearest second can reach a full day, as with a fraction of 0.9999999. That
    // day is carried away from zero so that seconds stay within 0..86399.
    if (secs >= 86400) {
        secs -= 86400;
        day += serial >= 0 ? 1 : -1;
    }
    return {day, secs};
}

// Inverse of split_serial: the time is added on non-negative days and subtracted on negative ones.
// For example, join_serial(-1, 21600) gives -1.25.
double join_serial(long long day, long long seconds) {
    const double frac = static_cast<double>(seconds) / 86400.0;
    return day >= 0 ? static_cast<double>(day) + frac : static_cast<double>(day) - frac;
}

long long day_number(int year, int month, int day) {
    return static_cast<long long>(engine::date_serial(year, month, day));
}

void civil_from_day(long long day, int& year, int& month, int& mday) {
    const CivilTime t = engine::civil_from_serial(static_cast<double>(day));
    year = t.year;
    month = t.month;
    mday = t.day;
}

bool serial_in_range(double serial) {
    // 100-01-01 .. 9999-12-31 23:59:59
    return std::isfinite(serial) && serial > -657435.0 && serial < 2958466.0;
}

// month must be 1..12 because it indexes the table directly. Leap years follow the Gregorian rule:
// 1900 has 28 February days and 2000 has 29.
int days_in_month(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
    return days[month - 1];
}

// Rounds in decimal on the 15 significant digits that %.14e prints, not on the binary value, so
// 2.675 to 2 places gives 2.68. Ties go to an even last digit when half_even is set, otherwise
// away from zero. A negative decimals rounds to tens or hundreds: 1234 with -2 gives "1200".
Decimal round_decimal(double abs_value, int decimals, bool half_even) {
    Decimal out;
    // 15 significant digits: d.dddddddddddddde±x
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", abs_value);
    std::string digits;
    // buf holds the leading digit, the point, 14 more digits, then 'e'. p stops on the 'e', so p +
    // 1 is the signed exponent.
    digits += buf[0];
    const char* p = buf + 2;
    while (*p >= '0' && *p <= '9') digits += *p++;
    const int exp10 = std::atoi(p + 1);  // value = 0.digits * 10^(exp10 + 1)
    // Position of the decimal point within digits: after (exp10 + 1) digits.
    int point = exp10 + 1;
    if (abs_value == 0) {
        digits = "0";
        point = 1;
    }
    // Keep digits up to `decimals` after the point; pad as needed.
    const int keep = point + decimals;  // number of digits kept from the front
    std::string kept;
    bool round_up = false;
    // A negative keep means the value is below a tenth of the last kept place. That is under half
    // of it, so the result is zero with no rounding.
    if (keep < 0) {
        kept = "";
    } else {
        kept = digits.substr(0, std::min<std::size_t>(keep, digits.size()));
        while (static_cast<int>(kept.size()) < keep) kept += '0';
        // When keep reaches past the available digits, zeros were padded and nothing is dropped,
        // so no rounding is needed.
        if (static_cast<std::size_t>(keep) < digits.size()) {
            const char next = digits[keep];
            bool rest_nonzero = false;
            for (std::size_t k = keep + 1; k < digits.size(); ++k) rest_nonzero |= digits[k] != '0';
            // A first dropped digit above 5, or a 5 with any nonzero digit after it, is more than
            // half. A 5 followed only by zeros is a tie.
            if (next > '5' || (next == '5' && rest_nonzero)) {
                round_up = true;
            } else if (next == '5') {
                // When keep is 0 nothing is kept and the last digit counts as 0. So 0.5 to 0
                // places gives 0 with half_even and 1 without, while 0.6 always gives 1.
                const int last = kept.empty() ? 0 : kept.back() - '0';
                round_up = half_even ? (last % 2 == 1) : true;
            }
        }
    }
    int shift = point;  // digits before the point within `kept`
    // The carry runs left through the 9s. If every digit was 9, a leading 1 is added and the point
    // moves right. Example: 9.96 to one place turns kept "99" into "100" with shift 2, giving
    // 10.0.
    if (round_up) {
        int k = static_cast<int>(kept.size()) - 1;
        while (k >= 0 && kept[k] == '9') kept[k--] = '0';
        if (k >= 0) {
            ++kept[k];
        } else {
            kept.insert(kept.begin(), '1');
            ++shift;
        }
    }
    // Split into integer and fraction parts.
    std::string int_part, frac_part;
    // With shift at or below zero, every kept digit lies after the point behind -shift zeros.
    // Example: 0.00123 to 4 places has point -2, keep 2 and kept "12", so frac is "0012".
    if (shift <= 0) {
        int_part = "0";
        frac_part = std::string(-shift, '0') + kept;
    } else if (static_cast<int>(kept.size()) <= shift) {
        int_part = kept + std::string(shift - kept.size(), '0');
    } else {
        int_part = kept.substr(0, shift);
        frac_part = kept.substr(shift);
    }
    if (decimals > 0) {
        frac_part.resize(decimals, '0');
    } else {
        frac_part.clear();
    }
    // Strips the leading zeros left by padding, leaving one "0" when the integer part is all
    // zeros.
    const auto nz = int_part.find_first_not_of('0');
    int_part = nz == std::string::npos ? "0" : int_part.substr(nz);
    out.int_digits = int_part;
    out.frac_digits = frac_part;
    return out;
}

}  // namespace detail

using namespace detail;

std::string number_text(double value) { return engine::number_text(value); }

// Gives the date as y/m/d with no padding and leaves out the time at exactly midnight. A time
// shows an unpadded hour with two-digit minutes and seconds.
std::string date_text(double serial) {
    const DayTime dt = split_serial(serial);
    char buf[64];
    const int h = static_cast<int>(dt.seconds / 3600), mi = static_cast<int>(dt.seconds / 60 % 60),
              s = static_cast<int>(dt.seconds % 60);
    // Day 0 (1899-12-30) carries no date: it reads as a time alone, "0:00:00" at midnight.
    if (dt.day == 0) {
        std::snprintf(buf, sizeof buf, "%d:%02d:%02d", h, mi, s);
        return buf;
    }
    int y, m, d;
    civil_from_day(dt.day, y, m, d);
    if (dt.seconds == 0) {
        std::snprintf(buf, sizeof buf, "%d/%d/%d", y, m, d);
    } else {
        std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d:%02d", y, m, d, h, mi, s);
    }
    return buf;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// &H / &O numbers take the width of Integer or Long, so &HFFFF is -1.
double radix_value(unsigned long long v) {
    // &H8000 becomes -32768 and &H10000 becomes 65536. Values wider than 32 bits are kept
    // unsigned.
    if (v <= 0xFFFF) return static_cast<double>(static_cast<std::int16_t>(v));
    if (v <= 0xFFFFFFFFull) return static_cast<double>(static_cast<std::int32_t>(v));
    return static_cast<double>(v);
}

// Reads &Hxx or &Oxx (or &digits as octal) at s; sets used to the bytes read (0 when none).
std::optional<double> read_radix(std::string_view s, std::size_t& used) {
    used = 0;
    if (s.size() < 2 || s[0] != '&') return std::nullopt;
    int base = 8;
    std::size_t p = 1;
    if (s[1] == 'h' || s[1] == 'H') {
        base = 16;
        p = 2;
    } else if (s[1] == 'o' || s[1] == 'O') {
        p = 2;
    }
    unsigned long long v = 0;
    const std::size_t start = p;
    for (; p < s.size(); ++p) {
        int d;
        const char c = s[p];
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        if (d >= base) break;
        // The value is checked before each digit is added, so v * base + d stays far inside 64
        // bits. A longer run of digits yields no number at all.
        if (v > (0xFFFFFFFFFFFFull)) return std::nullopt;
        v = v * base + d;
    }
    if (p == start) return std::nullopt;
    used = p;
    return radix_value(v);
}

}  // namespace

// Reads in the manner of Val. All blanks are removed first, so "1 2 3" reads as 123. Then a radix
// literal is tried, then the longest leading decimal number, and any trailing text is ignored, so
// "12abc" gives 12.
double val_number(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text)
        if (!is_blank(c)) s += c;
    std::size_t used = 0;
    if (auto r = read_radix(s, used)) return *r;
    std::size_t p = 0;
    std::string num;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) num += s[p++];
    bool any = false;
    while (p < s.size() && is_digit(s[p])) num += s[p++], any = true;
    if (p < s.size() && s[p] == '.') {
        num += s[p++];
        while (p < s.size() && is_digit(s[p])) num += s[p++], any = true;
    }
    // A lone sign or point, or text with no digits, gives 0 without calling strtod.
    if (!any) return 0;
    // D counts as an exponent marker like E, and is rewritten as 'e' for strtod. The marker is
    // kept only when digits follow, so "1e" and "1e+" both read as 1.
    if (p + 1 < s.size() && (s[p] == 'e' || s[p] == 'E' || s[p] == 'd' || s[p] == 'D')) {
        std::size_t q = p + 1;
        std::string e = "e";
        if (q < s.size() && (s[q] == '+' || s[q] == '-')) e += s[q++];
        if (q < s.size() && is_digit(s[q])) {
            while (q < s.size() && is_digit(s[q])) e += s[q++];
            num += e;
        }
    }
    return std::strtod(num.c_str(), nullptr);
}

// A strict form of the conversion: the whole trimmed text must form the number, otherwise nullopt.
// A sign may be followed by spaces. Results that are not finite, such as "1e999", are refused.
std::optional<double> text_to_number(std::string_view text) {
    std::string_view s = trim_blanks(text);
    if (s.empty()) return std::nullopt;
    std::size_t used = 0;
    if (auto r = read_radix(s, used)) {
        // A radix literal must use up the whole text, so "&H10x" fails instead of giving 16.
        if (used == s.size()) return r;
        return std::nullopt;
    }
    std::string num;
    std::size_t p = 0;
    if (s[p] == '+' || s[p] == '-') {
        num += s[p++];
        while (p < s.size() && s[p] == ' ') ++p;
    }
    bool any = false;
    // Commas are taken only after a first digit and then dropped, so "1,234" gives 1234 and ",5"
    // fails.
    while (p < s.size() && (is_digit(s[p]) || (s[p] == ',' && any))) {
        if (s[p] != ',') num += s[p];
        any = true;
        ++p;
    }
    if (p < s.size() && s[p] == '.') {
        num += s[p++];
        while (p < s.size() && is_digit(s[p])) num += s[p++], any = true;
    }
    if (!any) return std::nullopt;
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E' || s[p] == 'd' || s[p] == 'D')) {
        num += 'e';
        ++p;
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) num += s[p++];
        // Unlike val_number, a marker with no digits after it makes the whole text fail.
        if (p >= s.size() || !is_digit(s[p])) return std::nullopt;
        while (p < s.size() && is_digit(s[p])) num += s[p++];
    }
    if (p != s.size()) return std::nullopt;
    const double v = std::strtod(num.c_str(), nullptr);
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

namespace {

// A read position over a view. eat, eat_nocase and number leave p where it was when they match
// nothing, which lets the parsers below reset to a saved start.
struct Cursor {
    std::string_view s;
    std::size_t p = 0;
    bool done() const { return p >= s.size(); }
    void skip_spaces() {
        while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
    }
    bool eat(std::string_view lit) {
        if (s.substr(p, lit.size()) == lit) {
            p += lit.size();
            return true;
        }
        return false;
    }
    bool eat_nocase(std::string_view lit) {
        if (p + lit.size() <= s.size() && equal_ascii_nocase(s.substr(p, lit.size()), lit)) {
            p += lit.size();
            return true;
        }
        return false;
    }
    // Up to max_digits decimal digits; -1 when none.
    long number(int& ndigits, int max_digits = 9) {
        ndigits = 0;
        long v = 0;
        while (p < s.size() && is_digit(s[p]) && ndigits < max_digits) {
            v = v * 10 + (s[p++] - '0');
            ++ndigits;
        }
        return ndigits ? v : -1;
    }
};

// Years of one or two digits are windowed: 0..29 go to the 2000s and 30..99 to the 1900s, so "09"
// gives 2009 and "45" gives 1945. Three or more digits are taken as written, so "009" is year 9
// and valid_date then refuses it.
int window_year(long y, int ndigits) {
    if (ndigits <= 2) return y < 30 ? 2000 + static_cast<int>(y) : 1900 + static_cast<int>(y);
    return static_cast<int>(y);
}

bool valid_date(int y, int m, int d) {
    return y >= 100 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

bool is_letter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// An English month name or its first three letters ("Sept" too) at the cursor: 1 to 12, or 0 (cursor unchanged).
int read_month_name(Cursor& c) {
    static const char* const kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                          "july",    "august",   "september", "october", "november", "december"};
    std::size_t e = c.p;
    while (e < c.s.size() && is_letter(c.s[e])) ++e;
    const std::string_view word = c.s.substr(c.p, e - c.p);
    if (word.size() < 3) return 0;
    for (int i = 0; i < 12; ++i) {
        const std::string_view name = kMonths[i];
        const bool whole = word.size() == name.size(), short_form = word.size() == 3 || (i == 8 && word.size() == 4);
        if ((whole || short_form) && word.size() <= name.size() &&
            equal_ascii_nocase(word, name.substr(0, word.size()))) {
            c.p = e;
            return i + 1;
        }
    }
    return 0;
}

// Blanks, or one of - / . with blanks around it, between the parts of a date with a month name.
bool eat_date_gap(Cursor& c) {
    const std::size_t start = c.p;
    c.skip_spaces();
    if (!c.done() && (c.s[c.p] == '-' || c.s[c.p] == '/' || c.s[c.p] == '.')) {
        ++c.p;
        c.skip_spaces();
    }
    return c.p > start;
}

// "8 Jun 2009", "8-Jun-09", "June 8, 2009", "Jun 8 2009": false (cursor unchanged) when none is there.
bool read_named_month_date(Cursor& c, int& y, int& m, int& d) {
    const std::size_t start = c.p;
    int dd = 0, yd = 0;
    long day = -1, year = -1;
    int month = read_month_name(c);
    if (month) {
        if (eat_date_gap(c)) day = c.number(dd, 2);
    } else {
        day = c.number(dd, 2);
        if (day >= 0 && eat_date_gap(c)) month = read_month_name(c);
    }
    if (month && day >= 0) {
        const bool comma = c.eat(",");
        if (eat_date_gap(c) || comma) year = c.number(yd, 4);
    }
    if (!month || day < 0 || year < 0 || (!c.done() && is_digit(c.s[c.p]))) {
        c.p = start;
        return false;
    }
    y = window_year(year, yd), m = month, d = static_cast<int>(day);
    if (!valid_date(y, m, d)) {
        c.p = start;
        return false;
    }
    return true;
}

// A date part at the cursor; false (cursor unchanged) when there is none.
bool read_date(Cursor& c, int& y, int& m, int& d) {
    // Named months are tried first. Otherwise a leading number starts either the 年月日 form or a
    // numeric date whose two separators must be the same character, so "2009-06/08" fails.
    if (read_named_month_date(c, y, m, d)) return true;
    const std::size_t start = c.p;
    int n1d, n2d, n3d;
    const long n1 = c.number(n1d);
    if (n1 < 0) return false;
    // yyyy年m月d日
    if (c.eat("年")) {
        const long n2 = c.number(n2d, 2);
        if (n2 >= 0 && c.eat("月")) {
            const long n3 = c.number(n3d, 2);
            if (n3 >= 0) {
                c.eat("日");
                y = window_year(n1, n1d), m = static_cast<int>(n2), d = static_cast<int>(n3);
                if (valid_date(y, m, d)) return true;
            }
        }
        c.p = start;
        return false;
    }
    // With no separator right after the first number there is no date. The cursor is reset so that
    // text_to_date can read the text as a time, as in "10:30".
    if (c.done() || (c.s[c.p] != '-' && c.s[c.p] != '/' && c.s[c.p] != '.')) {
        c.p = start;
        return false;
    }
    const char sep = c.s[c.p++];
    const long n2 = c.number(n2d);
    if (n2 < 0 || c.done() || c.s[c.p] != sep) {
        c.p = start;
        return false;
    }
    ++c.p;
    const long n3 = c.number(n3d);
    if (n3 < 0) {
        c.p = start;
        return false;
    }
    if (n1d >= 3) {  // yyyy-m-d
        y = static_cast<int>(n1), m = static_cast<int>(n2), d = static_cast<int>(n3);
    } else {  // m/d/yyyy, read as d/m/yyyy when the first number is no month but the second is
        m = static_cast<int>(n1), d = static_cast<int>(n2), y = window_year(n3, n3d);
        // "13/6/2009" is no valid month/day but is valid as day/month, so it becomes June 13.
        // "6/8/2009" is valid both ways and stays month first.
        if (!valid_date(y, m, d) && valid_date(y, d, m)) std::swap(m, d);
    }
    // The digit limits are applied after reading, so "06/008/2009" fails even though 8 is a valid
    // day.
    if (n1d > 4 || n2d > 2 || n3d > 4 || !valid_date(y, m, d)) {
        c.p = start;
        return false;
    }
    return true;
}

// 0 none, 1 AM, 2 PM
int read_meridiem(Cursor& c) {
    // Full forms are tried before single letters, so "AM" is not read as "A" with "M" left over.
    if (c.eat_nocase("AM") || c.eat_nocase("A")) return 1;
    if (c.eat_nocase("PM") || c.eat_nocase("P")) return 2;
    if (c.eat("上午")) return 1;
    if (c.eat("下午")) return 2;
    return 0;
}

// Needs h:mm with an optional :ss. The colon keeps a bare number from being a time. A marker
// before the time (上午/下午) or after it (AM/PM) limits the hour to 1..12. Examples: "12:30 AM" gives
// 0:30, and "1:05 p" gives 13:05, which is 47100 seconds.
bool read_time(Cursor& c, long long& seconds) {
    const std::size_t start = c.p;
    int prefix = 0;
    if (c.eat("上午"))
        prefix = 1;
    else if (c.eat("下午"))
        prefix = 2;
    c.skip_spaces();
    int hd, md, sd = 0;
    const long h = c.number(hd, 2);
    if (h < 0 || !c.eat(":")) {
        c.p = start;
        return false;
    }
    const long mi = c.number(md, 2);
    if (mi < 0) {
        c.p = start;
        return false;
    }
    long s = 0;
    if (c.eat(":")) {
        s = c.number(sd, 2);
        if (s < 0) {
            c.p = start;
            return false;
        }
    }
    const std::size_t before_suffix = c.p;
    c.skip_spaces();
    int mer = prefix ? prefix : read_meridiem(c);
    // Without a marker, the position goes back to before the skipped spaces, so trailing blanks
    // are left for the caller.
    if (!mer) c.p = before_suffix;
    long hour = h;
    if (mer) {
        if (h < 1 || h > 12) {
            c.p = start;
            return false;
        }
        hour = (h % 12) + (mer == 2 ? 12 : 0);
    }
    if (hour > 23 || mi > 59 || s > 59) {
        c.p = start;
        return false;
    }
    seconds = hour * 3600 + mi * 60 + s;
    return true;
}

}  // namespace

// Accepts a date, a time, or a date followed by a time, and the trimmed text must be used up
// completely. A time alone lands on day 0 and a date alone at midnight.
std::optional<double> text_to_date(std::string_view text) {
    Cursor c{trim_blanks(text)};
    if (c.done()) return std::nullopt;
    int y = 0, m = 0, d = 0;
    long long secs = 0;
    const bool has_date = read_date(c, y, m, d);
    bool has_time = false;
    if (has_date) {
        const std::size_t before = c.p;
        c.skip_spaces();
        // A time after a date must be set off by blanks. Text glued straight onto the date leaves
        // has_time false and fails the end check below.
        if (c.p > before || c.done()) has_time = !c.done() && read_time(c, secs);
    } else {
        has_time = read_time(c, secs);
    }
    c.skip_spaces();
    if (!c.done() || (!has_date && !has_time)) return std::nullopt;
    const long long day = has_date ? day_number(y, m, d) : 0;
    return join_serial(day, secs);
}

}  // namespace tarnelo::engine::functions
