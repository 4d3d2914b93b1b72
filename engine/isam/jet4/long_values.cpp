// Memo and OLE values: inline in the row when short, otherwise on LVAL pages.
#include "engine/isam/jet4/page_layout.h"

#include <algorithm>
#include <cstring>

namespace tarnelo::isam::jet4::format {

using engine::Error;

namespace {

constexpr std::uint32_t kInlineLongValue = 64;  // longer memo and OLE values go to LVAL pages

}  // namespace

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

}  // namespace tarnelo::isam::jet4::format
