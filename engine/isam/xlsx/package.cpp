/*
 * Opens Office Open XML zip packages for reading, parses their XML parts with expat, escapes and
 * unescapes cell text, and writes packages. PackageReader refuses OLE2 files and damaged archives
 * at construction; its Stream pulls one part piece by piece while counting inflated bytes against
 * a per-part limit, and read and stream drive a Stream to its end. XmlParser routes expat
 * callbacks through a State shared with the handler; feed passes input in slices and after each
 * one rethrows a handler's exception, reports a passed limit or an XML error. write_package copies
 * a base archive or creates one, adds or replaces each part, and removes the output when closing
 * fails.
 */
#include "engine/isam/xlsx/package.h"
#include "platform/text/text.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/fs/fs.h"

namespace tarnelo::isam::xlsx {

namespace {
std::string file_label(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

// The first eight bytes are compared with the OLE2 signature before libzip sees the file, so an
// .xls or encrypted workbook gets its own message; a file shorter than eight bytes goes on to
// zip_open.
PackageReader::PackageReader(const std::string& path) : path_(path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw Error("找不到工作簿文件：" + path);
    unsigned char magic[8] = {};
    size_t got = std::fread(magic, 1, sizeof magic, f);
    std::fclose(f);
    static const unsigned char ole2[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (got == 8 && std::memcmp(magic, ole2, 8) == 0)
        throw Error("工作簿“" + file_label(path) +
                    "”不是 Excel 2007 格式：它是加密的工作簿或 Excel 97-2003 工作簿，不能按 .xlsx 读取");
    int err = 0;
    // ZIP_CHECKCONS asks libzip to check the archive's consistency when it opens, so damage is
    // reported here rather than midway through a part.
    zip_ = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!zip_) {
        // Non-zip and inconsistent archives are reported as damaged, open and read failures as
        // unopenable, and any other code with a combined message.
        if (err == ZIP_ER_NOZIP || err == ZIP_ER_INCONS)
            throw Error("工作簿“" + file_label(path) + "”已损坏或不是 Excel 2007 工作簿");
        if (err == ZIP_ER_OPEN || err == ZIP_ER_READ) throw Error("不能打开工作簿文件：" + path);
        throw Error("工作簿“" + file_label(path) + "”不能打开（已损坏或不是 Excel 2007 工作簿）");
    }
}

PackageReader::~PackageReader() {
    if (zip_) zip_discard(zip_);
}

void PackageReader::damaged(const std::string& part) const {
    throw Error("工作簿“" + file_label(path_) + "”已损坏：不能读取其中的 " + part);
}

bool PackageReader::has(const std::string& part) const {
    // Lookup ignores case, so "XL/Workbook.xml" finds "xl/workbook.xml".
    return zip_name_locate(zip_, part.c_str(), ZIP_FL_NOCASE) >= 0;
}

std::vector<std::string> PackageReader::part_names() const {
    std::vector<std::string> out;
    zip_int64_t n = zip_get_num_entries(zip_, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(zip_, static_cast<zip_uint64_t>(i), 0);
        // Entries whose name libzip cannot give are skipped, so the list can be shorter than the
        // entry count.
        if (name) out.emplace_back(name);
    }
    return out;
}

std::string PackageReader::label() const { return file_label(path_); }

PackageReader::Stream::Stream(const PackageReader& pkg, const std::string& part) : pkg_(pkg), part_(part) {
    zip_int64_t idx = zip_name_locate(pkg.zip_, part.c_str(), ZIP_FL_NOCASE);
    if (idx < 0) pkg.damaged(part);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(pkg.zip_, static_cast<zip_uint64_t>(idx), 0, &st) != 0) pkg.damaged(part);
    // Without a valid compressed size only the free allowance applies.
    const std::uint64_t compressed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    // The larger of the two wins: a 1 MB compressed part may inflate to 100 MB, while a 100 KB
    // part still gets the 64 MB floor.
    limit_ = std::max<std::uint64_t>(kFreeInflation, compressed * kMaxInflationRatio);
    file_ = zip_fopen_index(pkg.zip_, static_cast<zip_uint64_t>(idx), 0);
    if (!file_) pkg.damaged(part);
}

PackageReader::Stream::~Stream() {
    if (file_) zip_fclose(file_);
}

size_t PackageReader::Stream::read(char* buf, size_t size) {
    zip_int64_t n = zip_fread(file_, buf, size);
    if (n < 0) pkg_.damaged(part_);
    // Counted before the check, so the very call that crosses the limit fails; the message gives
    // the limit in whole MB by shifting 20 bits.
    read_ += static_cast<std::uint64_t>(n);
    if (read_ > limit_)
        throw Error("工作簿“" + pkg_.label() + "”不能读取：其中的 " + part_ + " 解压后超过 " +
                    std::to_string(limit_ >> 20) + " MB，是压缩前的 " + std::to_string(kMaxInflationRatio) +
                    " 倍以上，这样的文件不是正常的工作簿（可能是“压缩炸弹”）");
    return static_cast<size_t>(n);
}

std::string PackageReader::read(const std::string& part) const {
    std::string out;
    // The whole inflated part ends up in memory, bounded only by the stream's limit.
    stream(part, [&](const char* p, size_t n) { out.append(p, n); });
    return out;
}

void PackageReader::stream(const std::string& part, const std::function<void(const char*, size_t)>& chunk) const {
    Stream s(*this, part);
    // One 64 KiB buffer is reused, so each chunk pointer is valid only during its callback.
    std::vector<char> buf(1 << 16);
    for (;;) {
        size_t n = s.read(buf.data(), buf.size());
        if (n == 0) break;
        chunk(buf.data(), n);
    }
}

// ---- XML ----

struct XmlParser::State {
    XML_Parser parser = nullptr;
    Handler* handler = nullptr;
    int depth = 0;
    bool called = false;         // a handler ran since the last check
    size_t quiet = 0;            // bytes fed since a handler last ran
    std::exception_ptr failure;  // what a handler threw; the parse stopped there
    std::string limit;           // a limit the input went beyond

