#include "lines/line_files.h"

#include "platform/fs/fs.h"
#include "platform/regex/regex.h"
#include "platform/text/text.h"

namespace tarnelo::lines {

namespace {

// Blank lines: from the LF of one break over white space, vertical bars and blanks to the CR of the last
// break before the next line holding anything else.
constexpr const char* kBlankLines = R"(\n[\s| ]*\r)";
constexpr const char* kEndBlanks = R"(^\x20+|\x20+$)";
constexpr const char* kDoubleQuote = R"([\"])";

bool ends_with_line_break(std::string_view s) { return !s.empty() && (s.back() == '\n' || s.back() == '\r'); }

void drop_line_break(std::string& s) {
    if (!s.empty() && s.back() == '\n') s.pop_back();
    if (!s.empty() && s.back() == '\r') s.pop_back();
}

// The encoded bytes of a text, or nothing when the encoding cannot hold one of its characters.
std::optional<std::string> encoded(std::string_view utf8, const std::string& encoding, bool bom) {
    try {
        return text::encode_text_file(utf8, encoding, bom);
    } catch (const text::ConversionError&) { return std::nullopt; }
}

bool rewrite_bytes(const std::string& path, std::string_view bytes) {
    fs::ExclusiveFile f(path, fs::ExclusiveFile::Mode::Rewrite);
    return f.ok() && f.write(bytes);
}

}  // namespace

std::string path_base_name(std::string_view path) {
    const size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

namespace {

const std::string_view kBom = "\xEF\xBB\xBF";

}  // namespace

std::optional<LineText> read_line_file(const std::string& path) {
    if (!fs::exists(path)) return LineText{{}, text::system_code_page(), false};
    std::string bytes;
    {
        fs::ExclusiveFile f(path, fs::ExclusiveFile::Mode::Read);
        if (!f.ok() || !f.read_all(bytes)) return std::nullopt;
    }
    // UTF-8 is taken as it was read, without a copy.
    const bool bom = bytes.starts_with(kBom);
    if (text::is_valid_utf8(std::string_view(bytes).substr(bom ? 3 : 0))) {
        if (bom) bytes.erase(0, 3);
        return LineText{std::move(bytes), "UTF-8", bom};
    }
    try {
        text::Decoded d = text::decode_text_file(bytes);
        return LineText{std::move(d.utf8), std::move(d.encoding), d.bom};
    } catch (const text::ConversionError&) { return std::nullopt; }
}

std::optional<LineText> line_file_encoding(const std::string& path) {
    if (!fs::exists(path)) return LineText{{}, text::system_code_page(), false};
    // Read piece by piece: the encoding wants every byte looked at, not the whole text held.
    fs::ExclusiveFile f(path, fs::ExclusiveFile::Mode::Read);
    if (!f.ok()) return std::nullopt;
    std::string chunk, carry;
    bool first = true, bom = false;
    for (;;) {
        if (!f.read_some(chunk, 1 << 20)) return std::nullopt;
        if (first) {
            bom = chunk.starts_with(kBom);
            if (bom) return LineText{{}, "UTF-8", true};
            first = false;
        }
        if (chunk.empty()) break;
        chunk.insert(0, carry);
        // A character cut by the piece's end waits for the next piece.
        size_t cut = chunk.size();
        for (size_t k = 1; k <= 3 && k <= chunk.size(); ++k) {
            const auto c = static_cast<unsigned char>(chunk[chunk.size() - k]);
            if ((c & 0xC0) == 0x80) continue;
            const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (len > k) cut = chunk.size() - k;
            break;
        }
        if (!text::is_valid_utf8(std::string_view(chunk).substr(0, cut))) return LineText{{}, "GB18030", false};
        carry.assign(chunk, cut);
    }
    return LineText{{}, carry.empty() ? "UTF-8" : "GB18030", false};
}

bool rewrite_line_file(const std::string& path, const LineText& t) {
    if (t.encoding == "UTF-8") {  // written as it is, without a copy
        if (!text::is_valid_utf8(t.utf8)) return false;
        fs::ExclusiveFile f(path, fs::ExclusiveFile::Mode::Rewrite);
        return f.ok() && (!t.bom || f.write(kBom)) && f.write(t.utf8);
    }
    auto bytes = encoded(t.utf8, t.encoding, t.bom);
    return bytes && rewrite_bytes(path, *bytes);
}

bool write_system_text_file(const std::string& path, std::string_view utf8) {
    // A character the system code page cannot hold keeps the whole text in UTF-8 rather than losing it.
    auto bytes = encoded(utf8, text::system_code_page(), false);
    return rewrite_bytes(path, bytes ? *bytes : std::string(utf8));
}

std::string clean_text(std::string_view utf8) {
    std::string s = regex::Regex(kBlankLines).replace_all(utf8, "");
    return regex::Regex(kEndBlanks).replace_all(s, "");
}

std::string strip_double_quotes(std::string_view utf8) { return regex::Regex(kDoubleQuote).replace_all(utf8, ""); }

std::string quoted_in_list(std::string_view utf8) {
    const std::string cleaned = clean_text(utf8);
    if (cleaned.empty()) return {};  // a text with no character has no line
    std::string doubled;
    doubled.reserve(cleaned.size() + cleaned.size() / 8);
    std::string_view rest = cleaned;
    for (size_t q; (q = rest.find('\'')) != std::string_view::npos; rest.remove_prefix(q + 1)) {
        doubled.append(rest.data(), q + 1);
        doubled += '\'';
    }
    doubled += rest;
    std::string list = regex::Regex("^").replace_all(doubled, "'");
    list = regex::Regex("$").replace_all(list, "',");
    // "$" matches once more behind a final line break, where "^" did not: that "'," opens no item.
    if (ends_with_line_break(cleaned)) {
        list.resize(list.size() - 2);
        drop_line_break(list);
    }
    list.pop_back();  // the comma behind the last item
    return list;
}

std::optional<std::string> file_quoted_in_list(const std::string& path) {
    auto t = read_line_file(path);
    if (!t) return std::nullopt;
    return quoted_in_list(t->utf8);
}

std::string build_quoted_in_list(const std::string& path) { return file_quoted_in_list(path).value_or(std::string()); }

namespace {

template <class Change>
bool rewrite_in_place(const std::string& path, Change change) {
    auto t = read_line_file(path);
    if (!t) return false;  // an unreadable file is left alone rather than emptied
    t->utf8 = change(t->utf8);
    return rewrite_line_file(path, *t);
}

}  // namespace

std::string rewrite_failure(const std::string& path) { return "无法读取或改写文件：" + path; }

bool clean_text_file(const std::string& path) { return rewrite_in_place(path, clean_text); }

bool strip_double_quotes_in_file(const std::string& path) { return rewrite_in_place(path, strip_double_quotes); }

}  // namespace tarnelo::lines
