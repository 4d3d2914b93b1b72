// Number formats of a workbook: which numbers are dates or money, and how a number shows.
#include <cmath>
#include <cstdio>

#include "engine/core/value.h"
#include "engine/isam/sheet/sheet.h"
#include "engine/isam/xls/biff_reader.h"
#include "platform/text/ascii.h"

namespace tarnelo::isam::xls {

namespace {

// Built-in indices that show dates or times. A code at such an index counts as a date only when it
// is empty or has date letters.
bool builtin_date(int index) {
    return (index >= 14 && index <= 22) || (index >= 45 && index <= 47) || (index >= 27 && index <= 36) ||
           (index >= 50 && index <= 58);
}
bool builtin_currency(int index) { return (index >= 5 && index <= 8) || index == 42 || index == 44; }

// Date and time letters outside literals, escapes and bracketed tags; [h] [mm] [ss] count as time.
bool has_date_tokens(const std::string& code) {
    for (size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        // A quoted literal is skipped whole. An unclosed quote ends the scan with no date found.
        if (c == '"') {
            size_t e = code.find('"', i + 1);
            if (e == std::string::npos) return false;
            i = e;
        } else if (c == '\\' || c == '_' || c == '*') {
            // A backslash escapes the next character, and _ and * also consume it, so a "d" right
            // after them is not a date letter.
            ++i;
        } else if (c == '[') {
            size_t e = code.find(']', i + 1);
            if (e == std::string::npos) return false;
            std::string tag = tarnelo::text::ascii_lower(code.substr(i + 1, e - i - 1));
            // A tag made of one repeated h, m or s, such as [hh] or [mm], counts as elapsed time.
            // Other tags, such as [Red], are skipped.
            if (!tag.empty() && tag.find_first_not_of(tag[0]) == std::string::npos &&
                (tag[0] == 'h' || tag[0] == 'm' || tag[0] == 's'))
                return true;
            i = e;
        } else {
            char l = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            // Any other y, m, d, h or s, in either case, marks a date.
            if (l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's') return true;
        }
    }
    return false;
}

bool has_currency(const std::string& code) {
    for (const char* sym : {"$", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5", "\xEF\xBF\xA5"}) {
        size_t at = 0;
        while ((at = code.find(sym, at)) != std::string::npos) {
            // "[$-409]" only names a locale
            bool locale_tag =
                sym[0] == '$' && at > 0 && code[at - 1] == '[' && at + 1 < code.size() && code[at + 1] == '-';
            if (!locale_tag) return true;
            ++at;
        }
    }
    return false;
}

std::vector<std::string> sections(const std::string& code) {
    // Splits at semicolons outside quotes and escapes, and keeps the quotes and escapes in each
    // section. For example, "0.00;(0.00);\"zero\"" gives three sections.
    std::vector<std::string> out(1);
    bool quoted = false;
    for (size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        if (c == '"') quoted = !quoted;
        if (!quoted && c == '\\' && i + 1 < code.size()) {
            out.back() += c;
            out.back() += code[++i];
            continue;
        }
        if (!quoted && c == ';') {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    return out;
}

std::string general(double v) { return sheet::number_text(v); }

// Renders v through one section's digit placeholders; literals around them are kept.
std::string render_section(double v, const std::string& sec, bool& ok) {
    // before collects the literals ahead of the digit run and after collects those behind it. run
    // holds one contiguous group of placeholders; a second group is treated as literal text.
    std::string before, after, run;
    bool in_run_done = false, percent = false;
    for (size_t i = 0; i < sec.size(); ++i) {
        char c = sec[i];
        std::string lit;
        if (c == '"') {
            size_t e = sec.find('"', i + 1);
            if (e == std::string::npos) e = sec.size();
            lit = sec.substr(i + 1, e - i - 1);
            i = e;
        } else if (c == '\\' && i + 1 < sec.size()) {
            lit = sec.substr(++i, 1);
        } else if (c == '_') {
            ++i;
            lit = " ";
        } else if (c == '*') {
            ++i;
        } else if (c == '[') {
            size_t e = sec.find(']', i + 1);
            if (e == std::string::npos) e = sec.size();
            std::string tag = sec.substr(i + 1, e - i - 1);
            if (!tag.empty() && tag[0] == '$')
                lit = tag.substr(1, tag.find('-') == std::string::npos ? std::string::npos : tag.find('-') - 1);
            i = e;
        } else if ((c == '0' || c == '#' || c == '?' || c == '.' || (c == ',' && !run.empty())) && !in_run_done) {
            run += c;
            continue;
        } else if ((c == 'E' || c == 'e') && i + 1 < sec.size() && (sec[i + 1] == '+' || sec[i + 1] == '-')) {
            // Exponents, text and fraction codes, and "General" set ok to false, and the caller
            // falls back to general display.
            ok = false;
            return {};
        } else if (c == '%') {
            percent = true;
            lit = "%";
        } else if (c == '@' || c == '/') {
            ok = false;
            return {};
        } else if (tarnelo::text::ascii_lower(sec.substr(i, 7)) == "general") {
            ok = false;
            return {};
        } else {
            lit = std::string(1, c);
        }
        if (!run.empty()) in_run_done = true;
        (run.empty() ? before : after) += lit;
    }
    if (run.empty()) return before;  // a section of literals only
    if (percent) v *= 100;
    size_t dot = run.find('.');
    std::string ip = run.substr(0, dot), fp = dot == std::string::npos ? "" : run.substr(dot + 1);
    // Grouping applies when a comma lies inside the integer part but not at its end.
    bool group = ip.find(',') != std::string::npos && ip.back() != ',';
    int min_int = 0, dec_fixed = 0, dec_all = 0;
    // For example, "#,##0.0#" gives min_int 1, dec_fixed 1 and dec_all 2.
    for (char c : ip) min_int += c == '0';
    for (char c : fp) {
        if (c == '0')
            dec_fixed = ++dec_all;
        else if (c == '#' || c == '?')
            ++dec_all;
    }
    char buf[400];
    double scaled = std::fabs(v);
    if (dec_all <= 12) {  // halves round away from zero, as Excel shows them
        double m = std::pow(10.0, dec_all);
        double r = std::round(scaled * m) / m;
        // Huge values whose scaling overflows keep the unrounded value.
        if (std::isfinite(r)) scaled = r;
    }
    std::snprintf(buf, sizeof buf, "%.*f", dec_all, scaled);
    std::string num = buf;
    std::string ints = num.substr(0, num.find('.')), fracs;
    if (num.find('.') != std::string::npos) fracs = num.substr(num.find('.') + 1);
    while (static_cast<int>(fracs.size()) > dec_fixed && !fracs.empty() && fracs.back() == '0') fracs.pop_back();
    // With no required integer zero, 0.5 under "#.00" shows ".50".
    if (ints == "0" && min_int == 0) ints.clear();
    while (static_cast<int>(ints.size()) < min_int) ints.insert(ints.begin(), '0');
    if (group) {
        // Commas go every three digits from the right, so 1234567 becomes 1,234,567.
        for (int p = static_cast<int>(ints.size()) - 3; p > 0; p -= 3) ints.insert(static_cast<size_t>(p), ",");
    }
    std::string out = ints;
    if (!fracs.empty()) out += "." + fracs;
    // The minus sign appears only when the rounded text is nonzero, so -0.004 under "0.00" shows
    // "0.00".
    if (v < 0 && std::stod(num) != 0) out = "-" + out;
    return before + out + after;
}

}  // namespace

NumberFormat classify_format(int index, const std::string& code) {
    NumberFormat f;
    f.code = code;
    std::string lc = tarnelo::text::ascii_lower(code);
    // A built-in date index counts as a date when its code is empty or contains date letters.
    if (builtin_date(index) && (code.empty() || has_date_tokens(code))) {
        f.kind = NumberFormat::Kind::Date;
    } else if (code.empty()) {
        // Built-in formats that files leave unwritten; the money ones show no symbol here.
        static const char* builtin[] = {"",
                                        "0",
                                        "0.00",
                                        "#,##0",
                                        "#,##0.00",
                                        "#,##0_);(#,##0)",
                                        "#,##0_);(#,##0)",
                                        "#,##0.00_);(#,##0.00)",
                                        "#,##0.00_);(#,##0.00)",
                                        "0%",
                                        "0.00%"};
        // Indices 0 and 49 are General. Empty codes at 1..10 take the table's code, and other
        // empty codes stay empty and display as general.
        f.kind = index == 0 || index == 49 ? NumberFormat::Kind::General
                 : builtin_currency(index) ? NumberFormat::Kind::Currency
                                           : NumberFormat::Kind::Other;
        if (index > 0 && index <= 10) f.code = builtin[index];
    } else if (lc == "general" || lc == "@" ||
               (lc.front() == '[' && lc.find(']') != std::string::npos && lc.substr(lc.find(']') + 1) == "general")) {
        f.kind = NumberFormat::Kind::General;
    } else if (has_date_tokens(code)) {
        f.kind = NumberFormat::Kind::Date;
    } else if (has_currency(code)) {
        f.kind = NumberFormat::Kind::Currency;
    } else {
        f.kind = NumberFormat::Kind::Other;
    }
    return f;
}

std::string format_number(double value, const NumberFormat& format, bool date1904) {
    (void)date1904;
    if (format.kind == NumberFormat::Kind::Date) return sheet::date_text(value);
    const std::string& code = format.code;
    if (code.empty()) return general(value);
    auto secs = sections(code);
    const std::string* sec = &secs[0];
    double v = value;
    // Negative values use the second section with the sign dropped. Zero uses the third section
    // when there is one.
    if (value < 0 && secs.size() >= 2) {
        sec = &secs[1];
        v = -value;
    } else if (value == 0 && secs.size() >= 3) {
        sec = &secs[2];
    }
    bool ok = true;
    std::string s = render_section(v, *sec, ok);
    // Codes that render_section cannot handle fall back to general display of the original value.
    return ok ? s : general(value);
}

}  // namespace tarnelo::isam::xls
