// Usage maps: the pages of a table, inline as a bitmap or through map pages; the free-page map.
#include "engine/isam/jet4/page_layout.h"

#include <algorithm>
#include <cstring>

namespace tarnelo::isam::jet4::format {

using engine::Error;

namespace {

// A map page gives every byte after its 4-byte header to bits, one per page.
constexpr std::uint32_t kMapPageBits = (kPageSize - 4) * 8;

struct MapRow {
    std::uint32_t page;
    std::uint32_t start;
    std::uint32_t len;
};

// row_ptr holds the page number above its low byte and the row number in it; the page stays in the
// caller's buffer for the writers to patch and write back. Under 5 bytes there is no room for the
// type byte and 4-byte field.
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
    // Type 0 is inline: a start page, then bit i standing for page start + i.
    if (m[0] == 0) {
        const std::uint32_t start = get32(m + 1);
        for (std::uint32_t i = 0; i < (r.len - 5) * 8; ++i)
            if (m[5 + i / 8] & (1 << (i % 8))) out.push_back(start + i);
    } else if (m[0] == 1) {
        // Type 1 lists map pages; entry k covers pages from k * kMapPageBits, and a zero entry
        // means no map page for that range.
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

// Inline when the sorted pages fit the row's bits counted from 0 or from the first page rounded
// down to a multiple of 8: a 69-byte row has 512 bits, so pages 600 and 700 fit with start 600.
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
        // Only a row already of type 1 holds page numbers; an inline row's bytes are bitmap.
        if (m[0] == 1)
            for (std::size_t k = 0; k < map_pages.size(); ++k) map_pages[k] = get32(m + 1 + 4 * k);
        std::vector<std::vector<std::uint8_t>> content(map_pages.size());
        for (std::uint32_t p : pages) {
            const std::size_t k = p / kMapPageBits;
            // The row's entry count limits the pages the map can cover.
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
            // A range without a map page gets a new one from append_blank.
            if (!map_pages[k]) map_pages[k] = f.append_blank();
            f.write(map_pages[k], content[k].data());
        }
        std::memset(m, 0, r.len);
        m[0] = 1;
        for (std::size_t k = 0; k < map_pages.size(); ++k) put32(m + 1 + 4 * k, map_pages[k]);
    }
    // The map row's page goes out last, after every map page it names is written.
    f.write(r.page, page.data());
}

// Marks as used every page from first to the current end of the file in the free-page map, which
// is row 0 of page 1; for a type-1 map only map pages whose range overlaps those pages are read
// and written back.
void claim_pages_in_free_map(PageFile& f, std::uint32_t first) {
    std::vector<std::uint8_t> page;
    const MapRow r = locate_row(f, 1u << 8, page);
    std::uint8_t* m = page.data() + r.start;
    const std::uint32_t end = f.page_count();
    if (m[0] == 0) {
        const std::uint32_t start = get32(m + 1);
        // Starts no lower than the bitmap's start page and stops at the file's end or the bitmap's
        // last bit.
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

}  // namespace tarnelo::isam::jet4::format
