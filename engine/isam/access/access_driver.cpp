/*
 * Reads Access files (Jet 3, Jet 4 and ACE) through libmdb and serves them as a Driver. Each open
 * first checks the header and the page layout with check_file. open_database then reads the
 * catalog table on page 2 through a TableCursor that decodes only four columns, and keeps user
 * tables as catalog entries it builds itself. A TableCursor checks a table's usage map and data
 * pages before fetching, then cracks each row into libmdb fields and decodes their bytes into
 * Values, following long-value rows for memo and OLE. TableReader owns the Opened database next to
 * its cursor; new tables go to the Jet 4 writer.
 */
#include "engine/isam/access/access_driver.h"

#include <mdbtools.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "engine/core/little_endian.h"
#include "engine/isam/jet4/format.h"
#include "engine/isam/jet4/writer.h"
#include "platform/text/ascii.h"
#include "platform/text/text.h"

namespace tarnelo::isam::access {

namespace {

// ---------------------------------------------------------------------------------------------------------
// The file, checked before libmdb sees it: libmdb trusts the header and the page layout.

struct FileShape {
    // Set only for the MDB_VER_JET3 version byte; it selects 2048-byte pages, the Jet 3 text
    // decoding and the Jet 3 page offsets.
    bool jet3 = false;
    // 2048 or 4096 once check_file returns; zero never leaves check_file.
    std::size_t page_size = 0;
    // File size divided by page size, at least 3; every page number read from the file is checked
    // against it.
    std::size_t pages = 0;
};

// Both helpers throw; [[noreturn]] lets them end a switch default in a function that must return a
// value, as in decode.
[[noreturn]] void fail_format(const std::string& path) { throw Error("无法识别的数据库格式 '" + path + "'。"); }

[[noreturn]] void fail_damaged(const std::string& path) {
    throw Error("数据库 '" + path + "' 已损坏或不完整，无法读取。");
}

// Checks run in order: a regular file, openable, 32 header bytes, a zero first byte, a known
// signature, a known version byte, then a size made of whole pages.
FileShape check_file(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw Error("找不到文件 '" + path + "'。");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw Error("不能打开文件 '" + path + "'，它可能已被别的程序独占打开。");
    unsigned char head[0x20] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // A file shorter than the header is reported as an unknown format, not as damaged.
    if (got < sizeof head || head[0] != 0) fail_format(path);
    // Each literal has 15 letters, so comparing 16 bytes also requires a zero byte right after the
    // signature.
    if (std::memcmp(head + 4, "Standard Jet DB", 16) != 0 && std::memcmp(head + 4, "Standard ACE DB", 16) != 0)
        fail_format(path);
    FileShape shape;
    // The version byte decides the page size; any value not listed is an unknown format.
    switch (head[0x14]) {
    case MDB_VER_JET3:
        shape.jet3 = true;
        shape.page_size = 2048;
        break;
    case MDB_VER_JET4:
    case MDB_VER_ACCDB_2007:
    case MDB_VER_ACCDB_2010:
    case MDB_VER_ACCDB_2013:
    case MDB_VER_ACCDB_2016:
    case MDB_VER_ACCDB_2019: shape.page_size = 4096; break;
    default: fail_format(path);
    }
    // Example: with 4096-byte pages, 12288 bytes passes as 3 pages; 12000 bytes, or 8192 bytes (2
    // pages), is damaged.
    const auto size = static_cast<std::size_t>(st.st_size);
    // Jet grows a database by whole pages; the catalog's definition is on page 2.
    if (size % shape.page_size != 0 || size < 3 * shape.page_size) fail_damaged(path);
    shape.pages = size / shape.page_size;
    return shape;
}

// Text of a Jet 3 file (names and values) is in the ANSI code page of the machine that wrote it, which its
// header names; a file that names none, or one iconv does not know, is read in the system's.
std::string jet3_charset(const MdbHandle* mdb) {
    // A header code page of 936 is named GB18030; any other becomes "CP" plus the number, e.g.
    // 1252 gives "CP1252". The iconv handle is opened only to test that the name is known, then
    // closed.
    if (mdb && mdb->f && mdb->f->code_page != 0) {
        const std::string named = mdb->f->code_page == 936 ? "GB18030" : "CP" + std::to_string(mdb->f->code_page);
        iconv_t cd = iconv_open("UTF-8", named.c_str());
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(cd);
            return named;
        }
    }
    // A UTF-8 system code page is not an ANSI code page, so GB18030 is used in its place.
    std::string cp = text::system_code_page();
    return cp == "UTF-8" ? "GB18030" : cp;
}

// Lets Handle close the libmdb handle when Opened is destroyed.
struct HandleCloser {
    void operator()(MdbHandle* h) const { mdb_close(h); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;

// Frees a table definition that mdb_read_table returned.
struct TableFree {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};
using TablePtr = std::unique_ptr<MdbTableDef, TableFree>;

// Moved whole into a TableReader. The catalog entries point back at mdb; tables is declared after
// mdb, so it is destroyed first.
struct Opened {
    Handle mdb;
    FileShape shape;
    std::string path;
    // User tables, in the catalog's order. Our own entries: libmdb's catalog reader also parses every object's
    // property blob, and damaged blobs make it loop or exhaust memory.
    std::vector<std::unique_ptr<MdbCatalogEntry>> tables;
};

// ---------------------------------------------------------------------------------------------------------
// Values

// Jet 4 text: UTF-16LE, or, after the mark FF FE, runs of one-byte characters switched by 00 bytes.
std::string jet4_text(const unsigned char* p, std::size_t n) {
    // Decodes the Jet 4 form with the format module, then converts the UTF-16 result to UTF-8.
    return tarnelo::text::utf16_to_utf8(jet4::format::decode_text(p, n));
}

// Tries the file's charset, then GB18030, then ISO-8859-1, which gives every byte a character. The
// raw bytes are returned only when all three conversions throw.
std::string jet3_text(const unsigned char* p, std::size_t n, const std::string& charset) {
    std::string_view bytes(reinterpret_cast<const char*>(p), n);
    for (const std::string& cs : {charset, std::string("GB18030"), std::string("ISO-8859-1")}) {
        try {
            return text::to_utf8(bytes, cs);
        } catch (const text::ConversionError&) {}
    }
    return std::string(bytes);
}

// A Jet Decimal: sign byte (0x80 negative), then a 96..128-bit magnitude as four little-endian 32-bit words,
// the most significant first; shown with exactly `scale` decimals.
std::string decimal_text(const unsigned char* p, int scale) {
    // The first word read ends up most significant. Example: words 0,0,0,12345 with scale 2 give
    // "12345", then "123.45".
    unsigned __int128 v = 0;
    for (int w = 0; w < 4; ++w) v = (v << 32) | engine::le::get32(p + 1 + 4 * w);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    // Scale is clamped to 0..38.
    if (scale < 0) scale = 0;
    if (scale > 38) scale = 38;
    while (static_cast<int>(digits.size()) <= scale) digits.insert(digits.begin(), '0');
    if (scale > 0) digits.insert(digits.end() - scale, '.');
    // A zero magnitude with the sign bit set prints as "0.00", not "-0.00".
    const bool zero = digits.find_first_not_of("0.") == std::string::npos;
    if ((p[0] & 0x80) && !zero) digits.insert(digits.begin(), '-');
    return digits;
}

// The first three groups are stored little-endian (4, 2 and 2 bytes) and are printed reversed; the
// last 8 bytes print in order. The result is 38 characters, which fits the 40-byte buffer.
std::string guid_text(const unsigned char* p) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", p[3], p[2],
                  p[1], p[0], p[5], p[4], p[7], p[6], p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
    return buf;
}

// Maps libmdb's column type to the engine's JetType; MDB_COMPLEX reads as Long. An unknown type
// makes the whole table damaged.
Column map_column(const MdbColumn& c, bool jet3, const std::string& path) {
    Column col;
    col.name = jet_column_name(c.name);
    switch (c.col_type) {
    case MDB_BOOL: col.type = JetType::Bit; break;
    case MDB_BYTE: col.type = JetType::Byte; break;
    case MDB_INT: col.type = JetType::Integer; break;
    case MDB_LONGINT:
    case MDB_COMPLEX: col.type = JetType::Long; break;
    case MDB_MONEY: col.type = JetType::Currency; break;
    case MDB_FLOAT: col.type = JetType::Single; break;
    case MDB_DOUBLE: col.type = JetType::Double; break;
    case MDB_DATETIME: col.type = JetType::DateTime; break;
    case MDB_BINARY:
        col.type = JetType::Binary;
        col.size = c.col_size;
        break;
    case MDB_TEXT:
        col.type = JetType::Text;
        // Jet 4 keeps text as UTF-16: the stored size counts bytes.
        col.size = jet3 ? c.col_size : c.col_size / 2;
        if (col.size < 1) col.size = 1;
        if (col.size > 255) col.size = 255;
        break;
    case MDB_OLE: col.type = JetType::LongBinary; break;
    case MDB_MEMO: col.type = JetType::Memo; break;
    case MDB_REPID: col.type = JetType::Guid; break;
    case MDB_NUMERIC:
        // libmdb's two fields hold the bytes the other way round: precision comes first in the descriptor.
        col.type = JetType::Decimal;
        // decode passes c.col_prec as the scale, which agrees with this swap.
        col.precision = c.col_scale;
        col.scale = c.col_prec;
        break;
    default: fail_damaged(path);
    }
    return col;
}

// Compares with glib's Unicode case folding; if either fold returns null, the names count as
// different.
bool names_equal_nocase(const std::string& a, const std::string& b) {
    gchar* fa = g_utf8_casefold(a.c_str(), static_cast<gssize>(a.size()));
    gchar* fb = g_utf8_casefold(b.c_str(), static_cast<gssize>(b.size()));
    const bool eq = fa && fb && std::strcmp(fa, fb) == 0;
    g_free(fa);
    g_free(fb);
    return eq;
}

// The rows of one table, decoded from libmdb's cracked rows. Does not own the database handle.
class TableCursor {
public:
    // `wanted` limits decoding to the columns named (all when empty); the others stay Null.
    TableCursor(MdbHandle* mdb, const FileShape& shape, MdbCatalogEntry* entry, const std::string& path,
                const std::vector<std::string>& wanted = {})
        : mdb_(mdb), shape_(shape), path_(path) {
        // The usage map and the data pages are checked before reading the columns and before any
        // fetch, so libmdb never walks a map that was not checked.
        table_.reset(mdb_read_table(entry));
        if (!table_ || !usage_map_sound() || !data_pages_sound(entry->table_pg)) fail_damaged(path_);
        // The column array must exist, must match num_cols and must not be empty; later code
        // indexes it by libmdb's column numbers.
        if (!mdb_read_columns(table_.get()) || !table_->columns || table_->columns->len != table_->num_cols ||
            table_->num_cols == 0)
            fail_damaged(path_);
        // Resolved once per table and reused for every text and memo value.
        charset_ = shape_.jet3 ? jet3_charset(mdb_) : std::string();
        for (unsigned i = 0; i < table_->num_cols; ++i) {
            auto* c = static_cast<MdbColumn*>(g_ptr_array_index(table_->columns, i));
            if (!c) fail_damaged(path_);
            mcols_.push_back(c);
            // Each column is compared with every wanted name, ignoring case. A column that is not
            // wanted gets a Column with only its name, and its values stay Null.
            bool want = wanted.empty();
            for (const auto& w : wanted) want = want || names_equal_nocase(w, c->name);
            decode_.push_back(want);
            if (want)
                columns_.push_back(map_column(*c, shape_.jet3, path_));
            else
                columns_.push_back(Column{c->name});
        }
        // One MdbField per column for mdb_crack_row to fill; it is reused for every row.
        fields_.resize(table_->num_cols);
        // Rewinding makes the first next() start at the table's first row.
        mdb_rewind_table(table_.get());
    }

