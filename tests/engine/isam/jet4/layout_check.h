// Walks a Jet 4 file page by page and lists what a strict reader (Access) would object to and mdbtools does
// not look at: pages nobody owns, usage maps that miss or add pages, wrong free-space counts, a free-page map
// that offers pages in use. Parses the bytes itself, apart from the writer's code.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace jet4_check {

// Reads a little-endian 16-bit value at offset o, so o + 1 must lie inside b.
inline std::uint32_t u16(const std::string& b, std::size_t o) {
    return static_cast<unsigned char>(b[o]) | (static_cast<unsigned char>(b[o + 1]) << 8);
}
// The low half comes first: the bytes 01 00 02 00 give 0x00020001.
inline std::uint32_t u32(const std::string& b, std::size_t o) { return u16(b, o) | (u16(b, o + 2) << 16); }

// Holds the whole file and its count of 4096-byte pages; map_pages and check_layout both append to
// problems, and check_layout returns that list.
struct Layout {
    std::string file;
    std::uint32_t pages = 0;
    std::vector<std::string> problems;

    // A page's type is its first byte; the code treats 1 as a data page, 2 as a definition page
    // and 5 as a map page.
    char type(std::uint32_t p) const { return file[static_cast<std::size_t>(p) * 4096]; }
    std::string page(std::uint32_t p) const { return file.substr(static_cast<std::size_t>(p) * 4096, 4096); }

    // Pages listed by the usage map row at ptr (page << 8 | row).
    std::set<std::uint32_t> map_pages(std::uint32_t ptr, std::set<std::uint32_t>& map_owners) {
        std::set<std::uint32_t> out;
        // For example, ptr 0x105 names row 5 on page 1.
        const std::uint32_t pg = ptr >> 8, row = ptr & 0xFF;
        if (pg >= pages || type(pg) != 1) {
            problems.push_back("map row on a page that is no data page: " + std::to_string(pg));
            return out;
        }
        const std::string p = page(pg);
        // The page is recorded as a map holder before the row is checked, so it counts as used
        // even when the row is missing.
        map_owners.insert(pg);
        // A data page keeps its row count at offset 12 and then one 2-byte row offset per row from
        // offset 14.
        const std::uint32_t n = u16(p, 12);
        if (row >= n) {
            problems.push_back("map row missing on page " + std::to_string(pg));
            return out;
        }
        // Only the low 13 bits of a row offset are the position. The record ends at the nearest
        // higher row start on the page, or at 4096 if none is higher.
        const std::uint32_t start = u16(p, 14 + 2 * row) & 0x1FFF;
        std::uint32_t end = 4096;
        for (std::uint32_t j = 0; j < n; ++j) {
            const std::uint32_t o = u16(p, 14 + 2 * j) & 0x1FFF;
            if (o > start && o < end) end = o;
        }
        // A first byte of 0 means an inline bitmap: a 4-byte first page number, then bit i marks
        // page first + i. A 69-byte record gives (69 - 5) * 8 = 512 pages.
        if (p[start] == 0) {
            const std::uint32_t first = u32(p, start + 1);
            for (std::uint32_t i = 0; i < (end - start - 5) * 8; ++i)
                if (static_cast<unsigned char>(p[start + 5 + i / 8]) & (1 << (i % 8))) out.insert(first + i);
        } else {
            // Otherwise the record is a list of 4-byte map page numbers. The k-th map page covers
            // pages from k * 32736 onward, and a 0 entry means no map page for that range.
            for (std::uint32_t k = 0; start + 1 + 4 * k + 4 <= end; ++k) {
                const std::uint32_t mp = u32(p, start + 1 + 4 * k);
                if (!mp) continue;
                if (mp >= pages || type(mp) != 5) {
                    problems.push_back("map points at a page that is no map page: " + std::to_string(mp));
                    continue;
                }
                map_owners.insert(mp);
                const std::string m = page(mp);
                // Each map page has a 4-byte header, then 4092 bytes of bits.
                for (std::uint32_t i = 0; i < 4092 * 8; ++i)
                    if (static_cast<unsigned char>(m[4 + i / 8]) & (1 << (i % 8))) out.insert(k * 4092 * 8 + i);
            }
        }
        return out;
    }
};

