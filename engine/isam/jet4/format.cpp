#include "engine/isam/jet4/format.h"

#include "platform/fs/fs.h"
#include "platform/text/text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace tarnelo::isam::jet4::format {

using engine::Blob;
using engine::Error;

namespace {

constexpr std::uint32_t kDataHeader = 14;       // type, 1, free space, tdef page, stamp, row count
constexpr std::uint32_t kMaxRowsPerPage = 255;  // a row pointer keeps the row number in one byte
constexpr std::uint32_t kMapRowSize = 69;       // type byte, start page, 64 bytes of bitmap
constexpr std::uint32_t kMapPageBits = (kPageSize - 4) * 8;
constexpr std::uint32_t kTdefTag = 0x0659;
constexpr std::uint32_t kInlineLongValue = 64;  // longer memo and OLE values go to LVAL pages

// Row offsets on a data page: low 13 bits are the offset, 0x8000 deleted, 0x4000 moved elsewhere.
constexpr std::uint16_t kOffsetMask = 0x1FFF;
constexpr std::uint16_t kDeleted = 0x8000;
constexpr std::uint16_t kOverflow = 0x4000;

void new_data_page(std::vector<std::uint8_t>& page, std::uint32_t owner) {
    page.assign(kPageSize, 0);
    page[0] = 0x01;
    page[1] = 0x01;
    put16(&page[2], kPageSize - kDataHeader);
    put32(&page[4], owner);
}

// Offset of the first byte of row i on a data page and the byte after it.
void row_bounds(const std::uint8_t* page, int i, std::uint32_t& start, std::uint32_t& end) {
    const int n = get16(page + 12);
    start = get16(page + kDataHeader + 2 * i) & kOffsetMask;
    end = kPageSize;
    for (int j = 0; j < n; ++j) {
        const std::uint32_t o = get16(page + kDataHeader + 2 * j) & kOffsetMask;
        if (o > start && o < end) end = o;
    }
}

std::uint32_t lowest_row_offset(const std::uint8_t* page) {
    const int n = get16(page + 12);
    std::uint32_t top = kPageSize;
    for (int j = 0; j < n; ++j) top = std::min<std::uint32_t>(top, get16(page + kDataHeader + 2 * j) & kOffsetMask);
    return top;
}

// Puts a row onto a data page in memory; false when it does not fit.
bool place_row(std::uint8_t* page, const Bytes& row, int& row_no) {
    const int n = get16(page + 12);
    const std::uint32_t top = lowest_row_offset(page);
    if (n >= static_cast<int>(kMaxRowsPerPage)) return false;
    if (kDataHeader + 2 * (n + 1) + row.size() > top) return false;
    const std::uint32_t at = top - static_cast<std::uint32_t>(row.size());
    std::memcpy(page + at, row.data(), row.size());
    put16(page + kDataHeader + 2 * n, at);
    put16(page + 12, n + 1);
    put16(page + 2, at - (kDataHeader + 2 * (n + 1)));
    row_no = n;
    return true;
}

std::int64_t to_int(const Value& v, const std::string& col) {
    if (auto i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto d = std::get_if<double>(&v)) {
        if (!std::isfinite(*d)) throw Error("字段“" + col + "”的数值无效");
        return static_cast<std::int64_t>(std::llround(*d));
    }
    if (auto s = std::get_if<std::string>(&v)) {
        try {
            std::size_t used = 0;
            const double d = std::stod(*s, &used);
            if (used == s->size() && std::isfinite(d)) return static_cast<std::int64_t>(std::llround(d));
        } catch (...) {}
    }
    throw Error("字段“" + col + "”的值不是数字");
}

double to_double(const Value& v, const std::string& col) {
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (auto s = std::get_if<std::string>(&v)) {
        try {
            std::size_t used = 0;
            const double d = std::stod(*s, &used);
            if (used == s->size()) return d;
        } catch (...) {}
    }
    throw Error("字段“" + col + "”的值不是数字");
}

std::string to_text(const Value& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", *d);
        return buf;
    }
    if (auto b = std::get_if<Blob>(&v)) return std::string(b->bytes.begin(), b->bytes.end());
    return {};
}

Bytes to_bytes(const Value& v) {
    if (auto b = std::get_if<Blob>(&v)) return b->bytes;
    const std::string s = to_text(v);
    return Bytes(s.begin(), s.end());
}

void check_range(std::int64_t v, std::int64_t lo, std::int64_t hi, const std::string& col) {
    if (v < lo || v > hi) throw Error("字段“" + col + "”的值 " + std::to_string(v) + " 超出了字段的范围");
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}": the first three groups are stored little-endian.
Bytes guid_bytes(const std::string& text, const std::string& col) {
    std::vector<int> nibbles;
    for (char c : text) {
        if (c == '{' || c == '}' || c == '-') continue;
        const int d = hex_digit(c);
        if (d < 0) throw Error("字段“" + col + "”的值不是有效的同步复制 ID");
        nibbles.push_back(d);
    }
    if (nibbles.size() != 32) throw Error("字段“" + col + "”的值不是有效的同步复制 ID");
    std::uint8_t b[16];
    for (int i = 0; i < 16; ++i) b[i] = static_cast<std::uint8_t>(nibbles[2 * i] * 16 + nibbles[2 * i + 1]);
    Bytes out(16);
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i) out[i] = b[order[i]];
    return out;
}

