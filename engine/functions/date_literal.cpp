// Dates as Jet SQL writes them between #s and as text compared with a date: m/d/yyyy (d/m/yyyy when the first
// number is no month), yyyy-m-d, yyyy/m/d, each with an optional time (h:mm[:ss] [AM|PM]), or a time alone; and
// the further forms CDate reads (month names, yyyy年m月d日).
#include <cctype>
#include <utility>

#include "engine/core/value.h"
#include "engine/functions/jet_functions.h"

namespace tarnelo::engine::functions {

namespace {

bool read_int(std::string_view s, size_t& i, int& v, int max_digits = 4) {
    size_t b = i;
    v = 0;
    while (i < s.size() && std::isdigit((unsigned char)s[i]) && i - b < (size_t)max_digits) v = v * 10 + (s[i++] - '0');
    return i > b;
}

void skip_blanks(std::string_view s, size_t& i) {
    while (i < s.size() && s[i] == ' ') ++i;
}

bool parse_time(std::string_view s, size_t& i, double& frac) {
    int h, m = 0, sec = 0;
    size_t save = i;
    if (!read_int(s, i, h, 2)) return false;
    if (i >= s.size() || s[i] != ':') {
        i = save;
        return false;
    }
    ++i;
    if (!read_int(s, i, m, 2)) return false;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!read_int(s, i, sec, 2)) return false;
    }
    skip_blanks(s, i);
    if (i + 1 < s.size() &&
        (s.substr(i, 2) == "AM" || s.substr(i, 2) == "am" || s.substr(i, 2) == "PM" || s.substr(i, 2) == "pm")) {
        bool pm = s[i] == 'P' || s[i] == 'p';
        if (h < 1 || h > 12) return false;
        if (h == 12) h = 0;
        if (pm) h += 12;
        i += 2;
    }
    if (h > 23 || m > 59 || sec > 59) return false;
    frac = (h * 3600 + m * 60 + sec) / 86400.0;
    return true;
}

}  // namespace

namespace {

bool parse_numeric_date(std::string_view text, double& serial);

}  // namespace

std::optional<double> parse_date_literal(std::string_view body) {
    double serial;
    if (parse_numeric_date(body, serial)) return serial;
    // Month names ("8 Jun 2009", "June 8, 2009") and yyyy年m月d日 as CDate reads them.
    return text_to_date(body);
}

namespace {

bool parse_numeric_date(std::string_view text, double& serial) {
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    size_t i = 0;
    double frac = 0;
    if (parse_time(s, i, frac)) {
        if (i != s.size()) return false;
        serial = frac;
        return true;
    }
    int a, b, c;
    i = 0;
    if (!read_int(s, i, a)) return false;
    if (i >= s.size() || (s[i] != '/' && s[i] != '-')) return false;
    char sep = s[i++];
    if (!read_int(s, i, b)) return false;
    if (i >= s.size() || s[i] != sep) return false;
    ++i;
    if (!read_int(s, i, c)) return false;
    int y, m, d;
    if (a > 31) {
        y = a;
        m = b;
        d = c;
    }  // yyyy-mm-dd, yyyy/mm/dd
    else {
        m = a;
        d = b;
        y = c;
        if (y < 100) y += y < 30 ? 2000 : 1900;
        // Read as d/m/yyyy when the first number is no month but the second is.
        if (m > 12 && d >= 1 && d <= 12) std::swap(m, d);
    }  // m/d/yyyy
    if (m < 1 || m > 12 || d < 1) return false;
    static const int mdays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > mdays[m - 1] || (m == 2 && d == 29 && !leap)) return false;
    if (y < 100 || y > 9999) return false;
    skip_blanks(s, i);
    if (i < s.size()) {
        if (!parse_time(s, i, frac) || i != s.size()) return false;
    }
    double day = date_serial(y, m, d);
    serial = day >= 0 ? day + frac : day - frac;
    return true;
}

}  // namespace

}  // namespace tarnelo::engine::functions
