// Jet's comparison of texts: case-blind for every letter that has a case, trailing blanks ignored by equality and
// order. ASCII takes a fast path; other characters are decoded and mapped (platform/text/letter_case.h).
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/functions/internal.h"
#include "engine/functions/jet_functions.h"

namespace tarnelo::engine::functions {

namespace detail {

namespace {

struct AsciiLower {
    unsigned char map[128];
    constexpr AsciiLower() : map() {
        for (int i = 0; i < 128; ++i) map[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    }
};
constexpr AsciiLower kAsciiLower;

// The length of the valid UTF-8 sequence at p, or 0 when the bytes there are no whole valid sequence.
inline std::size_t valid_sequence(std::string_view s, std::size_t p) {
    const auto b0 = static_cast<unsigned char>(s[p]);
    const std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (len == 0 || p + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[p + k]) & 0xC0) != 0x80) return 0;
    return len;
}

// The length of one valid character that a holds at i and b at j alike, or 0.
inline std::size_t same_character(std::string_view a, std::size_t i, std::string_view b, std::size_t j) {
    const std::size_t len = valid_sequence(a, i);
    return len && len == valid_sequence(b, j) && a.compare(i, len, b, j, len) == 0 ? len : 0;
}

// One folded character of s at pos (advanced past it).
inline char32_t next_folded(std::string_view s, std::size_t& pos) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80) {
        ++pos;
        return kAsciiLower.map[b];
    }
    return fold_char(next_char(s, pos));
}

}  // namespace

// The length of the common prefix of two byte strings, eight bytes at a time.
std::size_t common_prefix(const char* a, const char* b, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

int compare_nocase(std::string_view a, std::string_view b) {
    const std::size_t na = a.size(), nb = b.size();
    std::size_t i = common_prefix(a.data(), b.data(), std::min(na, nb));
    if (i == na && i == nb) return 0;
    // Back to a byte that starts a character on both sides: no character read from the start crosses a byte
    // that is not a continuation byte, and the bytes before it are the same on both sides.
    auto continues = [](std::string_view s, std::size_t k) {
        return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
    };
    while (i > 0 && (continues(a, i) || continues(b, i))) --i;
    std::size_t j = i;
    while (i < na && j < nb) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
        if ((x | y) < 0x80) {
            if (x != y) {
                const unsigned char fx = kAsciiLower.map[x], fy = kAsciiLower.map[y];
                if (fx != fy) return fx < fy ? -1 : 1;
            }
            ++i, ++j;
            continue;
        }
        // The same whole character on both sides needs no mapping.
        if (const std::size_t len = x == y ? same_character(a, i, b, j) : 0) {
            i += len, j += len;
            continue;
        }
        const char32_t cx = next_folded(a, i), cy = next_folded(b, j);
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    if (i < na) return 1;
    if (j < nb) return -1;
    return 0;
}

bool match_nocase_at(std::string_view hay, std::size_t pos, std::string_view needle, std::size_t& end) {
    std::size_t k = 0;
    while (k < needle.size()) {
        if (pos >= hay.size()) return false;
        const auto x = static_cast<unsigned char>(hay[pos]), y = static_cast<unsigned char>(needle[k]);
        if ((x | y) < 0x80) {
            if (x != y && kAsciiLower.map[x] != kAsciiLower.map[y]) return false;
            ++pos, ++k;
            continue;
        }
        if (const std::size_t len = x == y ? same_character(hay, pos, needle, k) : 0) {
            pos += len, k += len;
            continue;
        }
        if (next_folded(hay, pos) != next_folded(needle, k)) return false;
    }
    end = pos;
    return true;
}

std::size_t find_nocase(std::string_view hay, std::string_view needle, std::size_t from) {
    if (needle.empty()) return from <= hay.size() ? from : std::string_view::npos;
    std::size_t first_len = 0;
    const char32_t first = next_char(needle, first_len);
    const bool whole = first < 0x80 || valid_sequence(needle, 0) == first_len;
    std::size_t end;
    if (whole && !tarnelo::text::has_case(first)) {
        // Only the same bytes are the same character: a plain search for them.
        const std::string_view head = needle.substr(0, first_len);
        for (std::size_t p = from;; ++p) {
            p = hay.find(head, p);
            if (p == std::string_view::npos) return p;
            if (match_nocase_at(hay, p, needle, end)) return p;
        }
    }
    if (first < 0x80 && first != 'k' && first != 'K') {
        // An ASCII letter: only its two cases fold to it (the Kelvin sign aside, which folds to k).
        const unsigned char folded = kAsciiLower.map[first];
        for (std::size_t p = from; p < hay.size(); ++p)
            if ((static_cast<unsigned char>(hay[p]) | 0x20) == folded && match_nocase_at(hay, p, needle, end)) return p;
        return std::string_view::npos;
    }
    for (std::size_t p = from; p < hay.size();) {
        if (match_nocase_at(hay, p, needle, end)) return p;
        next_char(hay, p);
    }
    return std::string_view::npos;
}

bool equal_nocase(std::string_view a, std::string_view b) {
    std::size_t end;
    return match_nocase_at(a, 0, b, end) && end == a.size();
}

}  // namespace detail

using namespace detail;

int compare_jet_text(std::string_view a, std::string_view b) {
    while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
    while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
    return compare_nocase(a, b);
}

namespace {

// A character in UTF-8's byte form, also where it is no Unicode scalar (a lone surrogate, a value past U+10FFFF
// that next_char gives for bytes of the 0xF5-0xFF form): byte order of the forms is the order of the values.
char* put_key_char(char* d, char32_t c) {
    if (c < 0x80) {
        *d++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *d++ = static_cast<char>(0xC0 | (c >> 6));
        *d++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *d++ = static_cast<char>(0xE0 | (c >> 12));
        *d++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *d++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *d++ = static_cast<char>(0xF0 | (c >> 18));
        *d++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *d++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *d++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return d;
}

}  // namespace

void jet_text_key(std::string_view s, std::string& out) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // compare_nocase compares folded characters as numbers, one after the other, a longer text after its prefix.
    // A folded character takes at most twice the bytes of what it folds (a lone byte 0x80-0xFF takes two).
    const size_t start = out.size();
    out.resize(start + 2 * s.size());
    char* d = out.data() + start;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            *d++ = static_cast<char>(kAsciiLower.map[b]);
            ++i;
            continue;
        }
        d = put_key_char(d, next_folded(s, i));
    }
    out.resize(static_cast<std::size_t>(d - out.data()));
}

std::string jet_text_key(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    jet_text_key(s, out);
    return out;
}

namespace {

void text_key_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!p) return sqlite3_result_error_nomem(ctx);
    thread_local std::string key;  // its room serves every row
    key.clear();
    jet_text_key(std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))), key);
    sqlite3_result_text64(ctx, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

int collation_compare(void*, int na, const void* a, int nb, const void* b) {
    return compare_jet_text(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(na)),
                            std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(nb)));
}

}  // namespace

void register_text_collation(sqlite3* db) {
    sqlite3_create_collation_v2(db, kTextCollation, SQLITE_UTF8, nullptr, collation_compare, nullptr);
    sqlite3_create_function_v2(db, kTextKeyFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               text_key_function, nullptr, nullptr, nullptr);
}

}  // namespace tarnelo::engine::functions