// Decimal: sign byte, then the unsigned value scaled by 10^scale as four 32-bit words; the scale lives in the
// column definition.
Bytes decimal_bytes(const std::string& text, int scale, const std::string& col) {
    bool neg = false;
    std::string digits;
    int frac = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 0 && (c == '-' || c == '+')) {
            neg = c == '-';
        } else if (c == '.' && frac < 0) {
            frac = 0;
        } else if (c >= '0' && c <= '9') {
            digits += c;
            if (frac >= 0) ++frac;
        } else {
            throw Error("字段“" + col + "”的值不是数字");
        }
    }
    if (frac < 0) frac = 0;
    while (frac < scale) {
        digits += '0';
        ++frac;
    }
    bool round_up = false;
    while (frac > scale) {
        round_up = digits.back() >= '5';
        digits.pop_back();
        --frac;
        if (frac == scale && round_up) break;
    }
    std::uint32_t w[4] = {0, 0, 0, 0};
    auto mul_add = [&](std::uint32_t m, std::uint32_t a) {
        std::uint64_t carry = a;
        for (auto& x : w) {
            const std::uint64_t v = static_cast<std::uint64_t>(x) * m + carry;
            x = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
    };
    for (char c : digits) mul_add(10, static_cast<std::uint32_t>(c - '0'));
    if (round_up) mul_add(1, 1);
    if (w[3]) throw Error("字段“" + col + "”的值超出了字段的范围");
    Bytes out(17, 0);
    out[0] = neg ? 0x80 : 0x00;
    // The words go most significant first, each of them little-endian.
    for (int i = 0; i < 4; ++i) put32(&out[1 + 4 * i], w[3 - i]);
    return out;
}

}  // namespace

// ---- page stores -----------------------------------------------------------------------------------------

std::uint32_t PageFile::append_blank() {
    std::vector<std::uint8_t> z(kPageSize, 0);
    return append(z.data());
}

void MemoryFile::read(std::uint32_t page, std::uint8_t* buf) {
    if (page >= page_count()) throw Error("Access 数据库已损坏：页号超出文件");
    std::memcpy(buf, bytes_.data() + static_cast<std::size_t>(page) * kPageSize, kPageSize);
}

void MemoryFile::write(std::uint32_t page, const std::uint8_t* buf) {
    if (page > page_count()) throw Error("Access 数据库写入位置无效");
    if (page >= kMaxPages) throw Error("Access 数据库不能超过 2 GB");
    if (page == page_count()) bytes_.resize(bytes_.size() + kPageSize);
    std::memcpy(bytes_.data() + static_cast<std::size_t>(page) * kPageSize, buf, kPageSize);
}

DiskFile::DiskFile(const std::string& path, const std::string& shown) : name_(shown.empty() ? path : shown) {
    f_ = std::fopen(path.c_str(), "r+b");
    if (!f_) throw Error("无法打开文件“" + path + "”");
    if (fseeko(f_, 0, SEEK_END) != 0) throw Error("无法读取文件“" + path + "”");
    const off_t size = ftello(f_);
    if (size < static_cast<off_t>(kPageSize) || size % kPageSize != 0) {
        std::fclose(f_);
        f_ = nullptr;
        throw Error("“" + path + "”不是 Access 数据库");
    }
    pages_ = static_cast<std::uint32_t>(size / kPageSize);
}

DiskFile::~DiskFile() {
    if (f_) std::fclose(f_);
}

void DiskFile::read(std::uint32_t page, std::uint8_t* buf) {
    if (page >= pages_) throw Error("Access 数据库已损坏：页号超出文件");
    if (fseeko(f_, static_cast<off_t>(page) * kPageSize, SEEK_SET) != 0 ||
        std::fread(buf, 1, kPageSize, f_) != kPageSize)
        throw Error("读取 Access 数据库失败");
}

void DiskFile::write(std::uint32_t page, const std::uint8_t* buf) {
    if (page > pages_) throw Error("Access 数据库写入位置无效");
    if (page >= kMaxPages) throw Error("Access 数据库不能超过 2 GB");
    if (fseeko(f_, static_cast<off_t>(page) * kPageSize, SEEK_SET) != 0 ||
        std::fwrite(buf, 1, kPageSize, f_) != kPageSize)
        throw Error("写入 Access 数据库“" + name_ + "”失败：" + fs::error_text(errno));
    if (page == pages_) ++pages_;
}

void DiskFile::sync() {
    if (std::fflush(f_) != 0) throw Error("写入 Access 数据库“" + name_ + "”失败：" + fs::error_text(errno));
}

// ---- text -------------------------------------------------------------------------------------------------

// The compressed form (FF FE, then one byte per character) is used when every character fits a byte.
Bytes encode_text(const std::u16string& s, bool compress) {
    Bytes out;
    const bool narrow =
        compress && !s.empty() && std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= 1 && c <= 0xFF; });
    if (narrow) {
        out.reserve(s.size() + 2);
        out.push_back(0xFF);
        out.push_back(0xFE);
        for (char16_t c : s) out.push_back(static_cast<std::uint8_t>(c));
    } else {
        out.reserve(2 * s.size());
        for (char16_t c : s) {
            out.push_back(static_cast<std::uint8_t>(c & 0xFF));
            out.push_back(static_cast<std::uint8_t>(c >> 8));
        }
    }
    return out;
}

std::u16string decode_text(const std::uint8_t* p, std::size_t n) {
    std::u16string out;
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        bool compressed = true;
        for (std::size_t i = 2; i < n;) {
            if (p[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                out += static_cast<char16_t>(p[i++]);
            } else if (i + 1 < n) {
                out += static_cast<char16_t>(get16(p + i));
                i += 2;
            } else {
                break;
            }
        }
    } else {
        for (std::size_t i = 0; i + 1 < n; i += 2) out += static_cast<char16_t>(get16(p + i));
    }
    return out;
}

// ---- column layout --------------------------------------------------------------------------------------