// Returns every problem found, or an empty list when the layout passes all checks.
inline std::vector<std::string> check_layout(const std::string& path) {
    Layout l;
    {
        std::ifstream in(path, std::ios::binary);
        l.file.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A bad size is reported alone, and nothing else is examined.
    if (l.file.size() % 4096 || l.file.size() < 3 * 4096) return {"size is no whole number of pages"};
    l.pages = static_cast<std::uint32_t>(l.file.size() / 4096);

    std::set<std::uint32_t> continuation, map_pages_used;
    // A definition page named by another definition page's next-page field at offset 4 is a
    // continuation. Only the chain heads found this way are parsed as tables.
    for (std::uint32_t p = 1; p < l.pages; ++p)
        if (l.type(p) == 2 && u32(l.page(p), 4)) continuation.insert(u32(l.page(p), 4));

    std::map<std::uint32_t, std::uint32_t> owner;  // page -> the table or column map listing it
    std::set<std::uint32_t> lval_listed;
    for (std::uint32_t p = 1; p < l.pages; ++p) {
        if (l.type(p) != 2 || continuation.count(p)) continue;
        std::string def;
        // Follows the next-page field until it is 0 and joins the pages from byte 8 on. This is
        // why at16 and at32 below subtract 8 to address head-page offsets.
        for (std::uint32_t q = p; q; q = u32(l.page(q), 4)) {
            const std::string pg = l.page(q);
            def += pg.substr(8);
            const std::uint32_t free = u16(pg, 2);
            const std::uint32_t used = q == p ? u32(pg, 8) : 0;
            // Only the head page is checked: its free count must equal 4096 - used - 8. For
            // example, used 1000 needs free 3088.
            if (q == p && used <= 4096 && free != 4096 - used - 8)
                l.problems.push_back("definition page " + std::to_string(q) + " free space " + std::to_string(free));
        }
        auto at16 = [&](std::size_t o) { return u16(def, o - 8); };
        auto at32 = [&](std::size_t o) { return u32(def, o - 8); };
        const std::uint32_t ncols = at16(45), nridx = at32(51);
        // The column descriptors follow 12 bytes per index, 25 bytes each, with the type in their
        // first byte. After them come the names, each with a 2-byte length.
        std::size_t pos = 63 + 12 * nridx;
        std::vector<std::uint8_t> types;
        for (std::uint32_t i = 0; i < ncols; ++i, pos += 25) types.push_back(static_cast<std::uint8_t>(def[pos - 8]));
        for (std::uint32_t i = 0; i < ncols; ++i) pos += 2 + at16(pos);
        if (nridx) continue;  // index blocks follow; only files without indexes are walked further
        // The map at 55 lists the table's data pages. The map at 59 is read only so its pages
        // count as map pages; the pages it lists are not compared.
        const auto used = l.map_pages(at32(55), map_pages_used);
        l.map_pages(at32(59), map_pages_used);
        for (std::uint32_t pg : used) {
            // A listed page must be a data page whose offset-4 field names this definition page.
            if (pg >= l.pages || l.type(pg) != 1 || u32(l.page(pg), 4) != p)
                l.problems.push_back("table " + std::to_string(p) + " lists page " + std::to_string(pg));
            // The owner map is shared by every table, so a page that two tables list is reported.
            if (!owner.emplace(pg, p).second) l.problems.push_back("page listed twice: " + std::to_string(pg));
        }
        const std::size_t lv_cols =
            std::count_if(types.begin(), types.end(), [](std::uint8_t t) { return t == 0x0B || t == 0x0C; });
        // Each column of type 0x0B or 0x0C has a 10-byte block after the names. The map at +2 must
        // list only LVAL pages, and the one at +6 is read only as a map page.
        for (std::size_t k = 0; k < lv_cols; ++k, pos += 10) {
            for (std::uint32_t pg : l.map_pages(u32(def, pos - 8 + 2), map_pages_used)) {
                if (pg >= l.pages || l.page(pg).substr(4, 4) != "LVAL")
                    l.problems.push_back("column map lists page " + std::to_string(pg));
                lval_listed.insert(pg);
            }
            l.map_pages(u32(def, pos - 8 + 6), map_pages_used);
        }
        // After those blocks the definition must end with 0xFFFF.
        if (at16(pos) != 0xFFFF) l.problems.push_back("definition " + std::to_string(p) + " lacks its end mark");
    }

    for (std::uint32_t p = 1; p < l.pages; ++p) {
        const std::string pg = l.page(p);
        const char t = pg[0];
        if (t == 1) {
            const std::uint32_t n = u16(pg, 12);
            std::uint32_t top = 4096;
            // Free space is the lowest record start minus the 14-byte header and 2 bytes per row.
            // Three rows with the lowest at 3900 give 3880, and no rows give 4082.
            for (std::uint32_t j = 0; j < n; ++j) top = std::min(top, u16(pg, 14 + 2 * j) & 0x1FFF);
            if (u16(pg, 2) != top - 14 - 2 * n) l.problems.push_back("data page " + std::to_string(p) + " free space");
            const bool lval = pg.substr(4, 4) == "LVAL";
            const std::uint32_t tdef = u32(pg, 4);
            if (lval && !lval_listed.count(p)) l.problems.push_back("LVAL page nobody lists: " + std::to_string(p));
            // Data pages naming definition page 0 or 1 are exempt here. Non-LVAL pages naming page
            // 0 are treated as map holders instead.
            if (!lval && tdef > 1 && !owner.count(p))
                l.problems.push_back("data page nobody lists: " + std::to_string(p));
            if (!lval && tdef == 0 && !map_pages_used.count(p))
                l.problems.push_back("stray map page " + std::to_string(p));
        } else if (t == 5) {
            if (!map_pages_used.count(p)) l.problems.push_back("stray map page " + std::to_string(p));
        } else if (t != 2) {
            l.problems.push_back("page of unknown type: " + std::to_string(p));
        }
    }

    // The free-page map offers only pages past the end of the file.
    std::set<std::uint32_t> ignore;
    // The free-page map is row 0 of page 1. The pages holding it are collected into a set that is
    // then thrown away.
    for (std::uint32_t p : l.map_pages(1u << 8, ignore))
        if (p < l.pages) l.problems.push_back("free-page map offers page " + std::to_string(p));
    return l.problems;
}

}  // namespace jet4_check
