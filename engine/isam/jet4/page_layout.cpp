// Data pages: a blank page, where a row stands, putting a row onto a page.
#include "engine/isam/jet4/page_layout.h"

#include <algorithm>
#include <cstring>

namespace tarnelo::isam::jet4::format {

namespace {

constexpr std::uint32_t kMaxRowsPerPage = 255;  // a row pointer keeps the row number in one byte

// Rows fill the page down from its end, so the row area's top is the smallest masked offset, or
// kPageSize when there are no rows.
std::uint32_t lowest_row_offset(const std::uint8_t* page) {
    const int n = get16(page + 12);
    std::uint32_t top = kPageSize;
    for (int j = 0; j < n; ++j) top = std::min<std::uint32_t>(top, get16(page + kDataHeader + 2 * j) & kOffsetMask);
    return top;
}

}  // namespace

// The row count at byte 12 stays 0, and the free space at byte 2 covers everything behind the
// 14-byte header.
void new_data_page(std::vector<std::uint8_t>& page, std::uint32_t owner) {
    page.assign(kPageSize, 0);
    page[0] = 0x01;
    page[1] = 0x01;
    put16(&page[2], kPageSize - kDataHeader);
    put32(&page[4], owner);
}

// Rows need not lie in pointer order, so end is the nearest offset above start among all pointers:
// offsets 3000, 2900 and 2950 give row 1 the bytes 2900 to 2950.
void row_bounds(const std::uint8_t* page, int i, std::uint32_t& start, std::uint32_t& end) {
    const int n = get16(page + 12);
    start = get16(page + kDataHeader + 2 * i) & kOffsetMask;
    end = kPageSize;
    for (int j = 0; j < n; ++j) {
        const std::uint32_t o = get16(page + kDataHeader + 2 * j) & kOffsetMask;
        if (o > start && o < end) end = o;
    }
}

bool place_row(std::uint8_t* page, const Bytes& row, int& row_no) {
    const int n = get16(page + 12);
    const std::uint32_t top = lowest_row_offset(page);
    if (n >= static_cast<int>(kMaxRowsPerPage)) return false;
    // The room checked includes one more 2-byte pointer besides the row.
    if (kDataHeader + 2 * (n + 1) + row.size() > top) return false;
    const std::uint32_t at = top - static_cast<std::uint32_t>(row.size());
    std::memcpy(page + at, row.data(), row.size());
    put16(page + kDataHeader + 2 * n, at);
    put16(page + 12, n + 1);
    put16(page + 2, at - (kDataHeader + 2 * (n + 1)));
    row_no = n;
    return true;
}

}  // namespace tarnelo::isam::jet4::format