int TableDef::index_of(const std::string& name) const {
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (cols[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {

void finish_layout(TableDef& t) {
    std::uint16_t fixed = 0, var = 0;
    for (std::size_t i = 0; i < t.cols.size(); ++i) {
        Col& c = t.cols[i];
        c.num = static_cast<std::uint16_t>(i);
        if (c.fixed()) {
            if (c.type != kBool) {
                c.fixed_off = fixed;
                fixed = static_cast<std::uint16_t>(fixed + c.len);
            }
        } else {
            c.var_index = var++;
        }
    }
    t.max_cols = static_cast<std::uint16_t>(t.cols.size());
    t.num_var = var;
    t.fixed_size = fixed;
}

Col make_col(const std::string& name, JetType jt, int size, bool system) {
    Col c;
    c.name = name;
    c.jt = jt;
    const std::uint8_t base = static_cast<std::uint8_t>(kUpdatable | (system ? kHidden : 0));
    auto fixed = [&](std::uint8_t type, std::uint16_t len) {
        c.type = type;
        c.len = len;
        c.flags = static_cast<std::uint8_t>(base | kFixed);
    };
    switch (jt) {
    case JetType::Text:
        c.type = kText;
        c.len = static_cast<std::uint16_t>(2 * std::clamp(size <= 0 ? 255 : size, 1, 255));
        c.flags = base;
        c.ext_flags = system ? 0 : 0x01;
        break;
    case JetType::Memo:
        c.type = kMemo;
        c.flags = base;
        c.ext_flags = system ? 0 : 0x01;
        break;
    case JetType::Long: fixed(kLong, 4); break;
    case JetType::Integer: fixed(kInt, 2); break;
    case JetType::Byte: fixed(kByte, 1); break;
    case JetType::Single: fixed(kFloat, 4); break;
    case JetType::Double: fixed(kDouble, 8); break;
    case JetType::Currency: fixed(kMoney, 8); break;
    case JetType::DateTime: fixed(kDateTime, 8); break;
    case JetType::Bit: fixed(kBool, 1); break;
    case JetType::Binary:
        c.type = kBinary;
        c.len = static_cast<std::uint16_t>(std::clamp(size <= 0 ? 255 : size, 1, 510));
        c.flags = base;
        break;
    case JetType::LongBinary:
        c.type = kOle;
        c.flags = base;
        break;
    case JetType::AutoNumber:
        fixed(kLong, 4);
        c.flags |= kAutoLong;
        break;
    case JetType::Guid: fixed(kGuid, 16); break;
    case JetType::Decimal: fixed(kNumeric, 17); break;
    }
    return c;
}

}  // namespace

TableDef layout_columns(const std::vector<Column>& columns, bool system) {
    if (columns.empty()) throw Error("表中至少要有一个字段");
    if (columns.size() > 255) throw Error("表中的字段太多（最多 255 个）");
    TableDef t;
    t.system = system;
    int autonumbers = 0;
    for (const Column& in : columns) {
        Col c = make_col(in.name, in.type, in.size, system);
        if (in.type == JetType::Decimal) {
            const int precision = std::clamp(in.precision <= 0 ? 18 : in.precision, 1, 28);
            const int scale = std::clamp(in.scale, 0, precision);
            c.misc = static_cast<std::uint16_t>(precision | (scale << 8));
        }
        if (in.type == JetType::AutoNumber && ++autonumbers > 1) throw Error("一个表中只能有一个自动编号字段");
        t.cols.push_back(c);
    }
    finish_layout(t);
    if (2u + t.fixed_size > 2000) throw Error("表中的定长字段太多，记录超出了 Access 的大小限制");
    return t;
}

TableDef layout_system_columns(const std::vector<SysColumn>& columns) {
    TableDef t;
    t.system = true;
    for (const SysColumn& in : columns) {
        Col c = make_col(in.name, in.jt, in.size, true);
        if (in.type_override) {
            c.type = in.type_override;
            c.len = static_cast<std::uint16_t>(in.size);
        }
        c.flags |= in.extra_flags;
        if (in.variable) c.flags &= static_cast<std::uint8_t>(~kFixed);
        t.cols.push_back(c);
    }
    finish_layout(t);
    return t;
}

// ---- reading definitions ---------------------------------------------------------------------------------

namespace {

// The bytes of a table definition from page offset 8 on, following continuation pages.
Bytes read_definition_bytes(PageFile& f, std::uint32_t page) {
    Bytes out;
    std::vector<std::uint8_t> buf(kPageSize);
    std::set<std::uint32_t> seen;
    while (page && seen.insert(page).second) {
        f.read(page, buf.data());
        if (buf[0] != 0x02) throw Error("Access 数据库已损坏：表定义页无效");
        out.insert(out.end(), buf.begin() + 8, buf.end());
        page = get32(&buf[4]);
    }
    return out;
}

}  // namespace

ExistingTable read_table_def(PageFile& f, std::uint32_t tdef_page) {
    const Bytes b = read_definition_bytes(f, tdef_page);
    // Offsets below are page offsets; the buffer starts at page offset 8.
    auto at = [&](std::size_t page_off) -> const std::uint8_t* {
        if (page_off - 8 + 4 > b.size()) throw Error("Access 数据库已损坏：表定义过短");
        return b.data() + page_off - 8;
    };
    ExistingTable t;
    t.num_rows = get32(at(16));
    t.def.system = *at(40) == 0x53;
    t.def.max_cols = get16(at(41));
    t.def.num_var = get16(at(43));
    const std::uint16_t ncols = get16(at(45));
    t.num_real_idx = get32(at(51));
    t.used_map = get32(at(55));
    std::size_t pos = 63 + 12 * static_cast<std::size_t>(t.num_real_idx);
    std::uint16_t fixed_end = 0;
    for (std::uint16_t i = 0; i < ncols; ++i) {
        const std::uint8_t* c = at(pos);
        at(pos + 21);
        Col col;
        col.type = c[0];
        col.num = get16(c + 5);
        col.var_index = get16(c + 7);
        col.misc = get16(c + 11);
        col.flags = c[15];
        col.ext_flags = c[16];
        col.fixed_off = get16(c + 21);
        col.len = get16(c + 23);
        if (col.fixed() && col.type != kBool)
            fixed_end = std::max<std::uint16_t>(fixed_end, static_cast<std::uint16_t>(col.fixed_off + col.len));
        t.def.cols.push_back(col);
        pos += 25;
    }
    for (std::uint16_t i = 0; i < ncols; ++i) {
        const std::uint16_t n = get16(at(pos));
        if (pos - 8 + 2 + n > b.size()) throw Error("Access 数据库已损坏：字段名无效");
        std::u16string name;
        for (std::uint16_t k = 0; k + 1 < n; k += 2) name += static_cast<char16_t>(get16(b.data() + pos - 8 + 2 + k));
        t.def.cols[i].name = tarnelo::text::utf16_to_utf8(name);
        pos += 2 + n;
    }
    t.def.fixed_size = fixed_end;
    return t;
}

// ---- usage maps -------------------------------------------------------------------------------------------

namespace {

struct MapRow {
    std::uint32_t page;
    std::uint32_t start;
    std::uint32_t len;
};

MapRow locate_row(PageFile& f, std::uint32_t row_ptr, std::vector<std::uint8_t>& page) {
    MapRow r{row_ptr >> 8, 0, 0};
    page.resize(kPageSize);
    f.read(r.page, page.data());
    const int row = row_ptr & 0xFF;
    if (page[0] != 0x01 || row >= get16(&page[12])) throw Error("Access 数据库已损坏：页使用表无效");
    row_bounds(page.data(), row, r.start, r.len);
    r.len -= r.start;
    if (r.len < 5) throw Error("Access 数据库已损坏：页使用表无效");
    return r;
}

}  // namespace

std::vector<std::uint32_t> read_usage_map(PageFile& f, std::uint32_t row_ptr) {
    std::vector<std::uint8_t> page;
    const MapRow r = locate_row(f, row_ptr, page);
    const std::uint8_t* m = page.data() + r.start;
    std::vector<std::uint32_t> out;
    if (m[0] == 0) {
        const std::uint32_t start = get32(m + 1);
        for (std::uint32_t i = 0; i < (r.len - 5) * 8; ++i)
            if (m[5 + i / 8] & (1 << (i % 8))) out.push_back(start + i);
    } else if (m[0] == 1) {
        std::vector<std::uint8_t> mp(kPageSize);
        for (std::uint32_t k = 0; 1 + 4 * k + 4 <= r.len; ++k) {
            const std::uint32_t p = get32(m + 1 + 4 * k);
            if (!p) continue;
            f.read(p, mp.data());
            if (mp[0] != 0x05) throw Error("Access 数据库已损坏：页使用表无效");
            for (std::uint32_t i = 0; i < kMapPageBits; ++i)
                if (mp[4 + i / 8] & (1 << (i % 8))) out.push_back(k * kMapPageBits + i);
        }
    } else {
        throw Error("Access 数据库已损坏：页使用表类型未知");
    }
    return out;
}

void write_usage_map(PageFile& f, std::uint32_t row_ptr, const std::vector<std::uint32_t>& pages_in) {
    std::vector<std::uint32_t> pages = pages_in;
    std::sort(pages.begin(), pages.end());
    std::vector<std::uint8_t> page;
    const MapRow r = locate_row(f, row_ptr, page);
    std::uint8_t* m = page.data() + r.start;
    const std::uint32_t bits = (r.len - 5) * 8;
    std::uint32_t start = 0;
    bool inline_map = pages.empty() || pages.back() < bits;
    if (!inline_map && pages.back() - (pages.front() & ~7u) < bits) {
        start = pages.front() & ~7u;
        inline_map = true;
    }
    if (inline_map) {
        std::memset(m, 0, r.len);
        put32(m + 1, start);
        for (std::uint32_t p : pages) m[5 + (p - start) / 8] |= static_cast<std::uint8_t>(1 << ((p - start) % 8));
    } else {
        // Map pages: keep the ones the row points at already, add the missing ones.
        std::vector<std::uint32_t> map_pages((r.len - 1) / 4, 0);
        if (m[0] == 1)
            for (std::size_t k = 0; k < map_pages.size(); ++k) map_pages[k] = get32(m + 1 + 4 * k);
        std::vector<std::vector<std::uint8_t>> content(map_pages.size());
        for (std::uint32_t p : pages) {
            const std::size_t k = p / kMapPageBits;
            if (k >= map_pages.size()) throw Error("Access 数据库太大");
            if (content[k].empty()) {
                content[k].assign(kPageSize, 0);
                content[k][0] = 0x05;
                content[k][1] = 0x01;
            }
            const std::uint32_t i = p % kMapPageBits;
            content[k][4 + i / 8] |= static_cast<std::uint8_t>(1 << (i % 8));
        }
        for (std::size_t k = 0; k < map_pages.size(); ++k) {
            if (content[k].empty()) {
                if (map_pages[k]) {  // an emptied map page keeps its place, cleared
                    std::vector<std::uint8_t> z(kPageSize, 0);
                    z[0] = 0x05;
                    z[1] = 0x01;
                    f.write(map_pages[k], z.data());
                }
                continue;
            }
            if (!map_pages[k]) map_pages[k] = f.append_blank();
            f.write(map_pages[k], content[k].data());
        }
        std::memset(m, 0, r.len);
        m[0] = 1;
        for (std::size_t k = 0; k < map_pages.size(); ++k) put32(m + 1 + 4 * k, map_pages[k]);
    }
    f.write(r.page, page.data());
}

void claim_pages_in_free_map(PageFile& f, std::uint32_t first) {
    std::vector<std::uint8_t> page;
    const MapRow r = locate_row(f, 1u << 8, page);
    std::uint8_t* m = page.data() + r.start;
    const std::uint32_t end = f.page_count();
    if (m[0] == 0) {
        const std::uint32_t start = get32(m + 1);
        for (std::uint32_t p = std::max(first, start); p < end && p - start < (r.len - 5) * 8; ++p)
            m[5 + (p - start) / 8] &= static_cast<std::uint8_t>(~(1 << ((p - start) % 8)));
        f.write(r.page, page.data());
    } else if (m[0] == 1) {
        std::vector<std::uint8_t> mp(kPageSize);
        for (std::uint32_t k = 0; 1 + 4 * k + 4 <= r.len; ++k) {
            const std::uint32_t mpage = get32(m + 1 + 4 * k);
            const std::uint32_t lo = k * kMapPageBits, hi = lo + kMapPageBits;
            if (!mpage || hi <= first || lo >= end) continue;
            f.read(mpage, mp.data());
            for (std::uint32_t p = std::max(first, lo); p < std::min(end, hi); ++p)
                mp[4 + (p - lo) / 8] &= static_cast<std::uint8_t>(~(1 << ((p - lo) % 8)));
            f.write(mpage, mp.data());
        }
    }
}

// ---- long values ------------------------------------------------------------------------------------------

Bytes LongValueStore::store(const Bytes& data) {
    if (data.size() >= 0x3FFFFFFF) throw Error("备注或 OLE 字段的值太大");
    Bytes field(12, 0);
    const std::uint32_t n = static_cast<std::uint32_t>(data.size());
    if (n <= kInlineLongValue) {
        field.resize(12 + n);
        put32(&field[0], n | 0x80000000u);
        if (n) std::memcpy(&field[12], data.data(), n);
        return field;
    }
    constexpr std::uint32_t kSingle = kPageSize - kDataHeader - 2;  // one record filling a whole page
    if (n <= kSingle) {
        int row = 0;
        if (!open_ || !place_row(page_.data(), data, row)) {
            flush();
            new_data_page(page_, 0);
            std::memcpy(&page_[4], "LVAL", 4);
            page_no_ = f_.append_blank();
            pages_.push_back(page_no_);
            open_ = true;
            place_row(page_.data(), data, row);
        }
        put32(&field[0], n | 0x40000000u);
        put32(&field[4], (page_no_ << 8) | static_cast<std::uint32_t>(row));
        return field;
    }
    // A chain of records, one page each: next pointer, then a piece of the value.
    constexpr std::uint32_t kPiece = kSingle - 4;
    const std::uint32_t count = (n + kPiece - 1) / kPiece;
    std::vector<std::uint32_t> chain(count);
    for (auto& p : chain) {
        p = f_.append_blank();
        pages_.push_back(p);
    }
    std::vector<std::uint8_t> pg;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t from = k * kPiece, len = std::min(kPiece, n - from);
        Bytes rec(4 + len);
        put32(rec.data(), k + 1 < count ? chain[k + 1] << 8 : 0);
        std::memcpy(rec.data() + 4, data.data() + from, len);
        new_data_page(pg, 0);
        std::memcpy(&pg[4], "LVAL", 4);
        int row = 0;
        place_row(pg.data(), rec, row);
        f_.write(chain[k], pg.data());
    }
    put32(&field[0], n);
    put32(&field[4], chain[0] << 8);
    return field;
}

void LongValueStore::flush() {
    if (open_) f_.write(page_no_, page_.data());
    open_ = false;
}

// ---- rows ---------------------------------------------------------------------------------------------------

Bytes encode_row(const TableDef& t, const std::vector<Value>& row, std::vector<LongValueStore*>& lv) {
    if (row.size() != t.cols.size()) throw Error("写入 Access 表的值个数与字段个数不符");
    const std::uint16_t ncols = std::max<std::uint16_t>(t.max_cols, static_cast<std::uint16_t>(t.cols.size()));
    Bytes out(2 + t.fixed_size, 0);
    put16(out.data(), ncols);
    std::vector<std::uint8_t> mask((ncols + 7) / 8, 0);
    auto set_bit = [&](std::uint16_t n) { mask[n / 8] |= static_cast<std::uint8_t>(1 << (n % 8)); };
    std::vector<std::pair<std::uint16_t, const Value*>> vars;
    for (std::size_t i = 0; i < t.cols.size(); ++i) {
        const Col& c = t.cols[i];
        const Value& v = row[i];
        if (c.type == kBool) {
            if (!engine::is_null(v) && to_int(v, c.name) != 0) set_bit(c.num);
            continue;
        }
        if (!c.fixed()) {
            vars.emplace_back(static_cast<std::uint16_t>(i), &v);
            continue;
        }
        if (engine::is_null(v)) continue;
        std::uint8_t* p = out.data() + 2 + c.fixed_off;
        switch (c.type) {
        case kByte: {
            const auto x = to_int(v, c.name);
            check_range(x, 0, 255, c.name);
            p[0] = static_cast<std::uint8_t>(x);
            break;
        }
        case kInt: {
            const auto x = to_int(v, c.name);
            check_range(x, -32768, 32767, c.name);
            put16(p, static_cast<std::uint16_t>(x));
            break;
        }
        case kLong: {
            const auto x = to_int(v, c.name);
            check_range(x, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), c.name);
            put32(p, static_cast<std::uint32_t>(x));
            break;
        }
        case kMoney: {
            const double d = to_double(v, c.name) * 10000.0;
            if (!(d >= -9.223372036854775808e18 && d < 9.223372036854775808e18))
                throw Error("字段“" + c.name + "”的值超出了货币的范围");
            const std::int64_t x = std::llround(d);
            for (int k = 0; k < 8; ++k) p[k] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(x) >> (8 * k));
            break;
        }
        case kFloat: {
            const float x = static_cast<float>(to_double(v, c.name));
            std::memcpy(p, &x, 4);
            break;
        }
        case kDouble:
        case kDateTime: {
            const double x = to_double(v, c.name);
            std::memcpy(p, &x, 8);
            break;
        }
        case kGuid: {
            const Bytes g = guid_bytes(to_text(v), c.name);
            std::memcpy(p, g.data(), 16);
            break;
        }
        case kNumeric: {
            const Bytes d = decimal_bytes(to_text(v), c.misc >> 8, c.name);
            std::memcpy(p, d.data(), 17);
            break;
        }
        default:
            if (c.len) {
                const Bytes b = to_bytes(v);
                std::memcpy(p, b.data(), std::min<std::size_t>(b.size(), c.len));
            }
            break;
        }
        set_bit(c.num);
    }
    // Variable columns in slot order; a null one takes no bytes.
    std::sort(vars.begin(), vars.end(),
              [&](const auto& a, const auto& b) { return t.cols[a.first].var_index < t.cols[b.first].var_index; });
    std::vector<std::uint16_t> offsets(t.num_var, 0);
    std::size_t next_slot = 0;
    for (const auto& [i, vp] : vars) {
        const Col& c = t.cols[i];
        while (next_slot <= c.var_index && next_slot < offsets.size())
            offsets[next_slot++] = static_cast<std::uint16_t>(out.size());
        if (engine::is_null(*vp)) continue;
        Bytes data;
        switch (c.type) {
        case kText: {
            const std::u16string s = tarnelo::text::utf8_to_utf16(to_text(*vp));
            if (s.size() * 2 > c.len)
                throw Error("字段“" + c.name + "”的文本长度超过了字段大小（" + std::to_string(c.len / 2) + "）");
            data = encode_text(s, c.ext_flags & 0x01);
            break;
        }
        case kMemo: {
            const std::u16string s = tarnelo::text::utf8_to_utf16(to_text(*vp));
            if (s.empty()) break;  // an empty memo keeps no long-value field
            const Bytes text = encode_text(s, (c.ext_flags & 0x01) && s.size() <= 1024);
            if (!lv[i]) throw Error("备注字段缺少存储位置");
            data = lv[i]->store(text);
            break;
        }
        case kOle: {
            if (!lv[i]) throw Error("OLE 字段缺少存储位置");
            data = to_bytes(*vp);
            if (!data.empty()) data = lv[i]->store(data);
            break;
        }
        default: {
            data = to_bytes(*vp);
            if (data.size() > c.len)
                throw Error("字段“" + c.name + "”的二进制值长度超过了字段大小（" + std::to_string(c.len) + "）");
            break;
        }
        }
        out.insert(out.end(), data.begin(), data.end());
        set_bit(c.num);
    }
    if (t.num_var > 0) {
        while (next_slot < offsets.size()) offsets[next_slot++] = static_cast<std::uint16_t>(out.size());
        const std::uint16_t eod = static_cast<std::uint16_t>(out.size());
        std::uint8_t b2[2];
        put16(b2, eod);
        out.insert(out.end(), b2, b2 + 2);
        for (std::size_t k = offsets.size(); k-- > 0;) {
            put16(b2, offsets[k]);
            out.insert(out.end(), b2, b2 + 2);
        }
        put16(b2, t.num_var);
        out.insert(out.end(), b2, b2 + 2);
    }
    out.insert(out.end(), mask.begin(), mask.end());
    if (out.size() > 4000) throw Error("记录太大，超出了 Access 每条记录 4000 字节的限制");
    return out;
}

