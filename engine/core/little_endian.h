// Little-endian numbers in bytes, as every file format the engine reads and writes keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace tarnelo::engine::le {

// The low byte is at p[0] and the high byte at p[1], so the bytes 0x34 0x12 give 0x1234. Two bytes
// must be readable at p.
inline std::uint16_t get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t get32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Joins two 32-bit reads, with the one at p as the low half, so eight bytes must be readable.
inline std::uint64_t get64(const unsigned char* p) {
    return static_cast<std::uint64_t>(get32(p)) | (static_cast<std::uint64_t>(get32(p + 4)) << 32);
}
// memcpy moves the bits into the double unchanged and avoids an aliasing cast, so the IEEE value
// comes out the same on any host byte order.
inline double get_f64(const unsigned char* p) {
    const std::uint64_t bits = get64(p);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// In place.
inline void put16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void put32(unsigned char* p, std::uint32_t v) {
    // Writes the lowest byte first, into four bytes at p that must already exist.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Appended to a growing buffer.
inline void put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string& out, std::uint32_t v) {
    // The low 16 bits go first, so the four appended bytes come out in ascending significance.
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
inline void put_f64(std::string& out, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    put32(out, static_cast<std::uint32_t>(bits));
    put32(out, static_cast<std::uint32_t>(bits >> 32));
}

// Over bytes already in a buffer.
inline void set16(std::string& out, std::size_t at, std::uint32_t v) {
    // Overwrites bytes already in the string and never grows it, so the string must already hold
    // at least at + 2 bytes.
    put16(reinterpret_cast<unsigned char*>(out.data() + at), v);
}
inline void set32(std::string& out, std::size_t at, std::uint32_t v) {
    put32(reinterpret_cast<unsigned char*>(out.data() + at), v);
}

}  // namespace tarnelo::engine::le
