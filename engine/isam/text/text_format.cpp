/*
 * Settles how a text file is read. resolve_format looks for a schema.ini in the file's folder,
 * decodes it and lets parse_schema_section find the section named after the file. That function
 * collects the section's keys, keeping the first of each, and maps ColNameHeader, CharacterSet,
 * Format, MaxScanRows, DestTableName and the ColN entries onto a TextFormat. Without a matching
 * section, the connection's HDR and FMT give the format instead.
 */
#include "engine/isam/text/text_format.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/fs/fs.h"
#include "platform/text/ascii.h"
#include "platform/text/text.h"

namespace tarnelo::isam::text {

namespace {

// Anything else, an empty value included, is false.
bool is_true(const std::string& v) {
    std::string l = tarnelo::text::ascii_lower(std::string(tarnelo::text::trim(v, " \t\r")));
    return l == "true" || l == "yes" || l == "1" || l == "-1" || l == "on";
}

// The first character of a UTF-8 text (empty for an empty text).
std::string first_char(const std::string& s) {
    if (s.empty()) return {};
    unsigned char c = static_cast<unsigned char>(s[0]);
    // The lead byte gives the length. A stray continuation byte is taken as one character, and a
    // sequence cut short keeps only the bytes present.
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    return s.substr(0, std::min(n, s.size()));
}

// "Delimited(x)", "CSVDelimited", "TabDelimited"; nullopt for formats this driver does not read.
std::optional<std::string> delimiter_of(const std::string& format_value) {
    std::string v = std::string(tarnelo::text::trim(format_value, " \t\r"));
    std::string l = tarnelo::text::ascii_lower(v);
    if (l == "csvdelimited" || l == "delimited") return std::string(",");
    if (l == "tabdelimited") return std::string("\t");
    if (l.rfind("delimited(", 0) == 0 && v.size() >= 11 && v.back() == ')') {
        std::string inner = v.substr(10, v.size() - 11);  // blanks inside the parentheses are the delimiter
        if (inner.empty()) return std::string(",");
        return first_char(inner);
    }
    return std::nullopt;
}

struct TypeName {
    const char* name;
    JetType type;
};
// Names are lower case, and parse_column looks up the lowercased type word.
constexpr TypeName kTypes[] = {
    {"text", JetType::Text},     {"char", JetType::Text},         {"memo", JetType::Memo},
    {"longchar", JetType::Memo}, {"bit", JetType::Bit},           {"boolean", JetType::Bit},
    {"byte", JetType::Byte},     {"short", JetType::Integer},     {"integer", JetType::Integer},
    {"long", JetType::Long},     {"currency", JetType::Currency}, {"single", JetType::Single},
    {"double", JetType::Double}, {"float", JetType::Double},      {"datetime", JetType::DateTime},
    {"date", JetType::DateTime}, {"decimal", JetType::Decimal},
};

// `"name" type [Width n]` or `name type [Width n]`.
Column parse_column(const std::string& value, int index) {
    std::string v = std::string(tarnelo::text::trim(value, " \t\r"));
    Column col;
    size_t pos;
    if (!v.empty() && v[0] == '"') {
        size_t close = v.find('"', 1);
        if (close == std::string::npos) throw Error("schema.ini 的列定义缺少右引号：" + value);
        col.name = v.substr(1, close - 1);
        pos = close + 1;
    } else {
        pos = v.find_first_of(" \t");
        col.name = v.substr(0, pos);
        if (pos == std::string::npos) pos = v.size();
    }
    if (col.name.empty()) col.name = "F" + std::to_string(index);
    std::vector<std::string> words;
    size_t i = pos;
    while (i < v.size()) {
        while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
        size_t e = i;
        while (e < v.size() && v[e] != ' ' && v[e] != '\t') ++e;
        if (e > i) words.push_back(v.substr(i, e - i));
        i = e;
    }
    col.type = JetType::Text;
    col.size = 255;
    size_t w = 0;
    if (w < words.size() && tarnelo::text::ascii_lower(words[w]) != "width") {
        std::string t = tarnelo::text::ascii_lower(words[w]);
        auto it = std::find_if(std::begin(kTypes), std::end(kTypes), [&](const TypeName& n) { return t == n.name; });
        if (it == std::end(kTypes)) throw Error("schema.ini 中的列类型无法识别：" + words[w]);
        col.type = it->type;
        ++w;
    }
    if (w < words.size() && tarnelo::text::ascii_lower(words[w]) == "width") {
        if (w + 1 >= words.size()) throw Error("schema.ini 的列定义缺少宽度：" + value);
        int n = 0;
        for (char c : words[w + 1]) {
            // Refusing once n is past 100000 keeps the next multiply from overflowing int.
            if (c < '0' || c > '9' || n > 100000) throw Error("schema.ini 的列宽度无效：" + value);
            n = n * 10 + (c - '0');
        }
        // A width of 0 becomes 1 and a width over 255 becomes 255.
        if (col.type == JetType::Text) col.size = std::clamp(n, 1, 255);
    }
    if (col.type == JetType::Decimal) {
        col.precision = 18;
        col.scale = 0;
    }
    return col;
}

}  // namespace

// A UTF-8 system code page is replaced by GB18030; any other is used as it is.
std::string ansi_fallback_code_page() {
    std::string cp = tarnelo::text::system_code_page();
    return cp == "UTF-8" ? std::string("GB18030") : cp;
}

// The loop runs while pos <= size so that a last line without a newline is read. After the
// matching section, the next section header ends the scan, so only the first matching section
// counts. Lines starting with ';' and lines without '=' are skipped. A matching but empty section
// still gives a default TextFormat, not nullopt.
std::optional<TextFormat> parse_schema_section(const std::string& ini, const std::string& file_name) {
    // Keys as the first occurrence in the section gives them, like the platform's profile reader.
    std::map<std::string, std::string> keys;
    bool found = false, inside = false;
    size_t pos = 0;
    while (pos <= ini.size()) {
        size_t nl = ini.find('\n', pos);
        std::string line =
            std::string(tarnelo::text::trim(std::string_view(ini).substr(pos, nl == std::string::npos ? std::string::npos : nl - pos), " \t\r"));
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            std::string name = std::string(tarnelo::text::trim(line.substr(1, line.size() - 2), " \t\r"));
            if (inside) break;
            // Section names match trimmed, as the profile reader trims them: " a .txt" has the section "[ a .txt]".
            inside = tarnelo::text::ascii_lower(name) == tarnelo::text::ascii_lower(std::string(tarnelo::text::trim(file_name, " \t\r")));
            found = found || inside;
        } else if (inside && !line.empty() && line[0] != ';') {
            size_t eq = line.find('=');
            if (eq != std::string::npos) {
                std::string key = tarnelo::text::ascii_lower(std::string(tarnelo::text::trim(line.substr(0, eq), " \t\r")));
                if (!key.empty() && !keys.count(key)) keys[key] = std::string(tarnelo::text::trim(line.substr(eq + 1), " \t\r"));
            }
        }
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    if (!found) return std::nullopt;

    TextFormat f;
    if (auto it = keys.find("colnameheader"); it != keys.end()) f.header = is_true(it->second);
    if (auto it = keys.find("characterset"); it != keys.end()) {
        std::string cs = tarnelo::text::ascii_lower(it->second);
        // "65001" and "1200" are matched before the general numeric case. Fewer than seven digits
        // keeps std::stoi in range.
        if (cs == "ansi" || cs == "oem" || cs.empty())
            f.charset = Charset::Detect;
        else if (cs == "65001" || cs == "utf-8" || cs == "utf8")
            f.charset = Charset::Utf8;
        else if (cs == "unicode" || cs == "1200")
            f.charset = Charset::Utf16;
        else if (std::all_of(cs.begin(), cs.end(), [](char c) { return c >= '0' && c <= '9'; }) && cs.size() < 7) {
            f.charset = Charset::Named;
            f.code_page = tarnelo::text::code_page_name(std::stoi(cs));
        } else {
            throw Error("schema.ini 中的字符集无法识别：" + it->second);
        }
    }
    bool has_format = false;
    if (auto it = keys.find("format"); it != keys.end()) {
        auto d = delimiter_of(it->second);
        if (!d) throw Error("不支持的文本文件格式：" + it->second);
        f.delimiter = *d;
        has_format = true;
    }
    if (auto it = keys.find("maxscanrows"); it != keys.end()) {
        try {
            // A negative count becomes 0, and a value std::stoi rejects is reported as an Error.
            f.max_scan_rows = std::max(0, std::stoi(it->second));
        } catch (...) { throw Error("schema.ini 中的 MaxScanRows 无效：" + it->second); }
    }
    if (auto it = keys.find("desttablename"); it != keys.end()) f.dest_table_name = it->second;

    std::map<int, Column> cols;
    for (const auto& [key, value] : keys) {
        // Only keys of "col" plus one to five digits count, so "col" alone, "col0" and "colx" are
        // skipped. The map orders them by number.
        if (key.size() < 4 || key.compare(0, 3, "col") != 0) continue;
        std::string digits = key.substr(3);
        if (digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        int n = std::stoi(digits);
        if (n < 1) continue;
        cols[n] = parse_column(value, n);
    }
    if (!cols.empty()) {
        // Gaps are filled with plain columns named F + number: Col1 and Col3 give three columns,
        // the second named "F2".
        int count = cols.rbegin()->first;
        for (int i = 1; i <= count; ++i) {
            auto it = cols.find(i);
            if (it != cols.end()) {
                f.columns.push_back(it->second);
            } else {
                Column c;
                c.name = "F" + std::to_string(i);
                f.columns.push_back(c);
            }
        }
    }
    // A section that has no Format key and exactly one column is marked as a line schema.
    f.line_schema = !has_format && f.columns.size() == 1;
    return f;
}

// A schema.ini that is missing or has no section for the file falls back to the connection. One
// that cannot be read or decoded throws. An unrecognized FMT is ignored, unlike an unrecognized
// Format in schema.ini, which throws.
TextFormat resolve_format(const std::string& folder, const std::string& file_name, const ConnectInfo& connect) {
    std::string ini_path = folder + "/schema.ini";
    if (fs::exists(ini_path)) {
        std::string bytes;
        if (!fs::read_file(ini_path, bytes)) throw Error("无法读取 " + ini_path);
        std::string decoded;
        try {
            decoded = tarnelo::text::decode_text_file(bytes).utf8;
        } catch (const tarnelo::text::ConversionError&) { throw Error("schema.ini 含有无法识别的字符：" + ini_path); }
        if (auto f = parse_schema_section(decoded, file_name)) return *f;
    }
    TextFormat f;
    f.header = tarnelo::text::ascii_lower(connect.get("HDR", "YES")) != "no";
    std::string fmt = connect.get("FMT");
    if (!fmt.empty()) {
        if (auto d = delimiter_of(fmt)) f.delimiter = *d;
    }
    return f;
}

}  // namespace tarnelo::isam::text