    const std::vector<Column>& columns() const { return columns_; }

    // Fetches a row, finds its bytes on the page, checks their bounds, cracks them into fields,
    // then decodes only the wanted columns. It returns false once, at the end, and stays false
    // after that.
    bool next(std::vector<Value>& row) {
        if (done_) return false;
        if (!mdb_fetch_row(table_.get())) {
            done_ = true;
            // The definition counts the table's rows: a row that libmdb passed over (a flag bit or a page
            // header damaged) shows here, and is an error, never a row less.
            if (emitted_ != table_->num_rows) fail_damaged(path_);
            return false;
        }
        ++emitted_;
        MdbHandle* mdb = mdb_;
        int start = 0;
        std::size_t size = 0;
        // cur_row is one past the row just fetched, so that row is cur_row - 1; a cur_row of 0
        // means nothing was fetched.
        if (table_->cur_row == 0 || mdb_find_row(mdb, static_cast<int>(table_->cur_row) - 1, &start, &size) != 0)
            fail_damaged(path_);
        // Only the low 13 bits are the offset, as in data_pages_sound: 0x4F20 gives 0x0F20.
        start &= 0x1FFF;
        if (start + size > shape_.page_size) fail_damaged(path_);
        if (mdb_crack_row(table_.get(), start, size, fields_.data()) < 0) fail_damaged(path_);
        // Every column starts as Null, so skipped columns and Null fields need no write.
        row.assign(columns_.size(), Value{});
        for (std::size_t k = 0; k < fields_.size(); ++k) {
            const MdbField& f = fields_[k];
            // A column number outside the table would index past columns_, decode_ and mcols_.
            if (f.colnum < 0 || static_cast<std::size_t>(f.colnum) >= columns_.size()) fail_damaged(path_);
            if (!decode_[f.colnum]) continue;
            const MdbColumn& c = *mcols_[f.colnum];
            Value& v = row[f.colnum];
            if (c.col_type == MDB_BOOL) {  // kept in the null mask: a set bit is Yes
                // -1 for Yes, 0 for No; a Bit column never reads as Null.
                v = std::int64_t(f.is_null ? 0 : -1);
                continue;
            }
            if (f.is_null) continue;
            // The field must lie inside this row's bytes; pg_buf still holds the page that
            // mdb_find_row loaded.
            if (f.siz < 0 || f.start < start || static_cast<std::size_t>(f.start) + f.siz > start + size)
                fail_damaged(path_);
            v = decode(c, mdb->pg_buf + f.start, static_cast<std::size_t>(f.siz));
        }
        return true;
    }

private:
    // libmdb walks a table's data pages through its usage map without checking the map's size or the pages it
    // names: an inline bitmap (type 0) needs its 5-byte head, a map of map pages (type 1) pages inside the file.
    bool usage_map_sound() const {
        // The first byte gives the map kind.
        const unsigned char* map = table_->usage_map;
        const std::size_t size = table_->map_sz;
        if (!map || size < 1) return false;
        if (map[0] == 0) return size >= 5;
        if (map[0] == 1) {
            // Reads whole 4-byte page numbers after the kind byte; fewer than 4 trailing bytes are
            // ignored. A zero entry is an unused slot and passes.
            for (std::size_t i = 1; i + 4 <= size; i += 4) {
                const std::uint32_t pg = engine::le::get32(map + i);
                if (pg != 0 && pg >= shape_.pages) return false;
            }
            return true;
        }
        return true;  // other kinds make libmdb scan every page in order
    }

