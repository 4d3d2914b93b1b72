// Format: the named formats and the custom number and date formats.
#include <cmath>
#include <cstdio>

#include "engine/functions/internal.h"
#include "engine/functions/jet_functions.h"

namespace tarnelo::engine::functions::detail {

namespace {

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

std::string group_thousands(const std::string& digits) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// One section of a custom number format applied to a non-negative value.
std::string format_number_section(double value, std::string_view sec) {
    struct Tok {
        enum Kind { Zero, Hash, Point, Comma, Percent, Exp, Lit } kind;
        std::string text;  // Lit: text; Exp: "E+" / "E-" / "e+" / "e-"
    };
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
    int int_zero = 0, dec_zero = 0, dec_total = 0, exp_zero = 0;
    bool point = false, thousands = false, percent = false, in_exp = false, any_int = false;
    std::string exp_kind;
    for (std::size_t k = 0; k < toks.size(); ++k) {
        const auto& t = toks[k];
        if (t.kind == Tok::Exp) {
            in_exp = true;
            exp_kind = t.text;
            continue;
        }
        if (in_exp) {
            if (t.kind == Tok::Zero || t.kind == Tok::Hash) ++exp_zero;
            continue;
        }
        switch (t.kind) {
        case Tok::Zero:
        case Tok::Hash:
            if (point) {
                ++dec_total;
                if (t.kind == Tok::Zero) dec_zero = dec_total;
            } else {
                any_int = true;
                if (t.kind == Tok::Zero) ++int_zero;
            }
            break;
        case Tok::Point: point = true; break;
        case Tok::Comma:
            if (!point && any_int) thousands = true;
            break;
        case Tok::Percent: percent = true; break;
        default: break;
        }
    }
    if (percent) value *= 100;
    std::string int_text, frac_text, exp_text;
    if (!exp_kind.empty()) {
        int e = value == 0 ? 0 : static_cast<int>(std::floor(std::log10(value)));
        double mant = value == 0 ? 0 : value / std::pow(10.0, e);
        Decimal d = round_decimal(mant, dec_total, false);
        if (d.int_digits.size() > 1) {  // 9.99 rounded up to 10.0
            ++e;
            d = round_decimal(value / std::pow(10.0, e), dec_total, false);
        }
        int_text = d.int_digits;
        frac_text = d.frac_digits;
        std::string digits = std::to_string(std::abs(e));
        while (static_cast<int>(digits.size()) < exp_zero) digits.insert(digits.begin(), '0');
        exp_text = std::string(1, exp_kind[0]) + (e < 0 ? "-" : (exp_kind[1] == '+' ? "+" : "")) + digits;
    } else {
        Decimal d = round_decimal(value, dec_total, false);
        int_text = d.int_digits;
        frac_text = d.frac_digits;
    }
    while (static_cast<int>(frac_text.size()) > dec_zero && !frac_text.empty() && frac_text.back() == '0')
        frac_text.pop_back();
    if (int_text == "0" && int_zero == 0) int_text.clear();
    while (static_cast<int>(int_text.size()) < int_zero) int_text.insert(int_text.begin(), '0');
    if (thousands) int_text = group_thousands(int_text);

    std::string out;
    bool after_point = false, int_emitted = false, frac_emitted = false;
    in_exp = false;
    for (const auto& t : toks) {
        switch (t.kind) {
        case Tok::Zero:
        case Tok::Hash:
            if (in_exp) break;
            if (!after_point) {
                if (!int_emitted) out += int_text, int_emitted = true;
            } else if (!frac_emitted) {
                out += frac_text, frac_emitted = true;
            }
            break;
        case Tok::Point:
            if (in_exp) break;
            if (!int_emitted) out += int_text, int_emitted = true;
            out += '.';
            after_point = true;
            break;
        case Tok::Comma: break;
        case Tok::Percent: out += '%'; break;
        case Tok::Exp:
            if (!int_emitted) out += int_text, int_emitted = true;
            if (!frac_emitted) out += frac_text, frac_emitted = true;
            out += exp_text;
            in_exp = true;
            break;
        case Tok::Lit: out += t.text; break;
        }
    }
    return out;
}

const char* const kChineseDigits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二"};
const char* const kWeekdays[] = {"日", "一", "二", "三", "四", "五", "六"};

std::string two(long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02ld", v);
    return buf;
}

std::size_t run_length(std::string_view fmt, std::size_t i) {
    const char c = static_cast<char>(fold_ascii(fmt[i]));
    std::size_t n = 0;
    while (i + n < fmt.size() && fold_ascii(fmt[i + n]) == static_cast<unsigned char>(c)) ++n;
    return n;
}

bool starts_nocase(std::string_view s, std::size_t i, std::string_view lit) {
    return i + lit.size() <= s.size() && equal_ascii_nocase(s.substr(i, lit.size()), lit);
}

// Whether the next placeholder after position i is a seconds one (so "mm" before it means minutes).
bool seconds_follow(std::string_view fmt, std::size_t i) {
    for (; i < fmt.size(); ++i) {
        const char c = static_cast<char>(fold_ascii(fmt[i]));
        if (c == 's') return true;
        if (c == '"' || c == '\\' || is_date_format_char(c)) return false;
    }
    return false;
}

}  // namespace

std::string format_date(double serial, std::string_view fmt) {
    const DayTime dt = split_serial(serial);
    int y, mo, d;
    civil_from_day(dt.day, y, mo, d);
    const long h = static_cast<long>(dt.seconds / 3600), mi = static_cast<long>(dt.seconds / 60 % 60),
               s = static_cast<long>(dt.seconds % 60);
    const int weekday = static_cast<int>(((dt.day % 7) + 7 + 6) % 7);  // 0 Sunday; day 0 was a Saturday
    const long long jan1 = day_number(y, 1, 1);
    const long day_of_year = static_cast<long>(dt.day - jan1 + 1);

    bool twelve = false;
    for (std::size_t i = 0; i < fmt.size(); ++i)
        if (starts_nocase(fmt, i, "am/pm") || starts_nocase(fmt, i, "a/p") || starts_nocase(fmt, i, "ampm"))
            twelve = true;
    const long h12 = h % 12 == 0 ? 12 : h % 12;

    std::string out;
    bool after_hour = false;
    for (std::size_t i = 0; i < fmt.size();) {
        const char c = fmt[i];
        const char lc = static_cast<char>(fold_ascii(c));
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
        if (starts_nocase(fmt, i, "am/pm")) {
            const bool upper = c == 'A';
            out += h < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
            i += 5;
            continue;
        }
        if (starts_nocase(fmt, i, "a/p")) {
            const bool upper = c == 'A';
            out += h < 12 ? (upper ? "A" : "a") : (upper ? "P" : "p");
            i += 3;
            continue;
        }
        if (starts_nocase(fmt, i, "ampm")) {
            out += h < 12 ? "上午" : "下午";
            i += 4;
            continue;
        }
        if (!is_date_format_char(c)) {
            std::size_t q = i;
            next_char(fmt, q);
            out += fmt.substr(i, q - i);
            i = q;
            continue;
        }
        const std::size_t n = run_length(fmt, i);
        switch (lc) {
        case 'y':
            if (n >= 3)
                out += std::to_string(y);
            else if (n == 2)
                out += two(y % 100);
            else
                out += std::to_string(day_of_year);
            break;
        case 'm':
            if (n <= 2 && (after_hour || seconds_follow(fmt, i + n))) {
                out += n == 2 ? two(mi) : std::to_string(mi);
            } else if (n == 1) {
                out += std::to_string(mo);
            } else if (n == 2) {
                out += two(mo);
            } else if (n == 3) {
                out += std::to_string(mo) + "月";
            } else {
                out += std::string(kChineseDigits[mo]) + "月";
            }
            break;
        case 'd':
            if (n == 1)
                out += std::to_string(d);
            else if (n == 2)
                out += two(d);
            else if (n == 3)
                out += std::string("周") + kWeekdays[weekday];
            else if (n == 4)
                out += std::string("星期") + kWeekdays[weekday];
            else if (n == 5)
                out += std::to_string(y) + "/" + std::to_string(mo) + "/" + std::to_string(d);
            else
                out += std::to_string(y) + "年" + std::to_string(mo) + "月" + std::to_string(d) + "日";
            break;
        case 'h': {
            const long hv = twelve ? h12 : h;
            out += n >= 2 ? two(hv) : std::to_string(hv);
            break;
        }
        case 'n': out += n >= 2 ? two(mi) : std::to_string(mi); break;
        case 's': out += n >= 2 ? two(s) : std::to_string(s); break;
        case 'q': out += std::to_string((mo - 1) / 3 + 1); break;
        case 'w':
            if (n == 1) {
                out += std::to_string(weekday + 1);
            } else {
                const int jan1_weekday = static_cast<int>(((jan1 % 7) + 7 + 6) % 7);
                out += std::to_string((day_of_year - 1 + jan1_weekday) / 7 + 1);
            }
            break;
        case 'c': out += date_text(serial); break;
        case 't':
            if (n >= 5)
                out += std::to_string(h) + ":" + two(mi) + ":" + two(s);
            else
                out += fmt.substr(i, n);
            break;
        }
        after_hour = lc == 'h';
        i += n;
    }
    return out;
}

namespace {

std::optional<double> as_number(const FormatArg& v) {
    switch (v.kind) {
    case FormatArg::Integer: return static_cast<double>(v.i);
    case FormatArg::Real: return v.d;
    case FormatArg::Text: return text_to_number(v.text);
    case FormatArg::Null: break;
    }
    return std::nullopt;
}

std::optional<double> as_date(const FormatArg& v) {
    if (v.kind == FormatArg::Text) {
        if (auto d = text_to_date(v.text)) return d;
    }
    return as_number(v);
}

std::string plain_text(const FormatArg& v, bool is_date) {
    switch (v.kind) {
    case FormatArg::Integer: return is_date ? date_text(static_cast<double>(v.i)) : std::to_string(v.i);
    case FormatArg::Real: return is_date ? date_text(v.d) : number_text(v.d);
    case FormatArg::Text: return std::string(v.text);
    case FormatArg::Null: break;
    }
    return {};
}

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
