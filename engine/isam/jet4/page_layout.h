// The data page of the Jet 4 file as every part that puts or finds rows sees it: a 14-byte header, the row
// offsets behind it, the rows from the end of the page down. Internal to the Jet 4 format files.
#pragma once

#include "engine/isam/jet4/format.h"

namespace tarnelo::isam::jet4::format {

inline constexpr std::uint32_t kDataHeader = 14;  // type, 1, free space, tdef page, stamp, row count

// Row offsets on a data page: low 13 bits are the offset, 0x8000 deleted, 0x4000 moved elsewhere.
inline constexpr std::uint16_t kOffsetMask = 0x1FFF;
inline constexpr std::uint16_t kDeleted = 0x8000;
inline constexpr std::uint16_t kOverflow = 0x4000;

// A blank data page of the table whose definition is on page owner (0 for long values and maps).
void new_data_page(std::vector<std::uint8_t>& page, std::uint32_t owner);

// Offset of the first byte of row i on a data page and the byte after it.
void row_bounds(const std::uint8_t* page, int i, std::uint32_t& start, std::uint32_t& end);

// Puts a row onto a data page in memory; false when it does not fit.
bool place_row(std::uint8_t* page, const Bytes& row, int& row_no);

}  // namespace tarnelo::isam::jet4::format
