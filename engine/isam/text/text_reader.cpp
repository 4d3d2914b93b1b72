// Rows of a text file: declared columns or columns taken from the header line and the scanned rows.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/isam/text/text_driver.h"
#include "engine/isam/text/text_input.h"
#include "platform/fs/fs.h"
#include "platform/text/ascii.h"
#include "platform/text/text.h"

namespace tarnelo::isam::text {

namespace {

// Trims the text and drops one leading '+', which from_chars does not accept; the number must then
// use every remaining character and be finite. For example, " +1.5 " gives 1.5, while "1.5x" and
// "inf" are refused.
bool parse_double(std::string_view s, double& out) {
    s = tarnelo::text::trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// Tries an exact integer first. If that fails, it accepts a double with no fractional part, so
// "3.0" gives 3. The 9.2e18 bound keeps the cast inside the int64 range.
bool parse_int(std::string_view s, std::int64_t& out) {
    s = tarnelo::text::trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (ec == std::errc() && p == s.data() + s.size()) return true;
    double d;  // "3.0" is the whole number 3
    if (!parse_double(s, d) || d != std::trunc(d) || std::fabs(d) > 9.2e18) return false;
    out = static_cast<std::int64_t>(d);
    return true;
}

// Reads at most max_digits digits starting at i and leaves i after them. It succeeds when at least
// one digit was read. For "20245" with max_digits 4, out is 2024 and i stops at 4.
bool read_number(std::string_view s, size_t& i, int& out, int max_digits) {
    size_t start = i;
    out = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < static_cast<size_t>(max_digits))
        out = out * 10 + (s[i++] - '0');
    return i > start;
}

// yyyy/m/d or yyyy-m-d, optionally followed by h:mm or h:mm:ss.
bool parse_date(std::string_view s, double& out) {
    s = tarnelo::text::trim(s);
    size_t i = 0;
    int y, m, d, hh = 0, mm = 0, ss = 0;
    // Since i starts at 0, the year must be exactly four digits, and a separator must follow it.
    if (!read_number(s, i, y, 4) || i != 4 || i >= s.size()) return false;
    char sep = s[i];
    if (sep != '/' && sep != '-') return false;
    ++i;
    // The month must be followed by the same separator that followed the year, so "2024/3-5" is
    // refused.
    if (!read_number(s, i, m, 2) || i >= s.size() || s[i] != sep) return false;
    ++i;
    if (!read_number(s, i, d, 2)) return false;
    // Anything after the day must be a time: a run of spaces or 'T' characters, then h:mm with
    // optional :ss, with nothing trailing.
    if (i < s.size()) {
        if (s[i] != ' ' && s[i] != 'T') return false;
        while (i < s.size() && (s[i] == ' ' || s[i] == 'T')) ++i;
        if (!read_number(s, i, hh, 2) || i >= s.size() || s[i] != ':') return false;
        ++i;
        if (!read_number(s, i, mm, 2)) return false;
        if (i < s.size() && s[i] == ':') {
            ++i;
            if (!read_number(s, i, ss, 2)) return false;
        }
        if (i != s.size()) return false;
    }
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The table allows 29 February, and the leap rule below refuses it in other years. For
    // example, 1900 is divisible by 100 but not by 400, so 1900-02-29 fails.
    if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1] || hh > 23 || mm > 59 || ss > 59 || y < 100) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (m == 2 && d == 29 && !leap) return false;
    out = engine::date_serial(y, m, d, hh, mm, ss);
    return true;
}

// Matches case-insensitively after trimming. True words give -1 and false words give 0; anything
// else, such as "2", fails.
bool parse_bit(std::string_view s, std::int64_t& out) {
    const std::string l = tarnelo::text::ascii_lower(std::string(tarnelo::text::trim(s)));
    if (l == "true" || l == "yes" || l == "on" || l == "-1" || l == "1") {
        out = -1;
        return true;
    }
    if (l == "false" || l == "no" || l == "off" || l == "0") {
        out = 0;
        return true;
    }
    return false;
}

// Gives the type name used in the conversion error message. Single and Double share one word.
const char* type_word(JetType t) {
    switch (t) {
    case JetType::Long: return "长整型";
    case JetType::Integer: return "整型";
    case JetType::Byte: return "字节";
    case JetType::Single:
    case JetType::Double: return "数字";
    case JetType::Currency: return "货币";
    case JetType::DateTime: return "日期/时间";
    case JetType::Bit: return "是/否";
    case JetType::Decimal: return "小数";
    default: return "文本";
    }
}

// Numbers a guess may take: no leading zero before a digit (codes like 00123 stay text) and at most 15 digits,
// so that nothing is changed by reading it as a number.
bool safe_number(std::string_view s) {
    s = tarnelo::text::trim(s);
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    // A zero followed by a digit marks a code, so "00123" fails. "0.5" passes because its second
    // character is '.'.
    if (s.size() >= 2 && s[0] == '0' && s[1] >= '0' && s[1] <= '9') return false;
    int digits = 0;
    for (char c : s) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c != '.')
            return false;  // no exponents, no thousands separators
    }
    // Several dots pass this check but are refused afterwards by parse_double.
    return digits > 0 && digits <= 15;
}

