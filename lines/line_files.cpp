#include "lines/line_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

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

// A line ends at CR LF, at a lone CR or at a lone LF, whatever else the file holds. The replacements expect
// CR LF, so every break is read as CR LF; a rewrite gives the file back its own break: CR LF when it holds one,
// otherwise its LF or its CR.
std::string own_line_break(std::string_view s) {
    if (s.find("\r\n") != std::string_view::npos) return "\r\n";
    if (s.find('\n') != std::string_view::npos) return "\n";
    if (s.find('\r') != std::string_view::npos) return "\r";
    return "\r\n";
}

// Whether a CR or LF stands outside a CR LF pair.
bool has_lone_break(std::string_view s) {
    for (size_t at = 0; (at = s.find('\n', at)) != std::string_view::npos; ++at)
        if (at == 0 || s[at - 1] != '\r') return true;
    for (size_t at = 0; (at = s.find('\r', at)) != std::string_view::npos; ++at)
        if (at + 1 == s.size() || s[at + 1] != '\n') return true;
    return false;
}

std::string every_break_as_crlf(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 16);
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        out += "\r\n";
        if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    }
    return out;
}

bool fail(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

// The bytes put in place of the file's: written beside it and renamed over it once complete, with the file's
// mode; the file keeps every byte when this fails.
bool replace_bytes(const std::string& path, std::string_view head, std::string_view bytes, std::string* why) {
    // A symbolic link stays one: the atomic file replaces the file it names.
    fs::AtomicFile out(path, fs::AtomicFile::Mode::KeepExisting);
    fs::Result r = out.opened();
    if (r && !head.empty()) r = out.write(head);
    if (r && !bytes.empty()) r = out.write(bytes);
    if (r) r = out.commit();
    return r ? true : fail(why, r.why());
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
    if (has_lone_break(t.utf8)) t.utf8 = every_break_as_crlf(t.utf8);
    return t;
}

// Windows Notepad's "Unicode": UTF-16 behind its byte-order mark.
const char* utf16_of(std::string_view bytes) {
    for (const char* encoding : {"UTF-16LE", "UTF-16BE"})
        if (bytes.starts_with(utf16_bom(encoding))) return encoding;
    return nullptr;
}

}  // namespace

namespace {

// The text of a file's bytes; `as` names the encoding when it is known, otherwise it is told from the bytes.
std::optional<LineText> decode_line_bytes(std::string bytes, const std::string* as = nullptr) {
    if (const char* encoding = utf16_of(bytes)) {
        LineText t{{}, encoding, true};
        try {
            t.utf8 = text::to_utf8(std::string_view(bytes).substr(2), encoding);
        } catch (const text::ConversionError&) { return std::nullopt; }
        return with_crlf(std::move(t));
    }
    // UTF-8 is taken as it was read, without a copy.
    const bool bom = bytes.starts_with(kBom);
    if ((!as || *as == "UTF-8") && text::is_valid_utf8(std::string_view(bytes).substr(bom ? 3 : 0))) {
        if (bom) bytes.erase(0, 3);
        return with_crlf(LineText{std::move(bytes), "UTF-8", bom});
    }
    try {
        if (as) return with_crlf(LineText{text::to_utf8(bytes, *as), *as, false});
        text::Decoded d = text::decode_text_file(bytes);
        return with_crlf(LineText{std::move(d.utf8), std::move(d.encoding), d.bom});
    } catch (const text::ConversionError&) { return std::nullopt; }
}

// A file's own line break, from its units one by one (bytes, or the 16-bit units of UTF-16): CR LF when it holds
// one, otherwise LF or CR when it holds only that.
class OwnBreak {
public:
    void feed(unsigned unit) {
        if (cr_) crlf_ = crlf_ || unit == '\n';
        lone_cr_ = lone_cr_ || (cr_ && unit != '\n');
        cr_ = unit == '\r';
        lf_ = lf_ || unit == '\n';
    }
    // The bytes of a file in an 8-bit or multi-byte encoding, where a CR or LF byte is always that character.
    void feed_bytes(std::string_view bytes) {
        if (bytes.empty()) return;
        if (cr_) feed(static_cast<unsigned char>(bytes[0]));
        cr_ = false;
        lf_ = lf_ || bytes.find('\n') != std::string_view::npos;
        for (size_t at = bytes.find('\r'); at != std::string_view::npos && !crlf_; at = bytes.find('\r', at + 1)) {
            if (at + 1 == bytes.size())
                cr_ = true;  // the next piece tells
            else if (bytes[at + 1] == '\n')
                crlf_ = true;
            else
                lone_cr_ = true;
        }
    }
    // Nothing later changes it.
    bool known() const { return crlf_; }
    std::string at_end() const {
        if (crlf_) return "\r\n";
        if (lf_) return "\n";
        return cr_ || lone_cr_ ? "\r" : "\r\n";
    }

private:
    bool cr_ = false, lone_cr_ = false, lf_ = false, crlf_ = false;
};

}  // namespace

std::optional<LineText> read_line_file(const std::string& path) {
    if (!fs::exists(path)) return LineText{{}, text::system_code_page(), false};
    std::string bytes;
    {
        fs::ExclusiveFile f(path, fs::ExclusiveFile::Mode::Read);
        if (!f.ok() || !f.read_all(bytes)) return std::nullopt;
    }
    return decode_line_bytes(std::move(bytes));
}

