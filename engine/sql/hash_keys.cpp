/*
 * Turns SQLite values into comparison keys and keeps them in two open-addressing hash tables.
 * append_value_key writes a one-byte kind and then the value's bytes, and hash_bytes hashes such a
 * key to 64 bits. KeySet stores each distinct key once, behind a varint length, in one buffer;
 * each slot holds the hash's high 32 bits and a 1-based offset into that buffer. FirstRows keeps
 * only that tag and a row id per slot, and rebuilds an earlier row's key through its callback when
 * two tags meet. Both tables have a power-of-two size, so a mask finds the slot, and double before
 * they pass 5/8 full.
 */
#include "engine/sql/hash_keys.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/functions/jet_functions.h"

namespace tarnelo::engine::sql {

namespace {

// The kinds of key, first byte of each.
constexpr char kNumber = 'N', kCollatedText = 'T', kBytes = 'S', kBlob = 'B';

std::uint64_t load64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Multiplies the two inputs, each xored with a constant, in 128 bits, then folds the high half
// into the low.
std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 r = static_cast<unsigned __int128>(a ^ 0xa0761d6478bd642fULL) * (b ^ 0xe7037ed1a0b428dbULL);
    return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
}

// Seven bits a byte, low bits first, with the high bit set on every byte but the last: 300 gives
// 0xAC 0x02.
void put_varint(std::string& out, size_t n) {
    while (n >= 0x80) {
        out.push_back(static_cast<char>(0x80 | (n & 0x7f)));
        n >>= 7;
    }
    out.push_back(static_cast<char>(n));
}

// The smallest power of two, from 1024 up, with n at most 5/8 of it: n = 1000 gives 2048, because
// 1024 * 5 < 8000.
size_t capacity_for(size_t n) {
    size_t c = 1024;
    while (c * 5 < n * 8) c *= 2;  // at most 5/8 full
    return c;
}

}  // namespace

// Seeding with the length keeps keys apart that differ only by trailing zero bytes, since the tail
// below is zero-filled.
std::uint64_t hash_bytes(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ n;
    while (n >= 16) {
        h = mix(load64(p) ^ h, load64(p + 8));
        p += 16;
        n -= 16;
    }
    std::uint64_t a = 0, b = 0;
    // The last 0 to 15 bytes go into a and b, zero-filled; below 8 bytes b stays 0.
    if (n >= 8) {
        a = load64(p);
        std::memcpy(&b, p + 8, n - 8);
    } else {
        std::memcpy(&a, p, n);
    }
    return mix(h ^ a, b ^ 0x8ebc6af09c88c6e3ULL);
}

void append_text_key(std::string_view text, std::string& out) {
    out.push_back(kCollatedText);
    functions::jet_text_key(text, out);
}

// An integer key is 'N' and 8 bytes; a non-whole float adds 'd', so its 10-byte key never equals
// an integer's 9 bytes.
void append_value_key(sqlite3_value* v, bool collated, std::string& out) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        out.push_back(kNumber);
        const std::int64_t i = sqlite3_value_int64(v);
        out.append(reinterpret_cast<const char*>(&i), sizeof i);
        return;
    }
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        out.push_back(kNumber);
        // A whole number in the range of integers is keyed as that integer, as SQLite finds 1 = 1.0.
        if (d == std::floor(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
            const std::int64_t i = static_cast<std::int64_t>(d);
            out.append(reinterpret_cast<const char*>(&i), sizeof i);
        } else {
            out.push_back('d');
            out.append(reinterpret_cast<const char*>(&d), sizeof d);
        }
        return;
    }
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        // A null text pointer reads as an empty text.
        const std::string_view text(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(v)));
        if (collated) return append_text_key(text, out);
        out.push_back(kBytes);
        out.append(text);
        return;
    }
    default: {
        out.push_back(kBlob);
        out.append(static_cast<const char*>(sqlite3_value_blob(v)), static_cast<size_t>(sqlite3_value_bytes(v)));
        return;
    }
    }
}

// ---- KeySet