// Collects one column's evidence over the scanned rows. Empty values are skipped. The column gets
// the first type every non-empty value fits, in the order Long, Double, DateTime, then Text or
// Memo. For example, "12" followed by "3.5" gives Double. A column with only empty values gives
// Text.
struct Guess {
    bool any = false, all_long = true, all_number = true, all_date = true, long_text = false;
    void see(const std::string& v) {
        if (v.empty()) return;
        any = true;
        std::int64_t i;
        double d;
        bool number = safe_number(v) && parse_double(v, d);
        if (!number) all_number = false;
        // Long needs no '.' and a value within int32. So "3.0" leaves all_long false and makes the
        // column Double.
        if (!(number && parse_int(v, i) && v.find('.') == std::string::npos && i >= INT32_MIN && i <= INT32_MAX))
            all_long = false;
        // Once one value fails as a date, later values are not parsed as dates.
        if (all_date && !parse_date(v, d)) all_date = false;
        // One value longer than 255 characters turns a text column into Memo.
        if (tarnelo::text::utf8_length(v) > 255) long_text = true;
    }
    Column column(std::string name) const {
        Column c;
        c.name = std::move(name);
        if (!any)
            c.type = JetType::Text;
        else if (all_long)
            c.type = JetType::Long;
        else if (all_number)
            c.type = JetType::Double;
        else if (all_date)
            c.type = JetType::DateTime;
        else
            c.type = long_text ? JetType::Memo : JetType::Text;
        return c;
    }
};

// Rows for the driver, taken from a RecordParser. next fills the rows, and next_texts is a faster
// path for columns that are all text.
class TextSource : public RowReader {
public:
    TextSource(const std::string& path, const TextFormat& format) : parser_(path, format), path_(path) {
        // With declared columns, the header line is only skipped and its names are ignored. Fields
        // beyond the declared count are read past.
        if (!format.columns.empty()) {
            columns_ = format.columns;
            declared_ = true;
            parser_.keep_fields(columns_.size());
            if (format.header) parser_.next(rec_);
            return;
        }
        std::vector<std::string> names;
        if (format.header) {
            // An empty header field is named by its 1-based position, such as F3.
            if (parser_.next(rec_))
                for (size_t i = 0; i < rec_.count; ++i)
                    names.push_back(rec_.fields[i].empty() ? "F" + std::to_string(i + 1)
                                                           : jet_column_name(rec_.fields[i]));
        }
        // The types (and, without a header, the column count) come from the first rows, read by a second parser.
        TextFormat known = format;
        // Passes on the encoding the first parser already settled, so the second parser skips the
        // UTF-8 scan of the whole file. A UTF-16 name maps to Utf16 so that the byte-order mark is
        // still skipped.
        if (format.charset == Charset::Detect) {
            const std::string& enc = parser_.encoding();
            known.charset = enc.rfind("UTF-16", 0) == 0 ? Charset::Utf16 : Charset::Named;
            known.code_page = enc;
        }
        // A separate parser does the scan, so parser_ stays at the first data row.
        RecordParser scan(path, known);
        Record r;
        if (format.header) {
            // The scan parser skips the header as well. The limit is at least 1 because keep 0
            // would mean every field.
            scan.next(r);
            // Fields beyond the header's names are not read.
            scan.keep_fields(std::max<size_t>(names.size(), 1));
            parser_.keep_fields(std::max<size_t>(names.size(), 1));
        }
        std::vector<Guess> guesses(names.size());
        // A max_scan_rows of 0 scans every row.
        for (long long n = 0; format.max_scan_rows == 0 || n < format.max_scan_rows; ++n) {
            if (!scan.next(r)) break;
            // With a header, fields beyond the names are ignored. Without one, the widest scanned
            // record sets the column count: rows of 3 and 5 fields give F1 to F5.
            size_t used = format.header ? std::min(r.count, names.size()) : r.count;
            if (guesses.size() < used) guesses.resize(used);
            for (size_t i = 0; i < used; ++i) guesses[i].see(r.fields[i]);
        }
        if (!format.header) {
            for (size_t i = 0; i < guesses.size(); ++i) names.push_back("F" + std::to_string(i + 1));
        }
        // Reached, for example, for an empty file, or a headerless file whose scanned rows hold no
        // fields.
        if (names.empty()) throw Error(parser_.label() + "中没有任何列");
        for (size_t i = 0; i < names.size(); ++i) columns_.push_back(guesses[i].column(names[i]));
        // Only a column count guessed from the rows is checked again on later rows.
        guessed_count_ = !format.header;
    }

    const std::vector<Column>& columns() const override { return columns_; }

    // Missing trailing fields become Null, and extra fields are checked by check_count.
    bool next(std::vector<Value>& row) override {
        if (!parser_.next(rec_)) return false;
        row.resize(columns_.size());
        const size_t n = std::min(rec_.count, columns_.size());
        for (size_t i = 0; i < n; ++i) row[i] = convert(i);
        for (size_t i = n; i < columns_.size(); ++i) row[i] = std::monostate{};
        check_count();
        return true;
    }

