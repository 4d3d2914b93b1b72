/*
 * Reads an .xlsx workbook. Workbook finds the workbook part through the package relationships,
 * keeps the sheets whose relationships are internal worksheets, and classifies each cellXfs
 * entry's number format as plain, date or currency. Shared strings are loaded on the first
 * open_rows and shared with every row reader. XlsxRows pulls the sheet part 64 KiB at a time only
 * when next_row needs more, acting as its own parse handler: start, text and end gather each
 * cell's type, style and text, finish_cell turns them into a Cell, and finished rows wait in
 * ready_ with their index until next_row hands them out in order, empty rows filling the gaps.
 */
#include "engine/isam/xlsx/workbook_reader.h"
#include "engine/isam/sheet/excel_date.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>

#include "platform/text/ascii.h"
#include "platform/text/text.h"

namespace tarnelo::isam::xlsx {

using sheet::Cell;
using Kind = Cell::Kind;

namespace {

// Excel's grid; a row or column at or beyond these marks a damaged part.
constexpr long kMaxRows = 1048576;
constexpr size_t kMaxColumns = 16384;

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Blanks around the text and one leading '+' are dropped because from_chars accepts neither; the
// rest must be consumed whole, so "1.5x" fails.
bool parse_double(std::string_view s, double& out) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto res = std::from_chars(s.data(), s.data() + s.size(), out);
    return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

// Null or non-numeric text gives fallback; a leading number is accepted even with trailing text,
// so "12abc" gives 12.
long parse_long(const char* s, long fallback) {
    if (!s) return fallback;
    long v = 0;
    auto res = std::from_chars(s, s + std::strlen(s), v);
    return res.ec == std::errc() ? v : fallback;
}

// Only "1" and "true"; "TRUE" is false.
bool truthy(const char* s) { return s && (std::strcmp(s, "1") == 0 || std::strcmp(s, "true") == 0); }

// Collects the handler callbacks of a small part parsed whole.
template <class H>
void parse_part(const PackageReader& pkg, const std::string& part, H& handler) {
    // Chunks are fed as not final, and a closing empty final feed ends the document so a part cut
    // short is reported.
    XmlParser parser(handler);
    const std::string what = "“" + pkg.label() + "”的 " + part;
    pkg.stream(part, [&](const char* p, size_t n) { parser.feed(p, n, false, what); });
    parser.feed("", 0, true, what);
}

struct Relationship {
    std::string type, target;
    bool external = false;
};

// Relationships without Id or Target are skipped; a repeated Id overwrites the map entry but is
// appended to order again.
struct RelsHandler : XmlParser::Handler {
    std::map<std::string, Relationship> rels;
    std::vector<std::string> order;
    void start(std::string_view name, const char** a) override {
        if (name != "Relationship") return;
        const char* id = attr(a, "Id");
        const char* type = attr(a, "Type");
        const char* target = attr(a, "Target");
        const char* mode = attr(a, "TargetMode");
        if (!id || !target) return;
        rels[id] = {type ? type : "", target, mode && std::strcmp(mode, "External") == 0};
        order.push_back(id);
    }
    void end(std::string_view) override {}
    void text(std::string_view) override {}
};

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; a name without folder gives
// "_rels/name.rels".
std::string rels_part_of(const std::string& part) {
    auto slash = part.rfind('/');
    std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return folder + "_rels/" + file + ".rels";
}

// Sheets keep file order; the relationship id is the attribute whose local name is id, as in r:id.
struct WorkbookHandler : XmlParser::Handler {
    struct Entry {
        std::string name, rid;
    };
    std::vector<Entry> sheets;
    bool date1904 = false;
    void start(std::string_view name, const char** a) override {
        if (name == "workbookPr") {
            date1904 = truthy(attr(a, "date1904"));
        } else if (name == "sheet") {
            const char* n = attr(a, "name");
            const char* rid = attr(a, "id");
            if (n && rid) sheets.push_back({n, rid});
        }
    }
    void end(std::string_view) override {}
    void text(std::string_view) override {}
};

// Excel holds at most 65,490 cell formats and format codes of at most 255 characters; what a file claims beyond
// that no cell can use, and is not kept.
constexpr size_t kMaxCellFormats = 65536;
constexpr size_t kMaxFormatCode = 255;

// xf_formats holds, in order, the numFmtId of each xf inside cellXfs, so a cell's s attribute
// indexes it; xf elements elsewhere are not counted because the depth is zero there.
struct StylesHandler : XmlParser::Handler {
    std::map<int, std::string> codes;
    std::vector<int> xf_formats;
    int depth_in_cell_xfs = 0;
    void start(std::string_view name, const char** a) override {
        if (name == "numFmt") {
            const char* code = attr(a, "formatCode");
            // A missing numFmtId is stored under -1; an overlong code leaves its id unmapped, so
            // that format is judged by its id alone.
            if (codes.size() < kMaxCellFormats && (!code || std::strlen(code) <= kMaxFormatCode))
                codes[static_cast<int>(parse_long(attr(a, "numFmtId"), -1))] = code ? code : "";
        } else if (name == "cellXfs") {
            ++depth_in_cell_xfs;
        } else if (name == "xf" && depth_in_cell_xfs > 0 && xf_formats.size() < kMaxCellFormats) {
            // An xf without numFmtId uses format 0.
            xf_formats.push_back(static_cast<int>(parse_long(attr(a, "numFmtId"), 0)));
        }
    }
    void end(std::string_view name) override {
        if (name == "cellXfs") --depth_in_cell_xfs;
    }
    void text(std::string_view) override {}
};

[[noreturn]] void cell_too_long(const std::string& book, const std::string& where, size_t characters) {
    throw Error("工作簿“" + book + "”" + where + "的文本有 " + std::to_string(characters) +
                " 个字符，超过了单元格的上限 " + std::to_string(kMaxCellCharacters) + " 个字符");
}

// A character takes at most seven bytes in a cell's XML text (written _xHHHH_): a text longer than this is too
// long whatever it holds, and is not gathered further.
constexpr size_t kMaxEscapedCellBytes = 7 * kMaxCellCharacters;

// "A1" style name of a cell, 0-based row and column.
std::string cell_name(long row, long col) {
    // Letters count in base 26 without a zero digit: column 0 is "A", 25 "Z", 26 "AA"; row 11,
    // column 1 gives "B12".
    std::string letters;
    for (long c = col + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

// Texts of <si> items: the <t> runs, without the phonetic runs <rPh>.
struct SharedStringsHandler : XmlParser::Handler {
    // cur gathers the raw text of every t run of one si, over chunks too; it is unescaped once
    // when the si ends.
    SharedStrings& out;
    std::string book;
    std::string cur;
    bool in_si = false, in_t = false;
    int in_rph = 0;
    SharedStringsHandler(SharedStrings& o, std::string b) : out(o), book(std::move(b)) {}
    void start(std::string_view name, const char**) override {
        if (name == "si") {
            in_si = true;
            cur.clear();
        } else if (name == "rPh")
            ++in_rph;
        else if (name == "t" && in_si && in_rph == 0)
            in_t = true;
    }
    void end(std::string_view name) override {
        if (name == "si") {
            std::string t = unescape_ooxml(cur);
            const size_t chars = tarnelo::text::utf8_length(t);
            // The limit counts UTF-8 characters after unescaping.
            if (chars > kMaxCellCharacters) too_long(chars);
            out.add(t);
            in_si = false;
        } else if (name == "rPh") {
            --in_rph;
        } else if (name == "t") {
            in_t = false;
        }
    }
    void text(std::string_view s) override {
        if (!in_t) return;
        cur.append(s);
        // Checked while gathering, so a huge item fails early; the count reported covers only what
        // has been gathered so far.
        if (cur.size() > kMaxEscapedCellBytes) too_long(tarnelo::text::utf8_length(unescape_ooxml(cur)));
    }
    [[noreturn]] void too_long(size_t chars) {
        // The item number is one-based, the position the failing item would take.
        cell_too_long(book, "的共享字符串表第 " + std::to_string(out.size() + 1) + " 项", chars);
    }
};

// "B12" -> column 1 (0-based); -1 without letters.
long column_of_ref(const char* ref) {
    long col = 0;
    int letters = 0;
    for (const char* p = ref; *p; ++p) {
        char c = *p;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') break;
        col = col * 26 + (c - 'A' + 1);
        if (++letters > 3) return -2;
    }
    return letters ? col - 1 : -1;
}

// ISO 8601 "2009-06-08T12:30:00" (the date part alone, or the time alone, also) as a Jet serial.
bool parse_iso_date(std::string_view s, double& serial) {
    // The defaults are used for missing parts, so a time alone is placed on the default day.
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0;
    double sec = 0;
    size_t t = s.find('T');
    std::string_view date = t == std::string_view::npos ? s : s.substr(0, t);
    std::string_view time = t == std::string_view::npos ? std::string_view{} : s.substr(t + 1);
    // A part holding ':' without 'T' is read as a time, as in "12:30:00".
    if (!date.empty() && date.find(':') != std::string_view::npos) {
        time = date;
        date = {};
    }
    if (!date.empty() && std::sscanf(std::string(date).c_str(), "%d-%d-%d", &y, &mo, &d) != 3) return false;
    // Seconds are optional; hours and minutes must both be there.
    if (!time.empty() && std::sscanf(std::string(time).c_str(), "%d:%d:%lf", &h, &mi, &sec) < 2) return false;
    if (y < 100 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 ||
        !(sec >= 0 && sec < 61))
        return false;
    serial = engine::date_serial(y, mo, d, h, mi, sec);
    return true;
}

class XlsxRows : public sheet::SheetRows, XmlParser::Handler {
public:
    XlsxRows(const PackageReader& pkg, const std::string& part, const std::string& sheet_name,
             std::shared_ptr<SharedStrings> shared, const std::vector<NumberStyle>& styles, bool date1904)
        : stream_(pkg, part),
          part_(part),
          book_(pkg.label()),
          sheet_(sheet_name),
          parser_(*this),
          shared_(std::move(shared)),
          styles_(styles),
          date1904_(date1904),
          buf_(1 << 16) {}

    // Parses until a row is ready or the part ends. When the queued row's index is ahead of next_,
    // an empty row is returned and the queued one waits: rows 0 and 3 in the file come out as row
    // 0, two empty rows, then row 3.
    bool next_row(std::vector<Cell>& cells) override {
        while (ready_.empty() && !eof_) pump();
        if (ready_.empty()) return false;
        auto& front = ready_.front();
        if (front.first > next_) {
            cells.clear();
        } else {
            cells.swap(front.second);
            ready_.pop_front();
        }
        ++next_;
        return true;
    }

private:
    // A zero read means the part ended; the final empty feed lets expat report unclosed elements.
    // One chunk may finish any number of rows.
    void pump() {
        size_t n = stream_.read(buf_.data(), buf_.size());
        if (n == 0) {
            parser_.feed("", 0, true, "“" + book_ + "”的 " + part_);
            eof_ = true;
        } else {
            parser_.feed(buf_.data(), n, false, "“" + book_ + "”的 " + part_);
        }
    }

    [[noreturn]] void damaged() {
        throw Error("工作簿已损坏：“" + book_ + "”的 " + part_ + " 的行号或列号超出 Excel 的范围");
    }

    void start(std::string_view name, const char** a) override {
        if (name == "sheetData") {
            in_data_ = true;
        } else if (!in_data_) {
            return;
        } else if (name == "row") {
            // A missing or non-positive r means the row after the last one.
            long r = parse_long(attr(a, "r"), 0);
            long row = r > 0 ? r - 1 : last_row_ + 1;
            if (row >= kMaxRows) damaged();
            if (row <= last_row_) row = last_row_ + 1;  // rows out of order are taken in file order
            // last_row_ only grows, which keeps the queued indexes rising for next_row.
            last_row_ = row;
            row_.clear();
            // Reserving the widest row seen so far spares regrowth on later rows.
            row_.reserve(width_);
            col_ = -1;
            in_row_ = true;
        } else if (name == "c" && in_row_) {
            const char* ref = attr(a, "r");
            long col = ref ? column_of_ref(ref) : -1;
            if (col == -2 || col >= static_cast<long>(kMaxColumns)) damaged();
            // A cell without a reference takes the column after the previous one; col_ starts at
            // -1 so the first such cell is column 0, and the next check catches a run of them
            // passing the last column.
            col_ = col >= 0 ? col : col_ + 1;
            if (col_ >= static_cast<long>(kMaxColumns)) damaged();
            const char* t = attr(a, "t");
            // A cell without t is a number, and one without s uses style 0.
            type_ = t ? t : "n";
            style_ = parse_long(attr(a, "s"), 0);
            value_.clear();
            inline_.clear();
            in_cell_ = true;
        } else if (!in_cell_) {
            return;
        } else if (name == "v") {
            in_v_ = true;
        } else if (name == "rPh") {
            ++in_rph_;
        } else if (name == "t" && in_rph_ == 0) {
            in_t_ = true;
        }
    }

    // End tags are matched by name alone; only c and row are guarded by their flags.
    void end(std::string_view name) override {
        if (name == "sheetData") {
            in_data_ = false;
        } else if (name == "v") {
            in_v_ = false;
        } else if (name == "t") {
            in_t_ = false;
        } else if (name == "rPh") {
            --in_rph_;
        } else if (name == "c" && in_cell_) {
            in_cell_ = false;
            finish_cell();
        } else if (name == "row" && in_row_) {
            in_row_ = false;
            width_ = std::max(width_, row_.size());
            ready_.emplace_back(last_row_, std::move(row_));
            // row_ is reset after the move, since a moved-from vector's contents are unspecified.
            row_ = {};
        }
    }

    void text(std::string_view s) override {
        // Text of an open v takes precedence over an open t.
        std::string* into = in_v_ ? &value_ : in_t_ ? &inline_ : nullptr;
        if (!into) return;
        into->append(s);
        if (into->size() > kMaxEscapedCellBytes) too_long(tarnelo::text::utf8_length(unescape_ooxml(*into)));
    }

    [[noreturn]] void too_long(size_t chars) {
        cell_too_long(book_, "的工作表“" + sheet_ + "”中单元格 " + cell_name(last_row_, col_) + " ", chars);
    }

    void finish_cell() {
        Cell c;
        // A shared index that is no number or out of range leaves the cell empty; "2.5" passes the
        // test and truncates to item 2.
        if (type_ == "s") {
            double idx;
            if (parse_double(value_, idx) && idx >= 0 && idx < static_cast<double>(shared_->size())) {
                c.kind = Kind::Text;
                c.text = shared_->item(static_cast<size_t>(idx));
            }
        } else if (type_ == "inlineStr") {
            c.kind = Kind::Text;
            // Inline text comes from t, falling back to v.
            c.text = unescape_ooxml(inline_.empty() ? value_ : inline_);
        } else if (type_ == "str") {
            c.kind = Kind::Text;
            c.text = unescape_ooxml(value_);
        } else if (type_ == "b") {
            if (!value_.empty()) {
                c.kind = Kind::Bool;
                c.number = (value_ == "1" || value_ == "true") ? 1 : 0;
            }
        } else if (type_ == "e") {
            if (!value_.empty()) {
                c.kind = Kind::Error;
                c.text = value_;
            }
        } else if (type_ == "d") {
            double serial;
            if (parse_iso_date(value_, serial)) {
                c.kind = Kind::Date;
                c.number = serial;
            } else if (!value_.empty()) {
                c.kind = Kind::Text;
                c.text = value_;
            }
        } else if (!value_.empty()) {
            double v;
            if (!parse_double(value_, v)) {
                c.kind = Kind::Text;  // a number that is none: keep what stands there
                c.text = value_;
            } else {
                // A style index outside cellXfs counts as plain.
                NumberStyle st = style_ >= 0 && style_ < static_cast<long>(styles_.size())
                                     ? styles_[static_cast<size_t>(style_)]
                                     : NumberStyle::Plain;
                c.number = v;
                c.kind = Kind::Number;
                // Outside Jet's dates (years 100 to 9999) a date-styled cell is kept as its number.
                if (st == NumberStyle::Date && v > -657435.0 && v < 2958466.0) {
                    c.kind = Kind::Date;
                    c.number = sheet::jet_from_excel(v, date1904_);
                } else if (st == NumberStyle::Currency) {
                    c.kind = Kind::Currency;
                }
            }
        }
        // Empty cells are not stored, so a row ends at its last cell with a value.
        if (c.kind == Kind::Empty) return;
        // The byte size is tested first because a character takes at least one byte; characters
        // are counted only when the bytes pass the limit.
        if ((c.kind == Kind::Text || c.kind == Kind::Error) && c.text.size() > kMaxCellCharacters) {
            const size_t chars = tarnelo::text::utf8_length(c.text);
            if (chars > kMaxCellCharacters) too_long(chars);
        }
        // A cell past the reader's column limit is an error only when it holds a value.
        if (static_cast<size_t>(col_) >= sheet::kMaxColumns)
            throw Error("工作簿“" + book_ + "”的工作表“" + sheet_ + "”在单元格 " + cell_name(last_row_, col_) +
                        " 有值，超过了 " + std::to_string(sheet::kMaxColumns) + " 列：Jet 读取工作表最多 " +
                        std::to_string(sheet::kMaxColumns) + " 列");
        auto col = static_cast<size_t>(col_);
        // Skipped columns before this one become default Cells.
        if (row_.size() <= col) row_.resize(col + 1);
        row_[col] = std::move(c);
    }

    // stream_ and styles_ refer into the package and the Workbook's style list, so the Workbook
    // must outlive these rows.
    PackageReader::Stream stream_;
    std::string part_, book_, sheet_;
    XmlParser parser_;
    std::shared_ptr<SharedStrings> shared_;
    const std::vector<NumberStyle>& styles_;
    bool date1904_;
    std::vector<char> buf_;
    bool eof_ = false;
    // Rows parsed but not yet returned, each with its zero-based index.
    std::deque<std::pair<long, std::vector<Cell>>> ready_;
    // Index of the row the next call returns.
    long next_ = 0;

    bool in_data_ = false, in_row_ = false, in_cell_ = false, in_v_ = false, in_t_ = false;
    int in_rph_ = 0;
    long last_row_ = -1, col_ = -1, style_ = 0;
    size_t width_ = 0;
    std::string type_, value_, inline_;
    std::vector<Cell> row_;
};

}  // namespace

namespace {
// $ ¥ ￥ € £
const char* const kCurrencySigns[] = {"$", "\xC2\xA5", "\xEF\xBF\xA5", "\xE2\x82\xAC", "\xC2\xA3"};
// True when one of the signs starts at byte at of s.
bool starts_with_any(const std::string& s, size_t at, const char* const (&signs)[5]) {
    for (const char* sign : signs)
        if (s.compare(at, std::strlen(sign), sign) == 0) return true;
    return false;
}
}  // namespace

// An empty code means a built-in format judged by id: the listed ranges are dates, 5 to 8
// currency, all others plain. Otherwise only the first section is scanned.
NumberStyle classify_number_format(int id, const std::string& code) {
    if (code.empty()) {
        if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
            return NumberStyle::Date;
        if (id >= 5 && id <= 8) return NumberStyle::Currency;
        return NumberStyle::Plain;
    }
    bool currency = false;
    const std::string& s = code;
    for (size_t i = 0; i < s.size(); ++i) {
        char ch = s[i];
        if (ch == ';') break;  // the first section decides
        if (ch == '"') {
            size_t close = s.find('"', i + 1);
            if (close == std::string::npos) break;
            // A quoted currency sign ("¥"#,##0.00) still makes a currency format.
            std::string quoted = s.substr(i + 1, close - i - 1);
            for (const char* sign : kCurrencySigns)
                if (quoted.find(sign) != std::string::npos) currency = true;
            i = close;
        } else if (ch == '\\' || ch == '_' || ch == '*') {
            // The character after a backslash, underscore or asterisk is a literal, spacing or
            // fill and is skipped, so "\d" makes no date.
            ++i;
        } else if (ch == '[') {
            size_t close = s.find(']', i + 1);
            if (close == std::string::npos) break;
            std::string inside = tarnelo::text::ascii_lower(s.substr(i + 1, close - i - 1));
            // Text between $ and the dash is a currency sign: "[$$-409]" is currency, while
            // "[$-409]" is only a locale tag.
            if (!inside.empty() && inside[0] == '$') {
                size_t dash = inside.find('-');
                if ((dash == std::string::npos ? inside.size() : dash) > 1) currency = true;
            } else if (!inside.empty() && inside.find_first_not_of("hms") == std::string::npos) {
                return NumberStyle::Date;  // elapsed time [h]:mm
            }
            i = close;
        } else if (starts_with_any(s, i, kCurrencySigns)) {
            currency = true;
        } else {
            char lc = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
            // "General" is skipped whole so its letters are not taken as date codes; i += 6 plus
            // the loop's step moves seven.
            if (lc == 'g' && tarnelo::text::ascii_lower(s.substr(i, 7)) == "general") {
                i += 6;
                continue;
            }
            // Any of these outside quotes and brackets makes a date at once, even after a currency
            // sign: "$#,##0" is currency, "yyyy-mm-dd" a date.
            if (lc == 'y' || lc == 'd' || lc == 'h' || lc == 's' || lc == 'm') return NumberStyle::Date;
        }
    }
    return currency ? NumberStyle::Currency : NumberStyle::Plain;
}

// A target starting with '/' counts from the package root, any other from the folder of from_part;
// "..", "." and empty segments fold, so "../docProps/app.xml" from "xl/workbook.xml" gives
// "docProps/app.xml", and a ".." at the top is dropped.
std::string resolve_target(const std::string& from_part, const std::string& target) {
    std::string path;
    if (!target.empty() && target[0] == '/') {
        path = target.substr(1);
    } else {
        auto slash = from_part.rfind('/');
        path = (slash == std::string::npos ? "" : from_part.substr(0, slash + 1)) + target;
    }
    // Fold "a/../b" and "./".
    std::vector<std::string> segs;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        std::string seg = path.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        if (seg == "..") {
            if (!segs.empty()) segs.pop_back();
        } else if (!seg.empty() && seg != ".") {
            segs.push_back(seg);
        }
        if (next == std::string::npos) break;
        pos = next + 1;
    }
    std::string out;
    for (const auto& s : segs) out += (out.empty() ? "" : "/") + s;
    return out;
}

// Falls back to xl/workbook.xml when the root relationships are missing or name no office
// document.
Workbook::Workbook(const std::string& path) : pkg_(std::make_unique<PackageReader>(path)) {
    workbook_part_ = "xl/workbook.xml";
    if (pkg_->has("_rels/.rels")) {
        RelsHandler root;
        parse_part(*pkg_, "_rels/.rels", root);
        for (const auto& id : root.order) {
            const auto& r = root.rels[id];
            if (r.external) continue;
            // Once the part differs from the default, later officeDocument relationships are
            // ignored.
            if (ends_with(r.type, "/officeDocument") && workbook_part_ == "xl/workbook.xml")
                workbook_part_ = resolve_target("", r.target);
            if (ends_with(r.type, "/extended-properties")) app_part_ = resolve_target("", r.target);
        }
    }
    if (!pkg_->has(workbook_part_)) throw Error("工作簿已损坏或不是 Excel 2007 工作簿：缺少 " + workbook_part_);
    WorkbookHandler wb;
    parse_part(*pkg_, workbook_part_, wb);
    date1904_ = wb.date1904;

    RelsHandler rels;
    std::string rels_part = rels_part_of(workbook_part_);
    if (pkg_->has(rels_part)) parse_part(*pkg_, rels_part, rels);
    // The map is walked in Id order, so the last matching relationship wins for shared strings and
    // for styles.
    for (const auto& [id, r] : rels.rels) {
        if (r.external) continue;
        if (ends_with(r.type, "/sharedStrings")) shared_strings_part_ = resolve_target(workbook_part_, r.target);
        if (ends_with(r.type, "/styles")) styles_part_ = resolve_target(workbook_part_, r.target);
    }
    for (const auto& s : wb.sheets) {
        auto it = rels.rels.find(s.rid);
        // Sheets whose relationship is missing, external or not of worksheet type are left out, so
        // sheets_ can be shorter than the workbook's list.
        if (it == rels.rels.end() || it->second.external || !ends_with(it->second.type, "/worksheet")) continue;
        sheets_.push_back({s.name, resolve_target(workbook_part_, it->second.target)});
    }
    // A styles or app part that is named but absent is forgotten instead of failing.
    if (!styles_part_.empty() && !pkg_->has(styles_part_)) styles_part_.clear();
    if (!app_part_.empty() && !pkg_->has(app_part_)) app_part_.clear();
    if (!styles_part_.empty()) {
        StylesHandler st;
        parse_part(*pkg_, styles_part_, st);
        // xf_styles_ keeps cellXfs order, so a cell's s attribute indexes it directly.
        for (int fmt : st.xf_formats) {
            auto it = st.codes.find(fmt);
            xf_styles_.push_back(classify_number_format(fmt, it == st.codes.end() ? std::string() : it->second));
        }
    }
}

// Compared without regard to ASCII letter case.
const Workbook::SheetEntry* Workbook::find_sheet(const std::string& name) const {
    for (const auto& s : sheets_)
        if (tarnelo::text::ascii_lower(s.name) == tarnelo::text::ascii_lower(name)) return &s;
    return nullptr;
}

void Workbook::load_shared_strings() {
    shared_loaded_ = true;
    shared_ = std::make_shared<SharedStrings>();
    // A package without shared strings gets an empty table, so every "s" cell reads as empty.
    if (shared_strings_part_.empty() || !pkg_->has(shared_strings_part_)) return;
    SharedStringsHandler h(*shared_, pkg_->label());
    parse_part(*pkg_, shared_strings_part_, h);
}

std::unique_ptr<sheet::SheetRows> Workbook::open_rows(const SheetEntry& sheet) {
    if (!shared_loaded_) load_shared_strings();
    if (!pkg_->has(sheet.part)) throw Error("工作簿已损坏：缺少工作表“" + sheet.name + "”的数据");
    // Every reader of this workbook shares the same table and style list.
    return std::make_unique<XlsxRows>(*pkg_, sheet.part, sheet.name, shared_, xf_styles_, date1904_);
}

}  // namespace tarnelo::isam::xlsx
