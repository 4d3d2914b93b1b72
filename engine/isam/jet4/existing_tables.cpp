// Tables that exist: their definition read, a row added (the catalog), rows read back.
#include "engine/isam/jet4/page_layout.h"

#include "platform/text/text.h"

#include <algorithm>
#include <memory>
#include <set>

namespace tarnelo::isam::jet4::format {

using engine::Error;

namespace {

// The bytes of a table definition from page offset 8 on, following continuation pages.
Bytes read_definition_bytes(PageFile& f, std::uint32_t page) {
    // Pages are chained through the page number at offset 4, and page 0 ends the chain. The seen
    // set stops the walk if the chain loops. Each page must carry type 0x02, and only the bytes
    // from offset 8 on are kept, so continuation pages carry the offsets beyond the first page on.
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

// at() checks that 4 bytes exist at a page offset. The column descriptors start at 63, after one
// 12-byte block per real index, and take 25 bytes each. After them come the names, each a 16-bit
// byte length followed by UTF-16LE text. fixed_size is taken from the furthest end of any fixed
// non-bool column, not from a stored field.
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
        // Only a bounds check: it makes sure that the reads up to c + 24 stay inside the buffer.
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
        // n counts bytes, so an odd trailing byte is ignored.
        for (std::uint16_t k = 0; k + 1 < n; k += 2) name += static_cast<char16_t>(get16(b.data() + pos - 8 + 2 + k));
        t.def.cols[i].name = tarnelo::text::utf16_to_utf8(name);
        pos += 2 + n;
    }
    t.def.fixed_size = fixed_end;
    return t;
}

// Encodes the row before any page is chosen. Each non-null long-value column gets a store, and the
// row is rejected when a store holds pages afterwards.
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
    // Usage-map pages are tried last to first. Pages past the end of the file, pages that are not
    // data pages (type 0x01) and pages that belong to another table are skipped; the first page
    // with room takes the row.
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
    // When no page had room, a new data page is appended and the usage map is rewritten with it
    // added.
    if (!placed) {
        new_data_page(pg, tdef_page);
        int row_no = 0;
        place_row(pg.data(), bytes, row_no);
        pages.push_back(f.append(pg.data()));
        write_usage_map(f, t.used_map, pages);
    }
    f.read(tdef_page, pg.data());
    // The row count lives at offset 16 of the first definition page, and only that page is
    // updated.
    put32(&pg[16], get32(&pg[16]) + 1);
    // The row count statistics of each index block follow the definition block.
    const std::uint32_t nidx = get32(&pg[51]);
    for (std::uint32_t i = 0; i < nidx && 63 + 12 * i + 12 <= kPageSize; ++i) {
        std::uint8_t* s = &pg[63 + 12 * i + 4];
        put32(s, get32(s) + 1);
    }
    f.write(tdef_page, pg.data());
}

// Names that are not columns, and types other than Byte, Int, Long and Text, are left as empty
// Values. Rows that fail a length check are skipped, not thrown.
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
            // An overflow row holds a 4-byte pointer: the page number in the upper 24 bits and the
            // row number in the low 8. The row is read from that page instead.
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
            // The null mask sits at the end of the row with one bit per column number: 10 columns
            // take 2 bytes.
            const std::uint32_t mask_len = (ncols + 7u) / 8u;
            if (len < 2 + mask_len) continue;
            const std::uint8_t* mask = r + len - mask_len;
            // A set bit means a value is present. Column numbers at or past the row's own count,
            // such as columns added later, read as absent.
            auto present = [&](std::uint16_t num) { return num < ncols && (mask[num / 8] & (1 << (num % 8))); };
            std::vector<Value> values(names.size());
            std::uint16_t nvar = 0;
            // The variable-field count sits just before the mask. Offsets run backwards from it,
            // entry var_index + 1 giving a field's start and entry var_index + 2 its end.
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
                    // The casts sign-extend: 0xFFFF reads as -1.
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

}  // namespace tarnelo::isam::jet4::format