std::string_view KeySet::key_at(std::uint32_t at) const {
    // at is 1-based so that 0 can mark an empty slot; the view points into bytes_ and lasts only
    // until bytes_ next reallocates.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + (at - 1);
    size_t n = 0;
    int shift = 0;
    while (*p & 0x80) {
        n |= static_cast<size_t>(*p++ & 0x7f) << shift;
        shift += 7;
    }
    n |= static_cast<size_t>(*p++) << shift;
    return std::string_view(reinterpret_cast<const char*>(p), n);
}

void KeySet::reserve(size_t n) {
    if (slots_.empty()) slots_.assign(capacity_for(n), Slot{});
    expected_ = n;
}

// An empty table starts at 1024 slots; entries are placed again by tag, on the same probe path
// lookups follow.
void KeySet::grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (!s.at) continue;
        size_t i = s.tag & mask;  // the slot follows from the tag alone: no key is read again
        while (slots_[i].at) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

bool KeySet::insert(std::string_view key) {
    // Grows before the insert that would pass 5/8: with 1024 slots the 641st insert grows, as 641
    // * 8 > 5120.
    if ((count_ + 1) * 8 > slots_.size() * 5) grow();
    const std::uint64_t h = hash_bytes(key);
    const std::uint32_t tag = static_cast<std::uint32_t>(h >> 32);
    const size_t mask = slots_.size() - 1;
    for (size_t i = tag & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (!s.at) {
            // Offsets must fit 32 bits once 1 is added; the 10 leaves room for the length's
            // varint.
            if (bytes_.size() + key.size() + 10 >= 0xffffffffULL) throw std::length_error("key set");
            s.tag = tag;
            s.at = static_cast<std::uint32_t>(bytes_.size() + 1);
            put_varint(bytes_, key.size());
            bytes_.append(key);
            // Room for the rest as the first keys measure it: growing by copies would hold twice the bytes.
            if (++count_ == 1024 && expected_ > count_)
                bytes_.reserve(static_cast<size_t>(static_cast<double>(bytes_.size()) / count_ * expected_ * 1.1));
            return true;
        }
        if (s.tag == tag && key_at(s.at) == key) return false;
    }
}

bool KeySet::contains(std::string_view key) const {
    // The probe ends at the first empty slot, and one always exists while the fill stays at or
    // under 5/8.
    if (slots_.empty()) return false;
    const std::uint64_t h = hash_bytes(key);
    const std::uint32_t tag = static_cast<std::uint32_t>(h >> 32);
    const size_t mask = slots_.size() - 1;
    for (size_t i = tag & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (!s.at) return false;
        if (s.tag == tag && key_at(s.at) == key) return true;
    }
}

// ---- FirstRows

void FirstRows::reserve(size_t n) {
    if (slots_.empty()) slots_.assign(capacity_for(n), 0);
}

void FirstRows::grow() {
    std::vector<std::uint64_t> old = std::move(slots_);
    slots_.assign(old.empty() ? capacity_for(0) : old.size() * 2, 0);
    const size_t mask = slots_.size() - 1;
    // The slot of a row follows from its tag alone (the hash's high half), so no key is read again.
    for (std::uint64_t s : old) {
        if (!s) continue;
        size_t i = static_cast<size_t>(s >> 32) & mask;
        while (slots_[i]) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

// A slot is tag << 32 | row; a matching tag rebuilds the earlier row's key into earlier_, and
// unequal keys go on probing.
bool FirstRows::first(std::uint32_t row, std::string_view key) {
    if ((count_ + 1) * 8 > slots_.size() * 5) grow();
    const std::uint64_t h = hash_bytes(key);
    const std::uint64_t tag = h >> 32;
    const size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(tag) & mask;; i = (i + 1) & mask) {
        const std::uint64_t s = slots_[i];
        if (!s) {
            // row must be 1 or more, or a tag of 0 with row 0 would read as an empty slot.
            slots_[i] = tag << 32 | row;
            ++count_;
            return true;
        }
        if ((s >> 32) == tag) {
            earlier_.clear();
            key_of_(context_, static_cast<std::uint32_t>(s), earlier_);
            if (earlier_ == key) return false;
        }
    }
}

}  // namespace tarnelo::engine::sql
