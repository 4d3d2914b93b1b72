// A new table: its data pages filled in order, its usage maps and its definition.
#include "engine/isam/jet4/field_values.h"
#include "engine/isam/jet4/page_layout.h"

#include "platform/text/text.h"

#include <algorithm>
#include <cstring>

namespace tarnelo::isam::jet4::format {

using engine::Error;

namespace {

// Size of each usage map row on the map page. finish places zeroed rows of this size, and
// write_usage_map later fills them in place.
constexpr std::uint32_t kMapRowSize = 69;  // type byte, start page, 64 bytes of bitmap
constexpr std::uint32_t kTdefTag = 0x0659;

// Exact length of what definition() returns: 63 header bytes, 25 per column entry, a 2-byte length
// plus the UTF-16 name per column, 10 per memo/OLE column and the FF FF end mark, minus the 8
// page-header bytes. For one column named ID this is 63+25+2+4+2-8 = 88.
std::size_t definition_size(const TableDef& t) {
    std::size_t n = 63 + 25 * t.cols.size();
    for (const Col& c : t.cols) n += 2 + 2 * tarnelo::text::utf8_to_utf16(c.name).size();
    for (const Col& c : t.cols)
        if (c.long_value()) n += 10;
    return n + 2 - 8;  // bytes from page offset 8 on
}

}  // namespace

// The size depends only on the columns, so these pages can be appended before any data. Each page
// carries 4088 bytes, so 88 bytes take one page and 4089 take two.
static std::vector<std::uint32_t> reserve_definition_pages(PageFile& f, const TableDef& t) {
    const std::size_t bytes = definition_size(t);
    const std::size_t pages = (bytes + (kPageSize - 8) - 1) / (kPageSize - 8);
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < pages; ++i) out.push_back(f.append_blank());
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
    // A row that does not fit the open page closes it and starts a fresh one. Failing again means
    // the row is larger than an empty page.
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

// Members are set up in declaration order, so def_ is filled before reserve_definition_pages reads
// it. Pages are appended as definition pages first, then the map page, then data and LVAL pages as
// rows arrive.
TableWriter::TableWriter(PageFile& f, TableDef def)
    : f_(f),
      def_(std::move(def)),
      tdef_pages_(reserve_definition_pages(f, def_)),
      map_page_(f.append_blank()),
      data_(f, tdef_pages_.front()) {
    // One slot per column, as encode_row expects: a store for each memo/OLE column and null
    // elsewhere. lv_stores_ owns the stores in column order, the order that finish and definition
    // use for their maps.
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
    // A null value in an auto-number column gets the next counter value, and a given value raises
    // the counter. IDs null, 5, null become 1, 5, 6. Columns past the end of a short row are
    // skipped.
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
    // Clamped to fit a signed 32-bit field, so a counter of 0x80000000 is stored as 0x7FFFFFFF.
    put32(&b[20], static_cast<std::uint32_t>(std::clamp<std::int64_t>(autonumber_, 0, 0x7FFFFFFF)));
    b[24] = 0x01;
    b[40] = def_.system ? 0x53 : 0x4E;
    put16(&b[41], def_.max_cols);
    put16(&b[43], def_.num_var);
    put16(&b[45], static_cast<std::uint16_t>(def_.cols.size()));
    // Rows 0 and 1 are the table's used and free maps. The long-value pairs follow from index 2 in
    // the loop below.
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
    // The stored length still counts the 8 placeholder header bytes, so it is measured from page
    // offset 0.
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
    // Only a system table with data gets a free map entry, which is its last data page. Every
    // other free map stays empty.
    maps.push_back(def_.system && !data_.pages().empty() ? std::vector<std::uint32_t>{data_.pages().back()}
                                                         : std::vector<std::uint32_t>{});
    for (auto& s : lv_stores_) {
        maps.push_back(s->pages());
        maps.push_back({});
    }
    std::vector<std::uint8_t> mp;
    new_data_page(mp, 0);
    std::vector<std::uint32_t> rows;
    // Zeroed rows are placed only to get row numbers. The page is written before write_usage_map
    // rewrites each row in place.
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
        // Splits the definition across the reserved pages in pieces of 4088 bytes. Because
        // definition_size matches, the last piece ends exactly at def.size().
        const std::size_t len = std::min<std::size_t>(kPageSize - 8, def.size() - from);
        std::memcpy(pg.data() + 8, def.data() + from, len);
        from += len;
        // The free-space field of a definition page leaves out 8 more bytes than the page header.
        put16(&pg[2], static_cast<std::uint32_t>(kPageSize - 16 - std::min<std::size_t>(len, kPageSize - 16)));
        // Definition pages are chained through this pointer, and the last page stores 0.
        put32(&pg[4], i + 1 < tdef_pages_.size() ? tdef_pages_[i + 1] : 0);
        f_.write(tdef_pages_[i], pg.data());
    }
}

}  // namespace tarnelo::isam::jet4::format