    // Every page the usage map names must be a data page of this table whose row table fits the page and whose
    // rows lie inside it: libmdb passes over a page that is not, so its rows would be lost without a word.
    bool data_pages_sound(unsigned long tdef_page) const {
        // Reads pages with its own FILE* rather than libmdb's buffer.
        const std::size_t ps = shape_.page_size;
        // Offset of the 16-bit row count for each version; the row offset table starts 2 bytes
        // after it.
        const std::size_t count_at = shape_.jet3 ? 0x08 : 0x0C;
        const std::size_t table_at = count_at + 2;
        std::FILE* f = std::fopen(path_.c_str(), "rb");
        if (!f) return false;
        std::vector<unsigned char> page(ps);
        bool sound = true;
        std::size_t seen = 0;
        // Walks the pages the map names until libmdb returns -1 or 0.
        for (guint32 pg = mdb_map_find_next(mdb_, table_->usage_map, table_->map_sz, 0);
             sound && pg != static_cast<guint32>(-1) && pg != 0;
             pg = mdb_map_find_next(mdb_, table_->usage_map, table_->map_sz, pg)) {
            // Naming more pages than the file holds means the map repeats pages; seen stops that
            // loop.
            if (pg >= shape_.pages || ++seen > shape_.pages) {
                sound = false;
                break;
            }
            if (std::fseek(f, static_cast<long>(pg * ps), SEEK_SET) != 0 || std::fread(page.data(), 1, ps, f) != ps) {
                sound = false;
                break;
            }
            const auto u16 = [&](std::size_t at) {
                return static_cast<std::size_t>(engine::le::get16(page.data() + at));
            };
            // Type byte 1, the owning definition page at offset 4 equal to this table's, and the
            // 16-bit value at offset 2 no larger than the page.
            if (page[0] != 0x01 || engine::le::get32(page.data() + 4) != tdef_page || u16(2) > ps) {
                sound = false;
                break;
            }
            const std::size_t rows = u16(count_at);
            // The offset table must fit the page: with Jet 4, 3 rows need bytes 14..19.
            if (table_at + 2 * rows > ps) {
                sound = false;
                break;
            }
            for (std::size_t r = 0; r < rows && sound; ++r) {
                const std::size_t start = u16(table_at + 2 * r) & 0x1FFF;
                // Each row must start after the offset table and inside the page; in the example
                // above, from 20 up to 4095.
                if (start < table_at + 2 * rows || start >= ps) sound = false;
            }
        }
        std::fclose(f);
        return sound;
    }

