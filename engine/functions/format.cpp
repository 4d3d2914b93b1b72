// Format: the named formats and the custom number and date formats.
#include <cmath>
#include <cstdio>

#include "engine/functions/internal.h"
#include "engine/functions/jet_functions.h"

namespace tarnelo::engine::functions::detail {

namespace {

// Recognizes the placeholder letters of a date format in either case; split_sections is not
// involved, but is_date_format, seconds_follow and format_date all use it to tell date letters
// from literal text.
bool is_date_format_char(char c) {
    switch (c) {
    case 'y':
    case 'Y':
    case 'm':
    case 'M':
    case 'd':
    case 'D':
    case 'h':
    case 'H':
    case 'n':
    case 'N':
    case 's':
    case 'S':
    case 'q':
    case 'Q':
    case 'w':
    case 'W':
    case 'c':
    case 'C':
    case 't':
    case 'T': return true;
    default: return false;
    }
}

// Splits at ";" outside quotes and escapes.
std::vector<std::string_view> split_sections(std::string_view fmt) {
    // Walks the format once: a double quote toggles quoting, and a backslash outside quotes skips
    // the next byte, so an escaped or quoted ";" stays inside its section. Empty sections are
    // kept, and there is always at least one. For example, "0;;Z" gives "0", "" and "Z", and an
    // empty format gives one empty section.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        const char c = fmt[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '\\')
            ++i;
        else if (!quoted && c == ';') {
            out.push_back(fmt.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(fmt.substr(start));
    return out;
}

// Whether a custom format speaks of dates: it has date letters outside quotes and no digit placeholders.
bool is_date_format(std::string_view fmt) {
    // A '0' or '#' anywhere outside quotes and escapes makes the format numeric even when date
    // letters are present. For example, "0.00 d" is a number format, while "yyyy/m/d" is a date
    // format.
    bool date = false, number = false, quoted = false;
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        const char c = fmt[i];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '0' || c == '#')
            number = true;
        else if (is_date_format_char(c))
            date = true;
    }
    return date && !number;
}

// Puts a comma before each digit whose count from the right end is a multiple of three. For
// "1234567" (n = 7), commas go before i = 1 and i = 4, giving "1,234,567". The input must be bare
// digits, with no sign or point.
std::string group_thousands(const std::string& digits) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// A section of a custom number format read into placeholders and the literal texts between them.
struct NumberToken {
    // Zero and Hash are digit placeholders, Point is the decimal point, and Comma marks thousands
    // grouping. Percent multiplies by 100, Exp starts the exponent, and Lit is text copied as it
    // stands.
    enum Kind { Zero, Hash, Point, Comma, Percent, Exp, Lit } kind;
    std::string text;  // Lit: text; Exp: "E+" / "E-" / "e+" / "e-"
};

// Turns a section into one token per placeholder. "E" or "e" becomes an exponent token only when
// "+" or "-" follows it; otherwise it is literal. A quoted run becomes one Lit without its quotes,
// and an unclosed quote runs to the end. A backslash makes the span next_char steps over literal;
// a backslash at the very end is itself a literal. Other text is taken in the spans next_char
// steps over, so a character like "¥" in the Currency format stays one token.
std::vector<NumberToken> number_tokens(std::string_view sec) {
    using Tok = NumberToken;
    std::vector<Tok> toks;
    for (std::size_t i = 0; i < sec.size(); ++i) {
        const char c = sec[i];
        if (c == '0')
            toks.push_back({Tok::Zero, {}});
        else if (c == '#')
            toks.push_back({Tok::Hash, {}});
        else if (c == '.')
            toks.push_back({Tok::Point, {}});
        else if (c == ',')
            toks.push_back({Tok::Comma, {}});
        else if (c == '%')
            toks.push_back({Tok::Percent, {}});
        else if ((c == 'E' || c == 'e') && i + 1 < sec.size() && (sec[i + 1] == '+' || sec[i + 1] == '-')) {
            toks.push_back({Tok::Exp, std::string(sec.substr(i, 2))});
            ++i;
        } else if (c == '"') {
            const std::size_t close = sec.find('"', i + 1);
            const std::size_t end = close == std::string_view::npos ? sec.size() : close;
            toks.push_back({Tok::Lit, std::string(sec.substr(i + 1, end - i - 1))});
            i = end;
        } else if (c == '\\' && i + 1 < sec.size()) {
            std::size_t q = i + 1;
            next_char(sec, q);
            toks.push_back({Tok::Lit, std::string(sec.substr(i + 1, q - i - 1))});
            i = q - 1;
        } else {
            std::size_t q = i;
            next_char(sec, q);
            toks.push_back({Tok::Lit, std::string(sec.substr(i, q - i))});
            i = q - 1;
        }
    }
    return toks;
}

// What the placeholders of a section ask for.
struct NumberShape {
    int int_zero = 0;   // 0s before the point: the least integer digits
    int dec_zero = 0;   // decimals kept even when they are trailing zeros
    int dec_total = 0;  // decimals shown at most
    int exp_zero = 0;   // least exponent digits
    bool thousands = false, percent = false;
    std::string exp_kind;  // the exponent token's text; empty when there is none
};

// Placeholders after an exponent token count only as exponent digits. dec_zero is the position of
// the last '0' after the point, so "0.#0" keeps two decimals, like "0.00". A comma sets grouping
// only when it follows an integer placeholder before the point. For example, "#,##0.00" gives
// int_zero 1, dec_total 2, dec_zero 2 and thousands set.
NumberShape number_shape(const std::vector<NumberToken>& toks) {
    using Tok = NumberToken;
    NumberShape shape;
    bool point = false, in_exp = false, any_int = false;
    for (const auto& t : toks) {
        if (t.kind == Tok::Exp) {
            in_exp = true;
            shape.exp_kind = t.text;
            continue;
        }
        if (in_exp) {
            if (t.kind == Tok::Zero || t.kind == Tok::Hash) ++shape.exp_zero;
            continue;
        }
        switch (t.kind) {
        case Tok::Zero:
        case Tok::Hash:
            if (point) {
                ++shape.dec_total;
                if (t.kind == Tok::Zero) shape.dec_zero = shape.dec_total;
            } else {
                any_int = true;
                if (t.kind == Tok::Zero) ++shape.int_zero;
            }
            break;
        case Tok::Point: point = true; break;
        case Tok::Comma:
            if (!point && any_int) shape.thousands = true;
            break;
        case Tok::Percent: shape.percent = true; break;
        default: break;
        }
    }
    return shape;
}

// The texts a non-negative value shows in a shape: the integer digits (grouped when asked), the decimals, the
// exponent with its letter and sign.
struct NumberDigits {
    std::string int_text, frac_text, exp_text;
};

NumberDigits number_digits(double value, const NumberShape& shape) {
    NumberDigits out;
    if (!shape.exp_kind.empty()) {
        // The value must be non-negative, as the callers ensure. The mantissa is scaled into the
        // range 1 to 10, and zero keeps exponent 0.
        int e = value == 0 ? 0 : static_cast<int>(std::floor(std::log10(value)));
        double mant = value == 0 ? 0 : value / std::pow(10.0, e);
        Decimal d = round_decimal(mant, shape.dec_total, false);
        // When rounding carries into a second integer digit, the exponent rises by one and the
        // value is rounded again at the new scale. For example, 9.996 in "0.00E+00" becomes
        // 1.00E+01.
        if (d.int_digits.size() > 1) {  // 9.99 rounded up to 10.0
            ++e;
            d = round_decimal(value / std::pow(10.0, e), shape.dec_total, false);
        }
        out.int_text = d.int_digits;
        out.frac_text = d.frac_digits;
        // The exponent is padded with zeros up to the number of placeholders after the exponent
        // token. A minus sign is always shown, and a plus sign only for the "E+" and "e+" forms.
        // For example, 12345 in "0.00E+00" gives "1.23" and "E+04".
        std::string digits = std::to_string(std::abs(e));
        while (static_cast<int>(digits.size()) < shape.exp_zero) digits.insert(digits.begin(), '0');
        out.exp_text =
            std::string(1, shape.exp_kind[0]) + (e < 0 ? "-" : (shape.exp_kind[1] == '+' ? "+" : "")) + digits;
    } else {
        Decimal d = round_decimal(value, shape.dec_total, false);
        out.int_text = d.int_digits;
        out.frac_text = d.frac_digits;
    }
    std::string& frac_text = out.frac_text;
    // Trailing zero decimals are dropped only down to dec_zero. For example, 1.5 in "0.##" shows
    // "1.5", and in "0.00" it shows "1.50".
    while (static_cast<int>(frac_text.size()) > shape.dec_zero && !frac_text.empty() && frac_text.back() == '0')
        frac_text.pop_back();
    std::string& int_text = out.int_text;
    // With no '0' before the point, a zero integer part disappears, so 0.5 in "#.##" shows ".5".
    // Padding to int_zero happens before grouping, so the zeros get grouped too.
    if (int_text == "0" && shape.int_zero == 0) int_text.clear();
    while (static_cast<int>(int_text.size()) < shape.int_zero) int_text.insert(int_text.begin(), '0');
    if (shape.thousands) int_text = group_thousands(int_text);
    return out;
}

// The section's tokens with the digits in place: the integer digits at the first integer placeholder, the
// decimals at the first one behind the point, the exponent at its token; literals as they stand.
std::string place_digits(const std::vector<NumberToken>& toks, const NumberDigits& d) {
    using Tok = NumberToken;
    // Each digit text is written once, at its first chance; later placeholders of the same part
    // add nothing. Commas write nothing, because grouping is already in int_text. A point or an
    // exponent also writes any integer or decimal text that is still pending, so ".00" still shows
    // the integer part. For example, 1234.5 in "#,##0.00" gives "1,234.50".
    std::string out;
    bool after_point = false, int_emitted = false, frac_emitted = false, in_exp = false;
    for (const auto& t : toks) {
        switch (t.kind) {
        case Tok::Zero:
        case Tok::Hash:
            if (in_exp) break;
            if (!after_point) {
                if (!int_emitted) out += d.int_text, int_emitted = true;
            } else if (!frac_emitted) {
                out += d.frac_text, frac_emitted = true;
            }
            break;
        case Tok::Point:
            if (in_exp) break;
            if (!int_emitted) out += d.int_text, int_emitted = true;
            out += '.';
            after_point = true;
            break;
        case Tok::Comma: break;
        case Tok::Percent: out += '%'; break;
        case Tok::Exp:
            if (!int_emitted) out += d.int_text, int_emitted = true;
            if (!frac_emitted) out += d.frac_text, frac_emitted = true;
            out += d.exp_text;
            in_exp = true;
            break;
        case Tok::Lit: out += t.text; break;
        }
    }
    return out;
}

// One section of a custom number format applied to a non-negative value.
std::string format_number_section(double value, std::string_view sec) {
    // Percent scaling comes before rounding. For example, 0.125 in "0.0%" becomes 12.5 and shows
    // "12.5%".
    const std::vector<NumberToken> toks = number_tokens(sec);
    const NumberShape shape = number_shape(toks);
    if (shape.percent) value *= 100;
    return place_digits(toks, number_digits(value, shape));
}

// Indexed by month number, from 1 to 12, for the four-letter "mmmm" run. kWeekdays is indexed by
// DateParts::weekday, where 0 is Sunday.
const char* const kChineseDigits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二"};
const char* const kWeekdays[] = {"日", "一", "二", "三", "四", "五", "六"};

// Pads to at least two digits but never truncates: 7 gives "07" and 123 gives "123".
std::string two(long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02ld", v);
    return buf;
}

// Counts the adjacent letters equal to fmt[i] without regard to ASCII case, so "yyYy" is one run
// of four.
std::size_t run_length(std::string_view fmt, std::size_t i) {
    const char c = static_cast<char>(fold_ascii(fmt[i]));
    std::size_t n = 0;
    while (i + n < fmt.size() && fold_ascii(fmt[i + n]) == static_cast<unsigned char>(c)) ++n;
    return n;
}

// Checks the length first, so a literal running past the end of s gives false rather than an
// out-of-range substring.
bool starts_nocase(std::string_view s, std::size_t i, std::string_view lit) {
    return i + lit.size() <= s.size() && equal_ascii_nocase(s.substr(i, lit.size()), lit);
}

// Whether the next placeholder after position i is a seconds one (so "mm" before it means minutes).
bool seconds_follow(std::string_view fmt, std::size_t i) {
    // Looks past separators such as ":" to the next placeholder letter. 's' is tested before the
    // general placeholder check because 's' is also a date letter. A quote or an escape ends the
    // search. For example, "mm:ss" returns true, and "mm/dd" stops at 'd' and returns false.
    for (; i < fmt.size(); ++i) {
        const char c = static_cast<char>(fold_ascii(fmt[i]));
        if (c == 's') return true;
        if (c == '"' || c == '\\' || is_date_format_char(c)) return false;
    }
    return false;
}

// What the placeholders of a date format show of one serial.
struct DateParts {
    double serial;
    int year, month, day;
    long hour, minute, second;
    int weekday;  // 0 Sunday
    // Day number of 1 January of the displayed year; it is the base for day_of_year and the
    // week-of-year count.
    long long jan1;
    long day_of_year;
    bool twelve;  // the format has an AM/PM marker: hours count 1 to 12
};

// split_serial gives the whole day and the seconds within it. Adding 7 before the final modulo
// keeps days before day 0 in the range: day 0 gives 6 (Saturday), and day -1 gives 5 (Friday).
// twelve is set if any of the three AM/PM markers appears anywhere in the format.
DateParts date_parts(double serial, std::string_view fmt) {
    DateParts p{};
    p.serial = serial;
    const DayTime dt = split_serial(serial);
    civil_from_day(dt.day, p.year, p.month, p.day);
    p.hour = static_cast<long>(dt.seconds / 3600);
    p.minute = static_cast<long>(dt.seconds / 60 % 60);
    p.second = static_cast<long>(dt.seconds % 60);
    p.weekday = static_cast<int>(((dt.day % 7) + 7 + 6) % 7);  // day 0 was a Saturday
    p.jan1 = day_number(p.year, 1, 1);
    p.day_of_year = static_cast<long>(dt.day - p.jan1 + 1);
    for (std::size_t i = 0; i < fmt.size(); ++i)
        if (starts_nocase(fmt, i, "am/pm") || starts_nocase(fmt, i, "a/p") || starts_nocase(fmt, i, "ampm"))
            p.twelve = true;
    return p;
}

// An AM/PM marker at i: "AM/PM" and "A/P" in the case of their first letter, "AMPM" as 上午/下午. Returns its
// length, 0 when there is none.
std::size_t put_ampm(std::string_view fmt, std::size_t i, long hour, std::string& out) {
    // Only the exact first letter 'A' selects capitals, so "Am/Pm" gives "AM"/"PM" and "am/pm"
    // gives "am"/"pm". Hours 0 to 11 count as morning. The returned length lets format_date skip
    // the marker; a return of 0 lets the text be read as other characters.
    const bool upper = fmt[i] == 'A';
    if (starts_nocase(fmt, i, "am/pm")) {
        out += hour < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
        return 5;
    }
    if (starts_nocase(fmt, i, "a/p")) {
        out += hour < 12 ? (upper ? "A" : "a") : (upper ? "P" : "p");
        return 3;
    }
    if (starts_nocase(fmt, i, "ampm")) {
        out += hour < 12 ? "上午" : "下午";
        return 4;
    }
    return 0;
}

// A run of n placeholder letters lc at i, such as "yyyy" or "mm". after_hour: the run before it was an hour, so
// "m" means minutes.
void put_date_run(const DateParts& p, char lc, std::size_t n, std::string_view fmt, std::size_t i, bool after_hour,
                  std::string& out) {
    // y: three or more letters give the full year, two give the year modulo 100, and one gives the
    // day of the year (1 March 2009 gives 60). m: one or two letters mean minutes after an hour
    // run or before seconds; otherwise the month, with 3 and 4+ letters giving the 月 forms. d: 1
    // and 2 give the day, 3 and 4 the weekday forms, 5 the y/m/d text, and 6+ the 年月日 text.
    switch (lc) {
    case 'y':
        if (n >= 3)
            out += std::to_string(p.year);
        else if (n == 2)
            out += two(p.year % 100);
        else
            out += std::to_string(p.day_of_year);
        break;
    case 'm':
        if (n <= 2 && (after_hour || seconds_follow(fmt, i + n))) {
            out += n == 2 ? two(p.minute) : std::to_string(p.minute);
        } else if (n == 1) {
            out += std::to_string(p.month);
        } else if (n == 2) {
            out += two(p.month);
        } else if (n == 3) {
            out += std::to_string(p.month) + "月";
        } else {
            out += std::string(kChineseDigits[p.month]) + "月";
        }
        break;
    case 'd':
        if (n == 1)
            out += std::to_string(p.day);
        else if (n == 2)
            out += two(p.day);
        else if (n == 3)
            out += std::string("周") + kWeekdays[p.weekday];
        else if (n == 4)
            out += std::string("星期") + kWeekdays[p.weekday];
        else if (n == 5)
            out += std::to_string(p.year) + "/" + std::to_string(p.month) + "/" + std::to_string(p.day);
        else
            out += std::to_string(p.year) + "年" + std::to_string(p.month) + "月" + std::to_string(p.day) + "日";
        break;
    case 'h': {
        // In twelve-hour mode, hour 0 and hour 12 both show 12, and 13 shows 1.
        const long h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
        const long hv = p.twelve ? h12 : p.hour;
        out += n >= 2 ? two(hv) : std::to_string(hv);
        break;
    }
    case 'n': out += n >= 2 ? two(p.minute) : std::to_string(p.minute); break;
    case 's': out += n >= 2 ? two(p.second) : std::to_string(p.second); break;
    // Quarter from the month: May (5) gives (4 / 3) + 1 = 2.
    case 'q': out += std::to_string((p.month - 1) / 3 + 1); break;
    case 'w':
        if (n == 1) {
            out += std::to_string(p.weekday + 1);
        } else {
            // Weeks start on Sunday, and week 1 is the one holding 1 January. If 1 January is a
            // Thursday (weekday 4), then 4 January (day 4) gives (3 + 4) / 7 + 1 = 2.
            const int jan1_weekday = static_cast<int>(((p.jan1 % 7) + 7 + 6) % 7);
            out += std::to_string((p.day_of_year - 1 + jan1_weekday) / 7 + 1);
        }
        break;
    case 'c': out += date_text(p.serial); break;
    case 't':
        // Five or more "t" give an unpadded 24-hour time; shorter runs are copied as they stand.
        if (n >= 5)
            out += std::to_string(p.hour) + ":" + two(p.minute) + ":" + two(p.second);
        else
            out += fmt.substr(i, n);
        break;
    }
}

}  // namespace

// Quoted text and escaped characters are copied without their marks; an unclosed quote takes the
// rest of the format. AM/PM markers are tried before other text is copied. Literal text does not
// reset after_hour, so in "h:m" the "m" still follows the hour run and shows minutes.
std::string format_date(double serial, std::string_view fmt) {
    const DateParts parts = date_parts(serial, fmt);
    std::string out;
    bool after_hour = false;
    for (std::size_t i = 0; i < fmt.size();) {
        const char c = fmt[i];
        if (c == '"') {
            const std::size_t close = fmt.find('"', i + 1);
            const std::size_t end = close == std::string_view::npos ? fmt.size() : close;
            out += fmt.substr(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (c == '\\' && i + 1 < fmt.size()) {
            std::size_t q = i + 1;
            next_char(fmt, q);
            out += fmt.substr(i + 1, q - i - 1);
            i = q;
            continue;
        }
        if (const std::size_t marker = put_ampm(fmt, i, parts.hour, out)) {
            i += marker;
            continue;
        }
        if (!is_date_format_char(c)) {
            std::size_t q = i;
            next_char(fmt, q);
            out += fmt.substr(i, q - i);
            i = q;
            continue;
        }
        const char lc = static_cast<char>(fold_ascii(c));
        const std::size_t n = run_length(fmt, i);
        put_date_run(parts, lc, n, fmt, i, after_hour, out);
        after_hour = lc == 'h';
        i += n;
    }
    return out;
}

namespace {

// Text counts as a number only when text_to_number accepts it; Null gives no number.
std::optional<double> as_number(const FormatArg& v) {
    switch (v.kind) {
    case FormatArg::Integer: return static_cast<double>(v.i);
    case FormatArg::Real: return v.d;
    case FormatArg::Text: return text_to_number(v.text);
    case FormatArg::Null: break;
    }
    return std::nullopt;
}

// Text is first tried as a date and only then as a number; numbers are taken as serials.
std::optional<double> as_date(const FormatArg& v) {
    if (v.kind == FormatArg::Text) {
        if (auto d = text_to_date(v.text)) return d;
    }
    return as_number(v);
}

// With is_date set, numbers print as date text; text passes through unchanged, and Null gives an
// empty string.
std::string plain_text(const FormatArg& v, bool is_date) {
    switch (v.kind) {
    case FormatArg::Integer: return is_date ? date_text(static_cast<double>(v.i)) : std::to_string(v.i);
    case FormatArg::Real: return is_date ? date_text(v.d) : number_text(v.d);
    case FormatArg::Text: return std::string(v.text);
    case FormatArg::Null: break;
    }
    return {};
}

// A non-empty second section formats negatives by their absolute value with no sign added, so -5
// in "0;(0)" gives "(5)". Without it, "-" is put before the first section. Zero uses a non-empty
// third section when one exists, and everything else uses the first section.
std::string format_number(double v, std::string_view fmt) {
    const auto sections = split_sections(fmt);
    auto section = [&](std::size_t k) -> std::optional<std::string_view> {
        if (k < sections.size() && !sections[k].empty()) return sections[k];
        return std::nullopt;
    };
    if (v < 0) {
        if (auto s = section(1)) return format_number_section(-v, *s);
        return "-" + format_number_section(-v, sections[0]);
    }
    if (v == 0) {
        if (auto s = section(2)) return format_number_section(0, *s);
    }
    return format_number_section(v, sections[0]);
}

struct Named {
    const char* name;
    // The 'b' formats hold two words split at '|'; the others hold a format string that replaces
    // the name.
    char kind;  // 'n' number format, 'd' date format, 'b' boolean words
    const char* format;
};

const Named kNamed[] = {
    {"Currency", 'n', "¥#,##0.00;¥-#,##0.00"},
    {"Fixed", 'n', "0.00"},
    {"Standard", 'n', "#,##0.00"},
    {"Percent", 'n', "0.00%"},
    {"Scientific", 'n', "0.00E+00"},
    {"Yes/No", 'b', "Yes|No"},
    {"True/False", 'b', "True|False"},
    {"On/Off", 'b', "On|Off"},
    {"Long Date", 'd', "yyyy年m月d日"},
    {"Medium Date", 'd', "yy-mm-dd"},
    {"Short Date", 'd', "yyyy/m/d"},
    {"Long Time", 'd', "h:mm:ss"},
    {"Medium Time", 'd', "hh:mm AMPM"},
    {"Short Time", 'd', "hh:mm"},
};

}  // namespace

// Steps are taken in this order: Null gives no result, an empty format gives plain text, and then
// the general formats and named formats are tried (names are matched without regard to ASCII
// case). A nonzero number picks the first boolean word, and zero picks the second. A format made
// only of "<>@&" is a text format, where '>' wins over '<'. Date formats use their first section
// only. A value that cannot be read as a date in range or as a number falls back to plain text.
std::optional<std::string> format_value(const FormatArg& value, std::string_view fmt, bool is_date) {
    if (value.kind == FormatArg::Null) return std::nullopt;
    if (fmt.empty()) return plain_text(value, is_date);
    if (equal_ascii_nocase(fmt, "General Number")) {
        if (auto n = as_number(value)) return number_text(*n);
        return plain_text(value, false);
    }
    if (equal_ascii_nocase(fmt, "General Date")) {
        if (auto d = as_date(value); d && serial_in_range(*d)) return date_text(*d);
        return plain_text(value, false);
    }
    for (const auto& named : kNamed) {
        if (!equal_ascii_nocase(fmt, named.name)) continue;
        if (named.kind == 'b') {
            const auto n = as_number(value);
            if (!n) return plain_text(value, false);
            const std::string_view words = named.format;
            const auto bar = words.find('|');
            return std::string(*n != 0 ? words.substr(0, bar) : words.substr(bar + 1));
        }
        fmt = named.format;
        break;
    }
    // Text formats: > upper case, < lower case, @ and & placeholders.
    if (fmt.find_first_not_of("<>@&") == std::string_view::npos) {
        std::string text = plain_text(value, is_date);
        if (fmt.find('>') != std::string_view::npos) return upper_text(text);
        if (fmt.find('<') != std::string_view::npos) return lower_text(text);
        return text;
    }
    if (is_date_format(fmt)) {
        const auto d = as_date(value);
        if (!d || !serial_in_range(*d)) return plain_text(value, false);
        return format_date(*d, split_sections(fmt)[0]);
    }
    const auto n = as_number(value);
    if (!n) return plain_text(value, false);
    return format_number(*n, fmt);
}

}  // namespace tarnelo::engine::functions::detail