void DataPager::start() {
    new_data_page(page_, tdef_);
    page_no_ = f_.append_blank();
    pages_.push_back(page_no_);
    open_ = true;
}

void DataPager::add(const Bytes& row) {
    int row_no = 0;
    if (!open_) start();
    if (!place_row(page_.data(), row, row_no)) {
        flush();
        start();
        if (!place_row(page_.data(), row, row_no)) throw Error("记录太大，一个数据页放不下");
    }
}

void DataPager::flush() {
    if (open_) f_.write(page_no_, page_.data());
    open_ = false;
}

// ---- new tables ---------------------------------------------------------------------------------------------

namespace {

std::size_t definition_size(const TableDef& t) {
    std::size_t n = 63 + 25 * t.cols.size();
    for (const Col& c : t.cols) n += 2 + 2 * tarnelo::text::utf8_to_utf16(c.name).size();
    for (const Col& c : t.cols)
        if (c.long_value()) n += 10;
    return n + 2 - 8;  // bytes from page offset 8 on
}

}  // namespace

static std::vector<std::uint32_t> reserve_definition_pages(PageFile& f, const TableDef& t) {
    const std::size_t bytes = definition_size(t);
    const std::size_t pages = (bytes + (kPageSize - 8) - 1) / (kPageSize - 8);
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < pages; ++i) out.push_back(f.append_blank());
    return out;
}

