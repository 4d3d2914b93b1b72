// Hash tables of comparison keys: what lets an IN / NOT IN over a sub-select or a long list, and a DISTINCT over
// whole rows, run with one scan of each table instead of an index walk or a sort.
//
// A key is the bytes a value compares by, so that two values are equal under SQLite's comparison (with Jet's text
// collation where the column has it) exactly when their keys are: Null has none; a number its value (1 and 1.0
// alike); a collated text functions::jet_text_key; any other text or blob its bytes. Keys of different kinds never
// meet, as values of different storage classes never compare equal.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnelo::engine::sql {

// Appends the key of v (not Null) to out. `collated`: texts compare by Jet's collation.
void append_value_key(sqlite3_value* v, bool collated, std::string& out);
// The key of a text under Jet's collation, as append_value_key gives it for a text value.
void append_text_key(std::string_view text, std::string& out);

std::uint64_t hash_bytes(std::string_view bytes);

// A set of keys, each stored once: 8 bytes a slot and the key's bytes.
class KeySet {
public:
    // Room for about n keys, so that the table is not made anew as it fills (nor the keys' bytes moved once the
    // first keys tell their size).
    void reserve(size_t n);
    // Adds the key; false when it was there.
    bool insert(std::string_view key);
    bool contains(std::string_view key) const;
    size_t size() const { return count_; }

private:
    struct Slot {
        std::uint32_t tag = 0;  // the hash's high half
        std::uint32_t at = 0;   // 1 + where the key starts in bytes_; 0 for an empty slot
    };
    std::string_view key_at(std::uint32_t at) const;
    void grow();

    std::vector<Slot> slots_;
    std::string bytes_;  // each key behind its length (a varint)
    size_t count_ = 0;
    size_t expected_ = 0;
};

// The first row of every set of equal keys, by hashes alone: a slot holds the hash and the row's id, and rows
// whose hashes are equal are told apart by their keys, read again through `key_of` (the key of an earlier row).
class FirstRows {
public:
    // key_of(row, out) appends the key of an earlier row to out.
    using KeyOf = void (*)(void* context, std::uint32_t row, std::string& out);
    FirstRows(KeyOf key_of, void* context) : key_of_(key_of), context_(context) {}
    // Room for n rows, so that the table is not made anew as it fills.
    void reserve(size_t n);
    // Whether the row, of this key, is the first of its key; it is remembered when it is.
    bool first(std::uint32_t row, std::string_view key);

private:
    void grow();

    KeyOf key_of_;
    void* context_;
    std::vector<std::uint64_t> slots_;  // tag << 32 | row, 0 for empty (rows are 1 or more)
    size_t count_ = 0;
    std::string earlier_;
};

}  // namespace tarnelo::engine::sql
