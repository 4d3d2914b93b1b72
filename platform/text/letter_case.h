// Letter case over all of Unicode: the simple mappings (one character to one), the same in every locale.
// ASCII and the caseless CJK blocks stay inline; other characters go through the generated tables.
#pragma once

#include <string>
#include <string_view>

namespace tarnelo::text {

namespace detail {
char32_t upper_from_tables(char32_t c);
char32_t lower_from_tables(char32_t c);
// No letter between the Glagolitic supplement and Cyrillic Extended-B has a case: CJK, kana and their punctuation.
inline bool caseless_block(char32_t c) { return c >= 0x2D30 && c < 0xA640; }
}  // namespace detail

inline char32_t upper_char(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
    if (detail::caseless_block(c)) return c;
    return detail::upper_from_tables(c);
}

inline char32_t lower_char(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (detail::caseless_block(c)) return c;
    return detail::lower_from_tables(c);
}

// Whether some other character differs from c only in case.
bool has_case(char32_t c);

// The form two names share when they differ only in letter case (every letter lower-cased), for the file formats
// that keep their names in UTF-16 and compare them case-blind. A surrogate pair is mapped as its one character.
std::u16string fold_case(std::u16string_view s);

}  // namespace tarnelo::text