TableWriter::TableWriter(PageFile& f, TableDef def)
    : f_(f),
      def_(std::move(def)),
      tdef_pages_(reserve_definition_pages(f, def_)),
      map_page_(f.append_blank()),
      data_(f, tdef_pages_.front()) {
    lv_.assign(def_.cols.size(), nullptr);
    for (std::size_t i = 0; i < def_.cols.size(); ++i) {
        if (!def_.cols[i].long_value()) continue;
        lv_stores_.push_back(std::make_unique<LongValueStore>(f_));
        lv_[i] = lv_stores_.back().get();
    }
}

void TableWriter::add(const std::vector<Value>& row_in) {
    const std::vector<Value>* row = &row_in;
    std::vector<Value> numbered;
    for (std::size_t i = 0; i < def_.cols.size() && i < row_in.size(); ++i) {
        if (!(def_.cols[i].flags & kAutoLong)) continue;
        if (engine::is_null(row_in[i])) {
            numbered = row_in;
            numbered[i] = static_cast<std::int64_t>(++autonumber_);
            row = &numbered;
        } else {
            autonumber_ = std::max(autonumber_, to_int(row_in[i], def_.cols[i].name));
        }
    }
    const Bytes bytes = encode_row(def_, *row, lv_);
    data_.add(bytes);
    if (rows_ == 0xFFFFFFFFu) throw Error("表中的记录太多");
    ++rows_;
}