    // XML_FALSE aborts rather than suspends, so the pending XML_Parse returns an error status that
    // feed must not take for bad XML.
    void stop() { XML_StopParser(parser, XML_FALSE); }
    template <class F>
    void guarded(F&& f) {
        // called is set even when the handler is skipped, so feed sees that the parse moved on.
        called = true;
        // After a failure or a passed limit, later callbacks expat makes in the same slice do
        // nothing.
        if (failure || !limit.empty()) return;
        try {
            f();
        } catch (...) {
            // The exception is kept instead of crossing expat's C frames; feed rethrows it once
            // XML_Parse returns.
            failure = std::current_exception();
            stop();
        }
    }
};

namespace {
struct Callbacks {
    static void start(void* ud, const XML_Char* name, const XML_Char** attrs) {
        auto* st = static_cast<XmlParser::State*>(ud);
        // The depth is raised before the check and lowered by every end; past kMaxDepth the
        // handler is not called and only the first limit text is kept.
        if (++st->depth > XmlParser::kMaxDepth) {
            st->called = true;
            if (st->limit.empty()) st->limit = "元素嵌套超过 " + std::to_string(XmlParser::kMaxDepth) + " 层";
            st->stop();
            return;
        }
        // Names reach the handler without prefix, so "x:row" arrives as "row".
        st->guarded([&] { st->handler->start(XmlParser::local_name(name), attrs); });
    }
    static void end(void* ud, const XML_Char* name) {
        auto* st = static_cast<XmlParser::State*>(ud);
        --st->depth;
        st->guarded([&] { st->handler->end(XmlParser::local_name(name)); });
    }
    static void text(void* ud, const XML_Char* s, int len) {
        auto* st = static_cast<XmlParser::State*>(ud);
        st->guarded([&] { st->handler->text(std::string_view(s, static_cast<size_t>(len))); });
    }
    // Comments, declarations and the like: only that the parse moves on.
    static void other(void* ud, const XML_Char*, int) { static_cast<XmlParser::State*>(ud)->called = true; }
};
}  // namespace

XmlParser::XmlParser(Handler& h) : state_(std::make_unique<State>()) {
    // Without namespace processing: expat then does not build "uri name" strings for every element, which
    // is most of its time on a big sheet; names are matched by their local part after the prefix.
    XML_Parser p = XML_ParserCreate(nullptr);
    // A null parser means expat could not allocate one.
    if (!p) throw Error("内存不足");
    state_->parser = p;
    state_->handler = &h;
    // Every callback gets the State as user data; it lives behind state_, so its address stays
    // fixed while the parser exists.
    XML_SetUserData(p, state_.get());
    XML_SetElementHandler(p, Callbacks::start, Callbacks::end);
    XML_SetCharacterDataHandler(p, Callbacks::text);
    // Anything without its own handler reaches other, which only marks progress; this variant
    // leaves expat's expansion of internal entities on.
    XML_SetDefaultHandlerExpand(p, Callbacks::other);
}

XmlParser::~XmlParser() { XML_ParserFree(state_->parser); }

void XmlParser::feed(const char* data, size_t size, bool last, const std::string& what) {
    State& st = *state_;
    // Fed in slices, so that markup too long to be real is caught before expat has gathered much of it.
    constexpr size_t kSlice = 1 << 16;
    size_t at = 0;
    // A do/while, so a final call with size 0 still reaches XML_Parse once with the final flag.
    do {
        const size_t n = std::min(kSlice, size - at);
        // Only the last slice of a last call is final: 150 KiB fed with last gives slices of 64,
        // 64 and 22 KiB, and only the third is final.
        const bool final_slice = last && at + n == size;
        st.called = false;
        const XML_Status status = XML_Parse(st.parser, data + at, static_cast<int>(n), final_slice ? 1 : 0);
        // A handler's exception and a passed limit are checked before the status, because stopping
        // the parser makes that status an error.
        if (st.failure) std::rethrow_exception(st.failure);
        if (!st.limit.empty()) throw Error("工作簿已损坏：" + what + " 的" + st.limit);
        if (status != XML_STATUS_OK)
            throw Error("工作簿已损坏：" + what + " 不是有效的 XML（" + XML_ErrorString(XML_GetErrorCode(st.parser)) +
                        "）");
        // quiet grows by each slice without a callback and restarts at zero when one runs: a
        // single 5 MiB tag fed in 64 KiB slices fails on its 65th quiet slice, past 4 MiB.
        st.quiet = st.called ? 0 : st.quiet + n;
        if (st.quiet > kMaxMarkup)
            throw Error("工作簿已损坏：" + what + " 中有一段超过 " + std::to_string(kMaxMarkup >> 20) +
                        " MB 的标记（标签、属性或注释），不是正常的工作簿内容");
        at += n;
    } while (at < size);
}

// The part after the last colon; a name without one is returned whole.
std::string_view XmlParser::local_name(const char* name) {
    const char* local = name;
    const char* p = name;
    for (; *p; ++p)
        if (*p == ':') local = p + 1;
    return std::string_view(local, static_cast<size_t>(p - local));
}

// Namespace declarations are skipped: "xmlns:r" has local name "r" but is not the r attribute.
// Among "r:id" and "id" the first in attrs wins.
const char* attr(const char** attrs, std::string_view local) {
    for (size_t i = 0; attrs[i]; i += 2)
        if (XmlParser::local_name(attrs[i]) == local && std::strncmp(attrs[i], "xmlns", 5) != 0) return attrs[i + 1];
    return nullptr;
}

namespace {
// Decodes one UTF-8 character at s[i]; returns its code point and advances i. Bad bytes give U+FFFD.
unsigned next_code_point(std::string_view s, size_t& i) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length: 0xxxxxxx one, 110xxxxx two, 1110xxxx three,
    // 11110xxx four; anything else, a stray continuation byte included, gives 0.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A bad lead byte or a sequence cut off by the end consumes one byte only, so decoding picks
    // up at the next.
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    unsigned cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        auto cc = static_cast<unsigned char>(s[i + k]);
        // A bad continuation byte likewise consumes only the lead byte.
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += len;
    return cp;
}
// True for exactly seven characters _xHHHH_ with four hex digits of either case, such as
// "_x000D_"; fewer remaining characters give false.
bool is_hex4(std::string_view s, size_t at) {
    if (at + 7 > s.size() || s[at] != '_' || s[at + 1] != 'x' || s[at + 6] != '_') return false;
    for (size_t k = at + 2; k < at + 6; ++k)
        if (!std::isxdigit(static_cast<unsigned char>(s[k]))) return false;
    return true;
}
}  // namespace

void append_xml_text(std::string& out, std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        char ch = s[i];
        auto uc = static_cast<unsigned char>(ch);
        // Bytes from 0x80 on are decoded and copied as whole sequences; ASCII is handled one byte
        // at a time below.
        if (uc >= 0x80) {
            size_t start = i;
            unsigned cp = next_code_point(s, i);
            // U+FFFE and U+FFFF cannot appear in XML, so they are written as escapes.
            if (cp == 0xFFFE || cp == 0xFFFF) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "_x%04X_", cp);
                out += buf;
            } else if (cp == 0xFFFD && !(i - start == 3)) {
                out += "\xEF\xBF\xBD";
            } else {
                out.append(s.substr(start, i - start));
            }
            continue;
        }
        ++i;
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '_':
            // An underscore that starts escape-like text is written as _x005F_, so a literal
            // "_x0041_" reads back as itself and not as "A".
            if (is_hex4(s, i - 1))
                out += "_x005F_";
            else
                out += '_';
            break;
        default:
            // Control characters other than tab, newline and carriage return are escaped, byte
            // 0x01 as _x0001_.
            if (uc < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') {
                char buf[16];
                std::snprintf(buf, sizeof buf, "_x%04X_", uc);
                out += buf;
            } else if (ch == '\r') {
                // A carriage return is escaped because XML parsers turn line ends into newlines
                // and would lose it.
                out += "_x000D_";
            } else {
                out += ch;
            }
        }
    }
}