    // Returns p unchanged, so a length check can sit inside the expression that reads the bytes.
    const unsigned char* need(const unsigned char* p, std::size_t have, std::size_t want) const {
        if (have < want) fail_damaged(path_);
        return p;
    }

    // Reads each type little-endian from the field bytes, and requires each fixed-size type to
    // have its full width.
    Value decode(const MdbColumn& c, const unsigned char* p, std::size_t n) {
        switch (c.col_type) {
        case MDB_BYTE: return std::int64_t(*need(p, n, 1));
        case MDB_INT: need(p, n, 2); return std::int64_t(static_cast<std::int16_t>(engine::le::get16(p)));
        case MDB_LONGINT:
        case MDB_COMPLEX: need(p, n, 4); return std::int64_t(static_cast<std::int32_t>(engine::le::get32(p)));
        case MDB_MONEY: {
            need(p, n, 8);
            // A signed 64-bit count of ten-thousandths: raw 123450000 gives 12345.0.
            const auto raw = static_cast<std::int64_t>(std::uint64_t(engine::le::get32(p)) |
                                                       std::uint64_t(engine::le::get32(p + 4)) << 32);
            return static_cast<double>(raw) / 10000.0;
        }
        case MDB_FLOAT: {
            need(p, n, 4);
            float f;
            const std::uint32_t bits = engine::le::get32(p);
            std::memcpy(&f, &bits, 4);
            return static_cast<double>(f);
        }
        case MDB_DOUBLE:
        // A date is returned as the raw stored double, with no conversion.
        case MDB_DATETIME: {
            need(p, n, 8);
            const std::uint64_t bits = std::uint64_t(engine::le::get32(p)) | std::uint64_t(engine::le::get32(p + 4))
                                                                                 << 32;
            double d;
            std::memcpy(&d, &bits, 8);
            return d;
        }
        case MDB_REPID: need(p, n, 16); return guid_text(p);
        // One sign byte plus four 32-bit words; col_prec holds the scale, as in map_column.
        case MDB_NUMERIC: need(p, n, 17); return decimal_text(p, c.col_prec);
        case MDB_TEXT: return text_of(p, n);
        case MDB_BINARY: return engine::Blob{std::vector<unsigned char>(p, p + n)};
        case MDB_MEMO: {
            const std::string bytes = long_value(p, n);
            return text_of(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        }
        case MDB_OLE: {
            const std::string bytes = long_value(p, n);
            return engine::Blob{std::vector<unsigned char>(bytes.begin(), bytes.end())};
        }
        default: fail_damaged(path_);
        }
    }

    // Jet 4 text also needs no terminator: n bounds the bytes read.
    std::string text_of(const unsigned char* p, std::size_t n) const {
        return shape_.jet3 ? jet3_text(p, n, charset_) : jet4_text(p, n);
    }

    // One row of a long-value page, copied out of libmdb's second page buffer.
    std::string lval_row(std::uint32_t pg_row) {
        // The top 24 bits are the page and the low 8 bits the row: 0x00001203 is row 3 of page
        // 0x12.
        const std::uint32_t page = pg_row >> 8;
        if (page == 0 || page >= shape_.pages) fail_damaged(path_);
        void* buf = nullptr;
        int off = 0;
        std::size_t len = 0;
        // A failed lookup or a null buffer is treated as damage.
        if (mdb_find_pg_row(mdb_, static_cast<int>(pg_row), &buf, &off, &len) != 0 || !buf) fail_damaged(path_);
        if (off < 0 || static_cast<std::size_t>(off) + len > shape_.page_size) fail_damaged(path_);
        // Copied out at once, because the next lookup reuses the same buffer.
        return std::string(static_cast<const char*>(buf) + off, len);
    }

    // Memo and OLE values: a 12-byte header, then the bytes inline, on one long-value row or on a chain of them.
    // An empty value (not Null) has no header at all.
    std::string long_value(const unsigned char* p, std::size_t n) {
        // In the header word, bit 31 means the bytes are inline, bit 30 means one long-value row,
        // and neither means a chain; the low 30 bits are the length.
        if (n == 0) return {};
        need(p, n, 12);
        unsigned char head[12];
        std::memcpy(head, p, 12);
        const std::uint32_t word = engine::le::get32(head);
        const std::size_t length = word & 0x3FFFFFFF;
        std::string out;
        if (word & 0x80000000) {
            // Inline bytes are cut to whichever is shorter: the stated length or the bytes
            // present.
            out.assign(reinterpret_cast<const char*>(p) + 12, std::min(length, n - 12));
        } else if (word & 0x40000000) {
            out = lval_row(engine::le::get32(head + 4));
            if (out.size() > length) out.resize(length);
        } else {
            // Each row in the chain starts with the next row's 4-byte pointer, followed by data.
            // The walk stops at a zero pointer or once enough bytes are gathered.
            std::uint32_t pg_row = engine::le::get32(head + 4);
            std::size_t hops = 0;
            while (pg_row != 0 && out.size() < length) {
                // A row number has 8 bits, so pages × 256 bounds the rows a chain can visit
                // without repeating.
                if (++hops > shape_.pages * 256) fail_damaged(path_);
                const std::string r = lval_row(pg_row);
                if (r.size() < 4) fail_damaged(path_);
                pg_row = engine::le::get32(reinterpret_cast<const unsigned char*>(r.data()));
                out.append(r, 4, std::string::npos);
            }
            if (out.size() > length) out.resize(length);
        }
        return out;
    }

    // Borrowed; the Opened that owns it must outlive the cursor.
    MdbHandle* mdb_;
    FileShape shape_;
    std::string path_;
    TablePtr table_;
    std::string charset_;
    // mcols_, decode_ and columns_ run in parallel and are indexed by libmdb's column number.
    std::vector<MdbColumn*> mcols_;
    std::vector<bool> decode_;
    std::vector<Column> columns_;
    std::vector<MdbField> fields_;
    bool done_ = false;
    // Rows handed out so far; checked against the definition's row count at the end.
    unsigned long emitted_ = 0;
};

// A zeroed entry holding only a name, a type, a definition page and flags. A name too long for
// object_name is cut short by snprintf.
std::unique_ptr<MdbCatalogEntry> make_entry(MdbHandle* mdb, const std::string& name, unsigned long page, int flags) {
    auto e = std::make_unique<MdbCatalogEntry>();
    std::memset(e.get(), 0, sizeof(MdbCatalogEntry));
    e->mdb = mdb;
    std::snprintf(e->object_name, sizeof e->object_name, "%s", name.c_str());
    e->object_type = MDB_TABLE;
    e->table_pg = page;
    e->flags = flags;
    return e;
}

// check_file runs before mdb_open, so libmdb never opens a file whose header or size failed the
// checks.
Opened open_database(const std::string& path) {
    Opened o;
    o.path = path;
    o.shape = check_file(path);
    o.mdb.reset(mdb_open(path.c_str(), MDB_NOFLAGS));
    if (!o.mdb) fail_format(path);
    // A new iconv handle replaces libmdb's only if it opens; the old one is closed first.
    if (o.shape.jet3) {
        // libmdb's column names: in the code page we read Jet 3 text in.
        iconv_t cd = iconv_open("UTF-8", jet3_charset(o.mdb.get()).c_str());
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            if (o.mdb->iconv_in != reinterpret_cast<iconv_t>(-1)) iconv_close(o.mdb->iconv_in);
            o.mdb->iconv_in = cd;
        }
    }
    // The catalog is the table MSysObjects, defined on page 2.
    auto catalog = make_entry(o.mdb.get(), "MSysObjects", 2, 0);
    TableCursor rows(o.mdb.get(), o.shape, catalog.get(), path, {"Id", "Name", "Type", "Flags"});
    // Positions are found by name, because the catalog's column order is not assumed.
    int id = -1, name = -1, type = -1, flags = -1;
    for (std::size_t i = 0; i < rows.columns().size(); ++i) {
        const std::string& n = rows.columns()[i].name;
        if (names_equal_nocase(n, "Id")) id = static_cast<int>(i);
        if (names_equal_nocase(n, "Name")) name = static_cast<int>(i);
        if (names_equal_nocase(n, "Type")) type = static_cast<int>(i);
        if (names_equal_nocase(n, "Flags")) flags = static_cast<int>(i);
    }
    if (id < 0 || name < 0 || type < 0 || flags < 0) fail_damaged(path);
    std::vector<Value> row;
    while (rows.next(row)) {
        // A row whose Id, Name or Type has an unexpected value type, or is Null, is skipped; a
        // missing Flags counts as 0.
        auto* t = std::get_if<std::int64_t>(&row[type]);
        auto* i = std::get_if<std::int64_t>(&row[id]);
        auto* n = std::get_if<std::string>(&row[name]);
        auto* f = std::get_if<std::int64_t>(&row[flags]);
        // Type 1 is a local table; system tables carry 0x80000000 or 0x2 in their flags.
        if (!t || !i || !n || (*t & 0x7F) != MDB_TABLE) continue;
        const std::int64_t fl = f ? *f : 0;
        if (fl & 0x80000002) continue;
        o.tables.push_back(
            make_entry(o.mdb.get(), *n, static_cast<unsigned long>(*i & 0x00FFFFFF), static_cast<int>(fl)));
    }
    return o;
}

class TableReader : public RowReader {
public:
    // db_ is declared first, so it is constructed before cursor_ uses its handle and destroyed
    // after it. The entries live behind unique_ptr, so entry stays valid after the move.
    TableReader(Opened db, MdbCatalogEntry* entry)
        : db_(std::move(db)), cursor_(db_.mdb.get(), db_.shape, entry, db_.path) {}
    const std::vector<Column>& columns() const override { return cursor_.columns(); }
    bool next(std::vector<Value>& row) override { return cursor_.next(row); }

private:
    Opened db_;
    TableCursor cursor_;
};

// The extension counts only when the last dot comes after the last slash: "/d.x/data" is rejected,
// "A.MDB" is accepted.
bool is_access_path(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    const std::string ext = tarnelo::text::ascii_lower(path.substr(dot + 1));
    return ext == "mdb" || ext == "accdb";
}

class AccessDriver : public Driver {
public:
    std::string name() const override { return "access"; }