Bytes TableWriter::definition(const std::vector<std::uint32_t>& map_rows) const {
    Bytes b(63, 0);
    put32(&b[12], kTdefTag);
    put32(&b[16], rows_);
    put32(&b[20], static_cast<std::uint32_t>(std::clamp<std::int64_t>(autonumber_, 0, 0x7FFFFFFF)));
    b[24] = 0x01;
    b[40] = def_.system ? 0x53 : 0x4E;
    put16(&b[41], def_.max_cols);
    put16(&b[43], def_.num_var);
    put16(&b[45], static_cast<std::uint16_t>(def_.cols.size()));
    put32(&b[55], map_rows[0]);
    put32(&b[59], map_rows[1]);
    for (const Col& c : def_.cols) {
        std::uint8_t e[25] = {};
        e[0] = c.type;
        put32(e + 1, kTdefTag);
        put16(e + 5, c.num);
        put16(e + 7, c.var_index);
        put16(e + 9, c.num);
        put16(e + 11, c.misc);
        e[15] = c.flags;
        e[16] = c.ext_flags;
        put16(e + 21, c.fixed_off);
        put16(e + 23, c.long_value() ? 0 : c.len);
        b.insert(b.end(), e, e + 25);
    }
    for (const Col& c : def_.cols) {
        const std::u16string n = tarnelo::text::utf8_to_utf16(c.name);
        std::uint8_t l[2];
        put16(l, static_cast<std::uint32_t>(2 * n.size()));
        b.insert(b.end(), l, l + 2);
        for (char16_t ch : n) {
            b.push_back(static_cast<std::uint8_t>(ch & 0xFF));
            b.push_back(static_cast<std::uint8_t>(ch >> 8));
        }
    }
    std::size_t k = 2;
    for (const Col& c : def_.cols) {
        if (!c.long_value()) continue;
        std::uint8_t e[10];
        put16(e, c.num);
        put32(e + 2, map_rows[k]);
        put32(e + 6, map_rows[k + 1]);
        k += 2;
        b.insert(b.end(), e, e + 10);
    }
    b.push_back(0xFF);
    b.push_back(0xFF);
    put32(&b[8], static_cast<std::uint32_t>(b.size()));
    b.erase(b.begin(), b.begin() + 8);  // built at page offsets; the page header is not part of it
    return b;
}

