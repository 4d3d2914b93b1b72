// BIFF record numbers and little-endian helpers shared by the workbook reader and writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tarnelo::isam::xls::rec {

constexpr uint16_t kFormula = 0x0006, kEof = 0x000A, kCalcMode = 0x000D, kFilePass = 0x002F,
                   kDateMode = 0x0022, kContinue = 0x003C, kWindow1 = 0x003D, kFont = 0x0031,
                   kCodePage = 0x0042, kBoundSheet = 0x0085, kMulRk = 0x00BD, kMulBlank = 0x00BE,
                   kRString = 0x00D6, kXf = 0x00E0, kSst = 0x00FC, kLabelSst = 0x00FD, kExtSst = 0x00FF,
                   kSupBook = 0x01AE, kDimensions = 0x0200, kBlank = 0x0201, kNumber = 0x0203,
                   kLabel = 0x0204, kBoolErr = 0x0205, kString = 0x0207, kRow = 0x0208, kIndex = 0x020B,
                   kWindow2 = 0x023E, kRk = 0x027E, kStyle = 0x0293, kFormat = 0x041E, kBof = 0x0809,
                   kXfCrc = 0x087C, kXfExt = 0x087D;

// Largest record payload of BIFF8.
constexpr size_t kMaxPayload = 8224;

inline uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t u32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline double f64(const unsigned char* p) {
    uint64_t bits = static_cast<uint64_t>(u32(p)) | (static_cast<uint64_t>(u32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

inline void put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
inline void put_f64(std::string& out, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    put32(out, static_cast<uint32_t>(bits));
    put32(out, static_cast<uint32_t>(bits >> 32));
}
inline void set32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void set16(std::string& out, size_t at, uint32_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Appends one record (type, length, payload).
inline void put_record(std::string& out, uint16_t type, std::string_view payload) {
    put16(out, type);
    put16(out, static_cast<uint32_t>(payload.size()));
    out.append(payload);
}

}  // namespace tarnelo::isam::xls::rec
