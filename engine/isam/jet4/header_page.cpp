// Page 0: the database header with its RC4-masked area.
#include "engine/isam/jet4/format.h"

#include <cstring>
#include <utility>

namespace tarnelo::isam::jet4::format {

using engine::Error;

namespace {

// Standard RC4: a key schedule over the 256-byte state, then each data byte is XORed with the next
// keystream byte. A second call with the same key therefore restores the input. key_len must not
// be zero because of the modulo.
void rc4(const std::uint8_t* key, std::size_t key_len, std::uint8_t* data, std::size_t n) {
    std::uint8_t s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % key_len]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (std::size_t k = 0, i = 0, j = 0; k < n; ++k) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[k] ^= s[(s[i] + s[j]) & 0xFF];
    }
}

// The masked area runs from 0x18 for 128 bytes, up to 0x97. Both header_page and check_header use
// these constants.
constexpr std::uint8_t kHeaderKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
constexpr std::size_t kMaskedStart = 0x18;
constexpr std::size_t kMaskedLen = 128;

}  // namespace

Bytes header_page(double created) {
    Bytes p(kPageSize, 0);
    p[1] = 0x01;
    std::memcpy(&p[4], "Standard Jet DB", 15);
    p[0x14] = 0x01;  // Jet 4
    // The masked area as Access 2000 leaves it in a new file.
    const std::uint8_t area[] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                                 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
    std::memcpy(&p[0x18], area, sizeof area);
    put16(&p[0x3C], 1252);  // code page
    put32(&p[0x3E], 0);     // no database key: pages are not encrypted
    // An empty password, stored masked with the creation day.
    const std::uint32_t mask = static_cast<std::uint32_t>(static_cast<std::int64_t>(created));
    for (std::size_t i = 0; i < 40; i += 4) put32(&p[0x42 + i], mask);
    put32(&p[0x6E], 0x0409);  // General sort order
    std::memcpy(&p[0x72], &created, 8);
    // Every field from 0x18 to 0x97 is filled in before this point. The later writes start at 0x98
    // and stay unmasked.
    rc4(kHeaderKey, 4, &p[kMaskedStart], kMaskedLen);
    put32(&p[0x98], 0x0654);
    std::memcpy(&p[0x9C], "4.0", 3);
    p[0xDF8] = 0x01;
    p[0xDF9] = 0x01;
    p[0xDFB] = 0x01;
    for (std::size_t i = 0xDFD; i < kPageSize; i += 2) p[i] = 0x01;
    return p;
}

void check_header(PageFile& f) {
    std::vector<std::uint8_t> p(kPageSize);
    f.read(0, p.data());
    if (p[0] != 0x00 || p[1] != 0x01 || std::memcmp(&p[4], "Standard Jet DB", 15) != 0)
        throw Error("文件不是 Access 数据库");
    if (p[0x14] != 0x01) throw Error("只能写入 Access 2000 格式（Jet 4）的数据库");
    // Unmasks only the copy in memory (RC4 is symmetric), so the key field at 0x3E reads as
    // written. The file is left as it was.
    rc4(kHeaderKey, 4, &p[kMaskedStart], kMaskedLen);
    if (get32(&p[0x3E]) != 0) throw Error("不能写入已加密的 Access 数据库");
}

}  // namespace tarnelo::isam::jet4::format