void TableWriter::finish() {
    data_.flush();
    for (auto& s : lv_stores_) s->flush();

    // The map page: used and free maps of the table, then those of each long-value column.
    std::vector<std::vector<std::uint32_t>> maps;
    maps.push_back(data_.pages());
    maps.push_back(def_.system && !data_.pages().empty() ? std::vector<std::uint32_t>{data_.pages().back()}
                                                         : std::vector<std::uint32_t>{});
    for (auto& s : lv_stores_) {
        maps.push_back(s->pages());
        maps.push_back({});
    }
    std::vector<std::uint8_t> mp;
    new_data_page(mp, 0);
    std::vector<std::uint32_t> rows;
    for (std::size_t i = 0; i < maps.size(); ++i) {
        int row = 0;
        if (!place_row(mp.data(), Bytes(kMapRowSize, 0), row)) throw Error("表中的备注和 OLE 字段太多");
        rows.push_back((map_page_ << 8) | static_cast<std::uint32_t>(row));
    }
    f_.write(map_page_, mp.data());
    for (std::size_t i = 0; i < maps.size(); ++i) write_usage_map(f_, rows[i], maps[i]);

    const Bytes def = definition(rows);
    std::vector<std::uint8_t> pg(kPageSize);
    std::size_t from = 0;
    for (std::size_t i = 0; i < tdef_pages_.size(); ++i) {
        std::fill(pg.begin(), pg.end(), 0);
        pg[0] = 0x02;
        pg[1] = 0x01;
        const std::size_t len = std::min<std::size_t>(kPageSize - 8, def.size() - from);
        std::memcpy(pg.data() + 8, def.data() + from, len);
        from += len;
        // The free-space field of a definition page leaves out 8 more bytes than the page header.
        put16(&pg[2], static_cast<std::uint32_t>(kPageSize - 16 - std::min<std::size_t>(len, kPageSize - 16)));
        put32(&pg[4], i + 1 < tdef_pages_.size() ? tdef_pages_[i + 1] : 0);
        f_.write(tdef_pages_[i], pg.data());
    }
}

// ---- existing tables ----------------------------------------------------------------------------------------

void insert_row(PageFile& f, std::uint32_t tdef_page, const std::vector<Value>& row) {
    ExistingTable t = read_table_def(f, tdef_page);
    std::vector<LongValueStore*> lv(t.def.cols.size(), nullptr);
    std::vector<std::unique_ptr<LongValueStore>> stores;
    for (std::size_t i = 0; i < t.def.cols.size(); ++i) {
        if (!t.def.cols[i].long_value() || engine::is_null(row[i])) continue;
        // The catalog's long values here are short; they stay inline.
        stores.push_back(std::make_unique<LongValueStore>(f));
        lv[i] = stores.back().get();
    }
    const Bytes bytes = encode_row(t.def, row, lv);
    for (auto& s : stores) {
        if (!s->pages().empty()) throw Error("目录记录太大");
    }
    std::vector<std::uint32_t> pages = read_usage_map(f, t.used_map);
    std::vector<std::uint8_t> pg(kPageSize);
    bool placed = false;
    for (auto it = pages.rbegin(); it != pages.rend() && !placed; ++it) {
        if (*it >= f.page_count()) continue;
        f.read(*it, pg.data());
        if (pg[0] != 0x01 || get32(&pg[4]) != tdef_page) continue;
        int row_no = 0;
        if (place_row(pg.data(), bytes, row_no)) {
            f.write(*it, pg.data());
            placed = true;
        }
    }
    if (!placed) {
        new_data_page(pg, tdef_page);
        int row_no = 0;
        place_row(pg.data(), bytes, row_no);
        pages.push_back(f.append(pg.data()));
        write_usage_map(f, t.used_map, pages);
    }
    f.read(tdef_page, pg.data());
    put32(&pg[16], get32(&pg[16]) + 1);
    // The row count statistics of each index block follow the definition block.
    const std::uint32_t nidx = get32(&pg[51]);
    for (std::uint32_t i = 0; i < nidx && 63 + 12 * i + 12 <= kPageSize; ++i) {
        std::uint8_t* s = &pg[63 + 12 * i + 4];
        put32(s, get32(s) + 1);
    }
    f.write(tdef_page, pg.data());
}