    // The texts of text columns as next gives them, appended to out without a value per cell.
    size_t next_texts(TextCells& out, size_t max_rows) override {
        out.columns = columns_.size();
        for (const Column& c : columns_)
            if (c.type != JetType::Text && c.type != JetType::Memo) return RowReader::next_texts(out, max_rows);
        // Room for the whole file at once when all of it is asked for: the buffer is not moved as it grows.
        if (max_rows == SIZE_MAX && out.text.capacity() == 0) {
            // A negative file size is clamped to 0. out.text reserves half as much again as the
            // file's bytes.
            const auto bytes = static_cast<size_t>(std::max<std::int64_t>(fs::file_size(path_), 0));
            out.text.reserve(bytes * 3 / 2 + 64);
            out.end.reserve(bytes / 8 + 64);  // cells of eight bytes and more need no second buffer
            out.null.reserve(bytes / 8 + 64);
        }
        size_t n = 0;
        for (; n < max_rows && parser_.next(rec_); ++n) {
            const size_t have = std::min(rec_.count, columns_.size());
            for (size_t i = 0; i < columns_.size(); ++i) {
                const bool null = i >= have || (rec_.fields[i].empty() && !rec_.quoted[i]);
                if (!null) out.text += rec_.fields[i];
                out.null.push_back(null);
                out.end.push_back(out.text.size());
            }
            check_count();
        }
        return n;
    }

private:
    // A column count guessed from the first rows must not drop a value of a later row.
    void check_count() const {
        // Extra fields that are empty are allowed. For example, "a,b," on a two-column table
        // passes.
        if (!guessed_count_) return;
        for (size_t i = columns_.size(); i < rec_.count; ++i)
            if (!rec_.fields[i].empty())
                throw Error(parser_.label() + "第 " + std::to_string(rec_.line) + " 行的字段多于由前面各行推断出的 " +
                            std::to_string(columns_.size()) + " 列");
    }

    // Text types move the field out, since the parser clears and refills that string on the next
    // record. An empty unquoted field is Null. For other types, text that is blank after trimming
    // is also Null, even when quoted.
    Value convert(size_t i) {
        std::string& s = rec_.fields[i];
        const Column& col = columns_[i];
        if (s.empty() && !rec_.quoted[i]) return std::monostate{};
        switch (col.type) {
        case JetType::Text:
        case JetType::Memo:
        case JetType::Guid: return std::move(s);
        default: break;
        }
        if (tarnelo::text::trim(s).empty()) return std::monostate{};
        std::int64_t iv;
        double dv;
        switch (col.type) {
        case JetType::Long:
        case JetType::AutoNumber:
            // A value outside the column type's range is refused here and reaches the error below.
            if (parse_int(s, iv) && iv >= INT32_MIN && iv <= INT32_MAX) return iv;
            break;
        case JetType::Integer:
            if (parse_int(s, iv) && iv >= INT16_MIN && iv <= INT16_MAX) return iv;
            break;
        case JetType::Byte:
            if (parse_int(s, iv) && iv >= 0 && iv <= 255) return iv;
            break;
        case JetType::Single:
        case JetType::Double:
            if (parse_double(s, dv)) return dv;
            break;
        case JetType::Currency:
            // Rounds to four decimal places: 1.23456 gives 1.2346.
            if (parse_double(s, dv)) return std::round(dv * 10000.0) / 10000.0;
            break;
        case JetType::DateTime:
            if (parse_date(s, dv)) return dv;
            break;
        case JetType::Bit:
            if (parse_bit(s, iv)) return iv;
            break;
        case JetType::Decimal:
            // A Decimal is kept as its trimmed text once it parses as a number.
            if (parse_double(s, dv)) return std::string(tarnelo::text::trim(s));
            break;
        default: return std::move(s);
        }
        // Jet would read a Null here; the value is refused instead, so that none is lost.
        throw Error(parser_.label() + "第 " + std::to_string(rec_.line) + " 行第 " + std::to_string(i + 1) +
                    " 列的值“" + s.substr(0, 100) + "”不是" + type_word(col.type) + "，该列" +
                    (declared_ ? "在 schema.ini 中声明为" : "由前面各行推断为") + type_word(col.type));
    }

    RecordParser parser_;
    std::string path_;
    Record rec_;
    std::vector<Column> columns_;
    bool declared_ = false;
    bool guessed_count_ = false;
};

}  // namespace

std::unique_ptr<RowReader> open_text_file(const std::string& path, const TextFormat& format) {
    return std::make_unique<TextSource>(path, format);
}

// Reads every record with no field limit set. A record wider than kMaxTextColumns throws, and a
// file without records gives 0.
size_t widest_record(const std::string& path, const TextFormat& format) {
    RecordParser parser(path, format);
    Record r;
    size_t widest = 0;
    while (parser.next(r)) widest = std::max(widest, r.count);
    return widest;
}

}  // namespace tarnelo::isam::text
