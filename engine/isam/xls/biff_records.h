// BIFF record numbers and little-endian helpers shared by the workbook reader and writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/core/little_endian.h"

namespace tarnelo::isam::xls::rec {

// Record type numbers as they stand in the first two bytes of each record header; the reader and
// the writer both depend on them, so changing one here changes what is read and what is written.
constexpr uint16_t kFormula = 0x0006, kEof = 0x000A, kCalcMode = 0x000D, kFilePass = 0x002F, kDateMode = 0x0022,
                   kContinue = 0x003C, kWindow1 = 0x003D, kFont = 0x0031, kCodePage = 0x0042, kBoundSheet = 0x0085,
                   kMulRk = 0x00BD, kMulBlank = 0x00BE, kRString = 0x00D6, kXf = 0x00E0, kSst = 0x00FC,
                   kLabelSst = 0x00FD, kExtSst = 0x00FF, kSupBook = 0x01AE, kDimensions = 0x0200, kBlank = 0x0201,
                   kNumber = 0x0203, kLabel = 0x0204, kBoolErr = 0x0205, kString = 0x0207, kRow = 0x0208,
                   kIndex = 0x020B, kWindow2 = 0x023E, kRk = 0x027E, kStyle = 0x0293, kFormat = 0x041E, kBof = 0x0809,
                   kXfCrc = 0x087C, kXfExt = 0x087D;

// Largest record payload of BIFF8.
constexpr size_t kMaxPayload = 8224;

using engine::le::get16;
using engine::le::get32;
using engine::le::get_f64;
using engine::le::put16;
using engine::le::put32;
using engine::le::put_f64;
using engine::le::set16;
using engine::le::set32;

// Appends one record (type, length, payload).
inline void put_record(std::string& out, uint16_t type, std::string_view payload) {
    // The header is four bytes: the type, then the payload length, each written as a little-endian
    // 16-bit word. The length field cannot describe more than 65535 bytes. The writer keeps its
    // split records within kMaxPayload.
    put16(out, type);
    put16(out, static_cast<uint32_t>(payload.size()));
    out.append(payload);
}

}  // namespace tarnelo::isam::xls::rec
