/*
 * Simple Unicode case mapping and case tests, answered by binary search over the sorted tables of
 * case_tables.inc; fold_case applies lower_char to UTF-16 text, joining surrogate pairs first so
 * that characters above U+FFFF are looked up whole.
 */
#include "platform/text/letter_case.h"

#include <algorithm>
#include <iterator>

namespace tarnelo::text {

namespace {

// A run maps first, first + stride, first + 2 * stride and so on up to last by adding delta; the
// characters between those steps are left alone.
struct CaseRun {
    char32_t first, last;
    int delta, stride;
};

struct CaseRange {
    char32_t first, last;
};

#include "platform/text/case_tables.inc"

// The runs must be sorted by first and must not overlap for the search to pick the right one; with
// first F and stride 2, F + 4 maps to F + 4 + delta while F + 5 stays.
template <std::size_t N>
char32_t map_runs(const CaseRun (&runs)[N], char32_t c) {
    // The last run that starts at or before c.
    const CaseRun* it = std::upper_bound(runs, runs + N, c, [](char32_t v, const CaseRun& r) { return v < r.first; });
    if (it == runs) return c;
    const CaseRun& r = *(it - 1);
    if (c > r.last || (c - r.first) % r.stride != 0) return c;
    return static_cast<char32_t>(static_cast<int>(c) + r.delta);
}

}  // namespace

namespace detail {

char32_t upper_from_tables(char32_t c) { return map_runs(kUpperRuns, c); }
char32_t lower_from_tables(char32_t c) { return map_runs(kLowerRuns, c); }

}  // namespace detail

bool has_case(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (detail::caseless_block(c)) return false;
    const CaseRange* it = std::upper_bound(std::begin(kCasedRanges), std::end(kCasedRanges), c,
                                           [](char32_t v, const CaseRange& r) { return v < r.first; });
    return it != std::begin(kCasedRanges) && c <= (it - 1)->last;
}

std::u16string fold_case(std::u16string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        c = lower_char(c);
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

}  // namespace tarnelo::text