std::vector<std::vector<Value>> read_rows(PageFile& f, std::uint32_t tdef_page, const std::vector<std::string>& names) {
    const ExistingTable t = read_table_def(f, tdef_page);
    std::vector<int> which;
    for (const auto& n : names) which.push_back(t.def.index_of(n));
    std::vector<std::vector<Value>> out;
    std::vector<std::uint8_t> pg(kPageSize), other(kPageSize);
    for (std::uint32_t p : read_usage_map(f, t.used_map)) {
        if (p >= f.page_count()) continue;
        f.read(p, pg.data());
        if (pg[0] != 0x01 || get32(&pg[4]) != tdef_page) continue;
        const int n = get16(&pg[12]);
        for (int i = 0; i < n; ++i) {
            const std::uint16_t raw = get16(&pg[kDataHeader + 2 * i]);
            if (raw & kDeleted) continue;
            const std::uint8_t* base = pg.data();
            std::uint32_t start, end;
            row_bounds(base, i, start, end);
            if (raw & kOverflow) {
                if (end - start < 4) continue;
                const std::uint32_t ptr = get32(base + start);
                f.read(ptr >> 8, other.data());
                if ((ptr & 0xFF) >= get16(&other[12])) continue;
                row_bounds(other.data(), ptr & 0xFF, start, end);
                base = other.data();
            }
            const std::uint8_t* r = base + start;
            const std::uint32_t len = end - start;
            if (len < 2) continue;
            const std::uint16_t ncols = get16(r);
            const std::uint32_t mask_len = (ncols + 7u) / 8u;
            if (len < 2 + mask_len) continue;
            const std::uint8_t* mask = r + len - mask_len;
            auto present = [&](std::uint16_t num) { return num < ncols && (mask[num / 8] & (1 << (num % 8))); };
            std::vector<Value> values(names.size());
            std::uint16_t nvar = 0;
            if (t.def.num_var && len >= mask_len + 4) nvar = get16(r + len - mask_len - 2);
            for (std::size_t k = 0; k < which.size(); ++k) {
                if (which[k] < 0) continue;
                const Col& c = t.def.cols[which[k]];
                if (!present(c.num)) continue;
                if (c.fixed()) {
                    if (2u + c.fixed_off + c.len > len) continue;
                    const std::uint8_t* p = r + 2 + c.fixed_off;
                    switch (c.type) {
                    case kByte: values[k] = static_cast<std::int64_t>(p[0]); break;
                    case kInt: values[k] = static_cast<std::int64_t>(static_cast<std::int16_t>(get16(p))); break;
                    case kLong: values[k] = static_cast<std::int64_t>(static_cast<std::int32_t>(get32(p))); break;
                    default: break;
                    }
                } else if (c.var_index < nvar) {
                    const std::uint8_t* table = r + len - mask_len - 2;
                    const std::uint16_t from = get16(table - 2 * (c.var_index + 1));
                    const std::uint16_t to = get16(table - 2 * (c.var_index + 2));
                    if (from > to || to > len) continue;
                    if (c.type == kText) values[k] = tarnelo::text::utf16_to_utf8(decode_text(r + from, to - from));
                }
            }
            out.push_back(std::move(values));
        }
    }
    return out;
}

// ---- the database page -------------------------------------------------------------------------------------

namespace {

void rc4(const std::uint8_t* key, std::size_t key_len, std::uint8_t* data, std::size_t n) {
    std::uint8_t s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % key_len]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (std::size_t k = 0, i = 0, j = 0; k < n; ++k) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[k] ^= s[(s[i] + s[j]) & 0xFF];
    }
}

constexpr std::uint8_t kHeaderKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
constexpr std::size_t kMaskedStart = 0x18;
constexpr std::size_t kMaskedLen = 128;

}  // namespace

Bytes header_page(double created) {
    Bytes p(kPageSize, 0);
    p[1] = 0x01;
    std::memcpy(&p[4], "Standard Jet DB", 15);
    p[0x14] = 0x01;  // Jet 4
    // The masked area as Access 2000 leaves it in a new file.
    const std::uint8_t area[] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                                 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
    std::memcpy(&p[0x18], area, sizeof area);
    put16(&p[0x3C], 1252);  // code page
    put32(&p[0x3E], 0);     // no database key: pages are not encrypted
    // An empty password, stored masked with the creation day.
    const std::uint32_t mask = static_cast<std::uint32_t>(static_cast<std::int64_t>(created));
    for (std::size_t i = 0; i < 40; i += 4) put32(&p[0x42 + i], mask);
    put32(&p[0x6E], 0x0409);  // General sort order
    std::memcpy(&p[0x72], &created, 8);
    rc4(kHeaderKey, 4, &p[kMaskedStart], kMaskedLen);
    put32(&p[0x98], 0x0654);
    std::memcpy(&p[0x9C], "4.0", 3);
    p[0xDF8] = 0x01;
    p[0xDF9] = 0x01;
    p[0xDFB] = 0x01;
    for (std::size_t i = 0xDFD; i < kPageSize; i += 2) p[i] = 0x01;
    return p;
}

void check_header(PageFile& f) {
    std::vector<std::uint8_t> p(kPageSize);
    f.read(0, p.data());
    if (p[0] != 0x00 || p[1] != 0x01 || std::memcmp(&p[4], "Standard Jet DB", 15) != 0)
        throw Error("文件不是 Access 数据库");
    if (p[0x14] != 0x01) throw Error("只能写入 Access 2000 格式（Jet 4）的数据库");
    rc4(kHeaderKey, 4, &p[kMaskedStart], kMaskedLen);
    if (get32(&p[0x3E]) != 0) throw Error("不能写入已加密的 Access 数据库");
}

}  // namespace tarnelo::isam::jet4::format
