// Letter case and blanks of ASCII text: keywords, connect-text options, file kinds, names as the drivers compare
// them. Jet's own case rule for values (every script's letters) lives in engine/functions.
#pragma once

#include <string>
#include <string_view>

namespace tarnelo::text {

std::string ascii_lower(std::string s);
std::string ascii_upper(std::string s);
// Equal but for the case of ASCII letters.
bool ascii_iequals(std::string_view a, std::string_view b);

// Blanks as a connect text or a text file's field sees them.
inline constexpr std::string_view kBlanks = " \t";
// Every character std::isspace takes in the C locale.
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// The text without the characters of `chars` at either end.
std::string_view trim(std::string_view s, std::string_view chars = kBlanks);

}  // namespace tarnelo::text
