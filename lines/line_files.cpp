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

const char* utf16_bom(const std::string& encoding) {
    if (encoding == "UTF-16LE") return "\xFF\xFE";
    if (encoding == "UTF-16BE") return "\xFE\xFF";
    return nullptr;
}

// The encoded bytes of a text, or nothing when the encoding cannot hold one of its characters.
std::optional<std::string> encoded(std::string_view utf8, const std::string& encoding, bool bom) {
    try {
        if (const char* mark = utf16_bom(encoding)) return mark + text::from_utf8(utf8, encoding);
        return text::encode_text_file(utf8, encoding, bom);
    } catch (const text::ConversionError&) { return std::nullopt; }
}

// Lines broken by LF alone or by CR alone (files of other systems) are read with CR LF, which the
// replacements expect, and written back with their own breaks. A file that holds a CR LF is taken as it is.
std::string own_line_break(std::string_view s) {
    if (s.find("\r\n") != std::string_view::npos) return "\r\n";
    if (s.find('\n') != std::string_view::npos) return "\n";
    if (s.find('\r') != std::string_view::npos) return "\r";
    return "\r\n";
}

std::string replace_line_breaks(std::string_view s, char from, std::string_view to) {
    std::string out;
    out.reserve(s.size() + s.size() / 16);
    size_t pos = 0;
    for (size_t at; (at = s.find(from, pos)) != std::string_view::npos; pos = at + 1) {
        out.append(s.substr(pos, at - pos));
        out.append(to);
    }
    out.append(s.substr(pos));
    return out;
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

LineText with_crlf(LineText t) {
    t.line_break = own_line_break(t.utf8);
    if (t.line_break != "\r\n") t.utf8 = replace_line_breaks(t.utf8, t.line_break[0], "\r\n");
    return t;
}

// Windows Notepad's "Unicode": UTF-16 behind its byte-order mark.
const char* utf16_of(std::string_view bytes) {
    for (const char* encoding : {"UTF-16LE", "UTF-16BE"})
        if (bytes.starts_with(utf16_bom(encoding))) return encoding;
    return nullptr;
}

}  // namespace

std::optional<LineText> read_line_file(const std::string& path) {
    if (!fs::exists(path)) return LineText{{}, text::system_code_page(), false};
    std::string bytes;
    {
        fs::ExclusiveFile f(path, fs::ExclusiveFile::Mode::Read);
        if (!f.ok() || !f.read_all(bytes)) return std::nullopt;
    }
    if (const char* encoding = utf16_of(bytes)) {
        LineText t{{}, encoding, true};
        try {
            t.utf8 = text::to_utf8(std::string_view(bytes).substr(2), encoding);
        } catch (const text::ConversionError&) { return std::nullopt; }
        return with_crlf(std::move(t));
    }
    // UTF-8 is taken as it was read, without a copy.
    const bool bom = bytes.starts_with(kBom);
    if (text::is_valid_utf8(std::string_view(bytes).substr(bom ? 3 : 0))) {
        if (bom) bytes.erase(0, 3);
        return with_crlf(LineText{std::move(bytes), "UTF-8", bom});
    }
    try {
        text::Decoded d = text::decode_text_file(bytes);
        return with_crlf(LineText{std::move(d.utf8), std::move(d.encoding), d.bom});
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
            if (const char* encoding = utf16_of(chunk)) return LineText{{}, encoding, true};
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
    std::string own;
    if (t.line_break != "\r\n") {
        // Back to the file's own breaks: every CR LF, and nothing else, was one of them.
        own.reserve(t.utf8.size());
        for (size_t pos = 0;;) {
            const size_t at = t.utf8.find("\r\n", pos);
            own.append(t.utf8, pos, at == std::string::npos ? std::string::npos : at - pos);
            if (at == std::string::npos) break;
            own += t.line_break;
            pos = at + 2;
        }
    }
    const std::string& out = t.line_break != "\r\n" ? own : t.utf8;
    if (t.encoding == "UTF-8") {  // written as it is, without a copy
        if (!text::is_valid_utf8(out)) return false;
        fs::ExclusiveFile f(path, fs::ExclusiveFile::Mode::Rewrite);
        return f.ok() && (!t.bom || f.write(kBom)) && f.write(out);
    }
    auto bytes = encoded(out, t.encoding, t.bom);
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