    // Claims a connection only when no type is named and the path has an Access extension.
    bool accepts(const ConnectInfo& connect) const override {
        return connect.type.empty() && is_access_path(connect.database());
    }

    std::unique_ptr<RowReader> open_source(const ExternalRef& ref) override {
        return open_table(ref.connect.database(), ref.object);
    }

    std::unique_ptr<RowWriter> create_target(const ExternalRef& ref, const std::vector<Column>& columns) override {
        return jet4::create_table(ref.connect.database(), clean_table_name(ref.object), columns);
    }

    std::vector<std::string> list_tables(const ConnectInfo& connect) override {
        return list_user_tables(connect.database());
    }
};

}  // namespace

// Only trailing blanks are trimmed: "Orders\r\n" gives "Orders", while " Orders" fails because the
// blank stays inside the name.
std::string clean_table_name(std::string_view name) {
    std::size_t e = name.size();
    while (e > 0 && (name[e - 1] == ' ' || name[e - 1] == '\t' || name[e - 1] == '\r' || name[e - 1] == '\n')) --e;
    std::string n(name.substr(0, e));
    if (n.empty()) throw Error("FROM 子句语法错误：缺少表名。");
    if (n.find_first_of(" \t\r\n") != std::string::npos)
        throw Error("FROM 子句语法错误：表名 '" + n + "' 中含有空格。");
    return n;
}

std::vector<std::string> list_user_tables(const std::string& path) {
    // The whole catalog is read, and the handle closes when db goes out of scope.
    Opened db = open_database(path);
    std::vector<std::string> names;
    for (const auto& e : db.tables) names.emplace_back(e->object_name);
    return names;
}

// An exact match is looked for first, so when two names differ only in case, the exact one wins.
std::unique_ptr<RowReader> open_table(const std::string& path, const std::string& table) {
    const std::string want = clean_table_name(table);
    Opened db = open_database(path);
    MdbCatalogEntry* found = nullptr;
    for (const auto& e : db.tables)
        if (want == e->object_name) {
            found = e.get();
            break;
        }
    if (!found)
        for (const auto& e : db.tables)
            if (names_equal_nocase(want, e->object_name)) {
                found = e.get();
                break;
            }
    if (!found) throw Error("找不到输入表或查询 '" + want + "'。请确定它是否存在，以及它的名称拼写是否正确。");
    return std::make_unique<TableReader>(std::move(db), found);
}

std::unique_ptr<Driver> make_driver() { return std::make_unique<AccessDriver>(); }

}  // namespace tarnelo::isam::access
