#include "engine/isam/text/text_input.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/text/text.h"

namespace tarnelo::isam::text {

namespace {

constexpr size_t kChunk = 1 << 18;
// A single field larger than this is taken for a broken file (a quote never closed), not for data.
constexpr size_t kMaxField = 256u << 20;

// Whether bytes are valid UTF-8, skipping ASCII eight bytes at a time.
bool valid_utf8(const char* p, size_t n) {
    size_t i = 0;
    while (i < n) {
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            if (w & 0x8080808080808080ull) break;
            i += 8;
        }
        size_t j = i;
        while (j < n && static_cast<unsigned char>(p[j]) >= 0x80) ++j;
        // A run of non-ASCII bytes and the ASCII byte after it: sequences never straddle an ASCII byte.
        size_t end = std::min(n, j + 1);
        if (!tarnelo::text::is_valid_utf8(std::string_view(p + i, end - i))) return false;
        i = end;
    }
    return true;
}

// Whether a file is valid UTF-8 throughout, read in chunks so that memory stays flat.
bool file_is_utf8(FILE* f) {
    std::unique_ptr<char[]> buffer(new char[kChunk + 4]);  // kChunk bytes read behind at most 3 carried ones
    char* chunk = buffer.get();
    size_t carry = 0;
    for (;;) {
        size_t n = std::fread(chunk + carry, 1, kChunk, f);
        size_t total = carry + n;
        if (n == 0) return carry == 0 || valid_utf8(chunk, carry);
        // Keep back a character cut by the chunk's end.
        size_t cut = total;
        for (size_t k = 1; k <= 3 && k <= total; ++k) {
            unsigned char c = static_cast<unsigned char>(chunk[total - k]);
            if ((c & 0xC0) == 0x80) continue;
            size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (len > k) cut = total - k;
            break;
        }
        if (!valid_utf8(chunk, cut)) return false;
        carry = total - cut;
        std::memmove(chunk, chunk + cut, carry);
    }
}

}  // namespace

Utf8Input::Utf8Input(const std::string& path, Charset charset, const std::string& code_page) : path_(path) {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) throw Error("无法打开文本文件：" + path);
    unsigned char head[3] = {0, 0, 0};
    size_t got = std::fread(head, 1, 3, file_);
    std::rewind(file_);
    const bool utf8_bom = got == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
    const bool le_bom = got >= 2 && head[0] == 0xFF && head[1] == 0xFE;
    const bool be_bom = got >= 2 && head[0] == 0xFE && head[1] == 0xFF;
    size_t skip = 0;
    switch (charset) {
    case Charset::Detect:
        if (utf8_bom) {
            encoding_ = "UTF-8";
            skip = 3;
        } else if (le_bom || be_bom) {
            encoding_ = le_bom ? "UTF-16LE" : "UTF-16BE";
            skip = 2;
        } else {
            encoding_ = file_is_utf8(file_) ? "UTF-8" : ansi_fallback_code_page();
            std::rewind(file_);
        }
        break;
    case Charset::Utf8:
        encoding_ = "UTF-8";
        skip = utf8_bom ? 3 : 0;
        break;
    case Charset::Utf16:
        encoding_ = be_bom ? "UTF-16BE" : "UTF-16LE";
        skip = (le_bom || be_bom) ? 2 : 0;
        break;
    case Charset::Named:
        encoding_ = code_page;
        if (encoding_ == "UTF-8" && utf8_bom) skip = 3;
        break;
    }
    if (skip) std::fseek(file_, static_cast<long>(skip), SEEK_SET);
    // A file read as UTF-8 is still checked, by converting it onto itself; only the scanned case passes through.
    const bool scanned_utf8 = charset == Charset::Detect && !utf8_bom && encoding_ == "UTF-8";
    if (!scanned_utf8) {
        cd_ = iconv_open("UTF-8", encoding_.c_str());
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            std::fclose(file_);
            file_ = nullptr;
            throw Error("不支持的字符集：" + encoding_ + "（" + path_ + "）");
        }
    }
}

Utf8Input::~Utf8Input() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    if (file_) std::fclose(file_);
}

bool Utf8Input::read_chunk(std::string& raw) {
    if (!chunk_) chunk_.reset(new char[kChunk]);  // left uninitialised: every byte used is read first
    size_t n = std::fread(chunk_.get(), 1, kChunk, file_);
    if (n == 0 && std::ferror(file_)) throw Error("读取文本文件失败：" + path_);
    raw.append(chunk_.get(), n);
    return n > 0;
}

bool Utf8Input::refill() {
    // Keep what is unread: a peek or a multi-byte delimiter may need bytes of two chunks.
    buf_.erase(0, pos_);
    pos_ = 0;
    while (!eof_) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {  // already checked to be UTF-8: read straight into the buffer
            if (read_chunk(buf_)) return true;
            eof_ = true;
            break;
        }
        // pending_ holds the bytes of a character cut by the last chunk; the new chunk goes behind them.
        std::string& in = pending_;
        if (!read_chunk(in)) {
            eof_ = true;
            if (!pending_.empty()) throw Error("文本文件在一个字符的中间结束（字符集 " + encoding_ + "）：" + path_);
            break;
        }
        size_t old = buf_.size();
        buf_.resize(old + in.size() * 2 + 16);
        char* src = in.data();
        size_t src_left = in.size();
        char* dst = buf_.data() + old;
        size_t dst_left = buf_.size() - old;
        while (src_left > 0) {
            size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
            if (r != static_cast<size_t>(-1)) continue;
            if (errno == EINVAL) break;  // a character continues in the next chunk
            if (errno == E2BIG) {
                size_t used = static_cast<size_t>(dst - buf_.data());
                buf_.resize(buf_.size() * 2);
                dst = buf_.data() + used;
                dst_left = buf_.size() - used;
                continue;
            }
            throw Error("文本文件含有不能按字符集 " + encoding_ + " 读取的字节：" + path_);
        }
        in.erase(0, in.size() - src_left);
        buf_.resize(static_cast<size_t>(dst - buf_.data()));
        if (buf_.size() > old) return true;
    }
    return !buf_.empty();
}