std::string unescape_ooxml(std::string_view s) {
    // Without "_x" no escape can be present, so the text is copied as it is.
    if (s.find("_x") == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (is_hex4(s, i)) {
            // is_hex4 has checked four hex digits, so stoul sees a valid number of at most 0xFFFF.
            unsigned cp = static_cast<unsigned>(std::stoul(std::string(s.substr(i + 2, 4)), nullptr, 16));
            tarnelo::text::append_utf8(out, static_cast<char32_t>(cp));
            i += 7;
        } else {
            out += s[i++];
        }
    }
    return out;
}

// ---- writing ----

namespace {
const zip_uint32_t kDeflateLevel = 1;
}

void write_package(const std::string& path, const std::string& base, const std::vector<PartData>& parts,
                   bool fixed_time, const std::string& shown) {
    const std::string& named = shown.empty() ? path : shown;
    if (!base.empty()) {
        // With a base, the copy is edited in place, so its other parts stay as they were.
        if (fs::Result r = fs::copy_file(base, path); !r) throw Error("不能写出工作簿：" + named + "（" + r.why() + "）");
    }
    int err = 0;
    // Without a base a new archive is made, truncating whatever was at path.
    zip_t* z = zip_open(path.c_str(), base.empty() ? (ZIP_CREATE | ZIP_TRUNCATE) : 0, &err);
    if (!z) throw Error("不能写出工作簿：" + named);
    // Discards every change made through z, then throws naming the part.
    auto fail = [&](const std::string& what) {
        zip_discard(z);
        throw Error("不能写出工作簿：" + named + "（" + what + "）");
    };
    for (const auto& part : parts) {
        // zip_source_buffer uses the bytes without copying them, and a file source is read when
        // the archive is written, so both must last until zip_close.
        zip_source_t* src = part.file.empty() ? zip_source_buffer(z, part.bytes.data(), part.bytes.size(), 0)
                                              : zip_source_file(z, part.file.c_str(), 0, -1);
        if (!src) fail(part.name);
        // Case-insensitive, so a part already present under other letter case is replaced rather
        // than added twice.
        zip_int64_t idx = zip_name_locate(z, part.name.c_str(), ZIP_FL_NOCASE);
        if (idx >= 0) {
            // A source whose add or replace fails still belongs to the caller, so it is freed
            // before fail.
            if (zip_file_replace(z, static_cast<zip_uint64_t>(idx), src, 0) < 0) {
                zip_source_free(src);
                fail(part.name);
            }
        } else {
            idx = zip_file_add(z, part.name.c_str(), src, ZIP_FL_ENC_UTF_8);
            if (idx < 0) {
                zip_source_free(src);
                fail(part.name);
            }
        }
        // libzip's default is zlib's slowest level; the fast one keeps big sheets quick to write.
        zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, kDeflateLevel);
        // 2009-06-08 00:00 in MS-DOS form.
        if (fixed_time)
            zip_file_set_dostime(z, static_cast<zip_uint64_t>(idx), 0, ((2009 - 1980) << 9) | (6 << 5) | 8, 0);
    }
    // libzip writes everything at zip_close; when that fails the partly written file is removed.
    if (zip_close(z) < 0) {
        // The system's reason where there is one (a full disk), else libzip's.
        const int sys = zip_error_code_system(zip_get_error(z));
        // The system's error text is used only when libzip's error is of system type with a
        // nonzero code.
        std::string msg = zip_error_system_type(zip_get_error(z)) == ZIP_ET_SYS && sys ? fs::error_text(sys)
                                                                                         : zip_strerror(z);
        zip_discard(z);
        fs::remove_file(path);
        throw Error("不能写出工作簿：" + named + "（" + msg + "）");
    }
}

}  // namespace tarnelo::isam::xlsx
