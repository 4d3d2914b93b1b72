/*
 * Changes case, compares case-blind and trims, touching only the bytes A-Z and a-z or the given
 * characters, so UTF-8 multibyte sequences pass through unchanged.
 */
#include "platform/text/ascii.h"

namespace tarnelo::text {

std::string ascii_lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string ascii_upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// When every character is in the set the result is empty, a view at the end of s; otherwise for "
// ab " b is 1 and the last kept index 2, so the length is 2 - 1 + 1 = 2, giving "ab".
std::string_view trim(std::string_view s, std::string_view chars) {
    const size_t b = s.find_first_not_of(chars);
    if (b == std::string_view::npos) return s.substr(s.size());
    return s.substr(b, s.find_last_not_of(chars) - b + 1);
}

}  // namespace tarnelo::text