std::optional<LineText> line_file_encoding(const std::string& path) {
    if (!fs::exists(path)) return LineText{{}, text::system_code_page(), false};
    // Read piece by piece: the encoding wants every byte looked at, not the whole text held.
    fs::ExclusiveFile f(path, fs::ExclusiveFile::Mode::Read);
    if (!f.ok()) return std::nullopt;
    std::string chunk, carry;
    OwnBreak line_break;
    const char* utf16 = nullptr;
    bool first = true, bom = false, utf8 = true;
    std::string odd;  // a UTF-16 unit cut by the piece's end
    for (;;) {
        if (!f.read_some(chunk, 1 << 20)) return std::nullopt;
        if (first) {
            utf16 = utf16_of(chunk);
            bom = utf16 || chunk.starts_with(kBom);
            if (bom) chunk.erase(0, utf16 ? 2 : 3);
            first = false;
        }
        if (chunk.empty()) break;
        if (utf16) {
            chunk.insert(0, odd);
            const bool big = std::strcmp(utf16, "UTF-16BE") == 0;
            size_t i = 0;
            for (; i + 1 < chunk.size() && !line_break.known(); i += 2) {
                const auto lo = static_cast<unsigned char>(chunk[i + (big ? 1 : 0)]);
                const auto hi = static_cast<unsigned char>(chunk[i + (big ? 0 : 1)]);
                line_break.feed(lo | hi << 8);
            }
            odd.assign(chunk, std::min(i, chunk.size()));
            if (line_break.known()) break;
            continue;
        }
        if (!line_break.known()) line_break.feed_bytes(chunk);
        if (bom || !utf8) {
            if (line_break.known()) break;  // the encoding is known already
            continue;
        }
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
        utf8 = text::is_valid_utf8(std::string_view(chunk).substr(0, cut));
        carry.assign(chunk, cut);
        if (!utf8 && line_break.known()) break;
    }
    const char* encoding = utf16 ? utf16 : bom || (utf8 && carry.empty()) ? "UTF-8" : "GB18030";
    return LineText{{}, encoding, bom, line_break.at_end()};
}

bool rewrite_line_file(const std::string& path, const LineText& t, std::string* error) {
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
    std::string why;
    if (t.encoding == "UTF-8") {  // written as it is, without a copy
        if (!text::is_valid_utf8(out)) return fail(error, rewrite_failure(path, "文本不是有效的 UTF-8"));
        if (replace_bytes(path, t.bom ? kBom : std::string_view(), out, &why)) return true;
        return fail(error, rewrite_failure(path, why));
    }
    auto bytes = encoded(out, t.encoding, t.bom);
    if (!bytes) return fail(error, rewrite_failure(path, "有字符不能以文件原来的编码（" + t.encoding + "）写入"));
    if (replace_bytes(path, {}, *bytes, &why)) return true;
    return fail(error, rewrite_failure(path, why));
}

bool write_system_text_file(const std::string& path, std::string_view utf8) {
    // A character the system code page cannot hold keeps the whole text in UTF-8 rather than losing it.
    auto bytes = encoded(utf8, text::system_code_page(), false);
    return replace_bytes(path, {}, bytes ? std::string_view(*bytes) : utf8, nullptr);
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

// The file read and rewritten with its lock held from the read to the replacement, so that no other opener
// of ours changes it in between.
template <class Change>
bool rewrite_in_place(const std::string& path, Change change, std::string* error, const std::string* as = nullptr) {
    if (!fs::exists(path)) {
        LineText t{{}, text::system_code_page(), false};
        change(t);
        return rewrite_line_file(path, t, error);
    }
    fs::ExclusiveFile hold(path, fs::ExclusiveFile::Mode::Read);
    std::string bytes;
    if (!hold.ok() || !hold.read_all(bytes)) return fail(error, read_failure(path, fs::error_text(errno)));
    auto t = decode_line_bytes(std::move(bytes), as);
    // an unreadable file is left alone rather than emptied
    if (!t) return fail(error, read_failure(path, "不是能识别其编码的文本文件"));
    change(*t);
    return rewrite_line_file(path, *t, error);
}

}  // namespace

std::string read_failure(const std::string& path, const std::string& reason) {
    return "无法读取文件：" + path + "\n" + reason + "，文件没有改动。";
}

std::string rewrite_failure(const std::string& path, const std::string& reason) {
    return "无法改写文件：" + path + "\n" + reason + (fs::exists(path) ? "，原文件没有改动。" : "。");
}

bool clean_text_file(const std::string& path, std::string* error) {
    return rewrite_in_place(
        path, [](LineText& t) { t.utf8 = clean_text(t.utf8); }, error);
}

bool strip_double_quotes_in_file(const std::string& path, std::string* error) {
    return rewrite_in_place(
        path, [](LineText& t) { t.utf8 = strip_double_quotes(t.utf8); }, error);
}

bool rewrite_line_file_as(const std::string& path, const std::string& encoding,
                          const std::function<void(LineText&)>& change, std::string* error) {
    return rewrite_in_place(path, change, error, &encoding);
}

}  // namespace tarnelo::lines