bool Utf8Input::take(const std::string& s) {
    while (buf_.size() - pos_ < s.size())
        if (eof_ || !refill()) break;
    if (buf_.size() - pos_ < s.size() || std::memcmp(buf_.data() + pos_, s.data(), s.size()) != 0) return false;
    pos_ += s.size();
    return true;
}

namespace {
std::string label_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return "文本文件“" + (slash == std::string::npos ? path : path.substr(slash + 1)) + "”";
}
}  // namespace

RecordParser::RecordParser(const std::string& path, const TextFormat& format)
    : label_(label_of(path)),
      in_(path, format.charset, format.code_page),
      delim_(format.delimiter.empty() ? std::string(",") : format.delimiter),
      quotes_(format.delimiter != "\""),
      line_mode_(format.line_schema) {}

std::string& RecordParser::field(Record& r) {
    if (keep_ && r.count >= keep_) {
        skipped_.clear();
        return skipped_;
    }
    if (r.count >= kMaxTextColumns)
        throw Error(label_ + "第 " + std::to_string(r.line) + " 行的字段多于 " + std::to_string(kMaxTextColumns) +
                    " 个：Jet 的文本驱动最多读取 " + std::to_string(kMaxTextColumns) + " 列");
    ++r.count;
    if (r.fields.size() < r.count) {
        r.fields.emplace_back();
        r.quoted.push_back(0);
    }
    std::string& f = r.fields[r.count - 1];
    f.clear();
    r.quoted[r.count - 1] = 0;
    return f;
}

bool RecordParser::next(Record& r) {
    r.count = 0;
    return line_mode_ ? next_line(r) : next_delimited(r);
}

// Line schema: the whole line is the value, blank lines included; CR LF ends it, and so does a lone CR or a lone
// LF, wherever it stands in the file.
bool RecordParser::next_line(Record& r) {
    if (in_.peek() < 0) return false;
    r.line = line_++;
    std::string& f = field(r);
    r.quoted[0] = 1;  // an empty line is an empty text, not Null
    for (;;) {
        const char* p = in_.cur();
        const char* e = in_.end();
        if (p == e) {
            if (!in_.refill()) break;
            continue;
        }
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(e - p)));
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>((lf ? lf : e) - p)));
        const char* stop = cr ? cr : lf ? lf : e;
        f.append(p, static_cast<size_t>(stop - p));
        in_.advance(static_cast<size_t>(stop - p) + (stop != e ? 1 : 0));
        if (f.size() > kMaxField) throw Error(label_ + "的第 " + std::to_string(r.line) + " 行过长");
        if (stop == e) continue;
        if (*stop == '\r' && in_.peek() == '\n') in_.get();  // CR LF, also when a read ends between the two
        break;
    }
    return true;
}

bool RecordParser::next_delimited(Record& r) {
    const unsigned char d0 = static_cast<unsigned char>(delim_[0]);
    const std::string delim_rest = delim_.substr(1);
    int c;
    // Lines holding nothing at all are no records.
    for (;;) {
        c = in_.get();
        if (c < 0) return false;
        if (c == '\n') {
            ++line_;
            continue;
        }
        if (c == '\r') {
            if (in_.peek() == '\n') in_.get();
            ++line_;
            continue;
        }
        break;
    }
    r.line = line_;
    for (;;) {  // one field per turn; c is its first character
        const size_t before = r.count;
        std::string& f = field(r);
        const bool kept = r.count > before;
        if (quotes_ && c == '"') {
            if (kept) r.quoted[r.count - 1] = 1;
            for (;;) {
                const char* p = in_.cur();
                const char* e = in_.end();
                if (p == e) {
                    if (!in_.refill()) throw Error(label_ + "在第 " + std::to_string(r.line) + " 行开始的引号内结束");
                    continue;
                }
                const char* q = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(e - p)));
                const char* stop = q ? q : e;
                for (const char* s = p; s < stop; ++s)
                    if (*s == '\n') ++line_;
                f.append(p, static_cast<size_t>(stop - p));
                in_.advance(static_cast<size_t>(stop - p));
                if (f.size() > kMaxField)
                    throw Error(label_ + "第 " + std::to_string(r.line) + " 行的字段过长（引号可能未闭合）");
                if (!q) continue;
                in_.get();  // the quote
                if (in_.peek() == '"') {
                    in_.get();
                    f += '"';
                    continue;
                }
                break;
            }
            c = in_.get();
        }
        // Unquoted text, or what follows a closing quote, up to a delimiter or the line's end.
        for (;;) {
            if (c < 0) return true;
            if (c == '\n') {
                ++line_;
                return true;
            }
            if (c == '\r') {
                if (in_.peek() == '\n') in_.get();
                ++line_;
                return true;
            }
            if (c == d0 && (delim_rest.empty() || in_.take(delim_rest))) break;
            f += static_cast<char>(c);
            const char* p = in_.cur();
            const char* e = in_.end();
            const char* s = p;
            while (s < e && static_cast<unsigned char>(*s) != d0 && *s != '\r' && *s != '\n') ++s;
            f.append(p, static_cast<size_t>(s - p));
            in_.advance(static_cast<size_t>(s - p));
            if (f.size() > kMaxField) throw Error(label_ + "第 " + std::to_string(r.line) + " 行的字段过长");
            c = in_.get();
        }
        c = in_.get();  // first character of the next field
    }
}

}  // namespace tarnelo::isam::text
