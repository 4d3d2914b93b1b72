// Regular expressions over UTF-8 text (PCRE2, JIT where available).
// "^" and "$" match at the start and end of every line; a line ends before its CR LF (a lone CR or LF
// ends a line as well), so neither character of a line break is ever inside a line.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tarnelo::regex {

class Regex {
public:
    // Compiles the pattern; ok() tells whether it compiled, error() why not.
    explicit Regex(std::string_view pattern);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    bool ok() const { return code_ != nullptr; }
    const std::string& error() const { return error_; }

    // True when the text holds a match anywhere, searching from its first character.
    bool contains(std::string_view text) const;
    // Every match replaced by `replacement` (taken literally), scanning from the first character;
    // empty matches count as matches. An uncompiled pattern returns the text unchanged.
    std::string replace_all(std::string_view text, std::string_view replacement) const;

private:
    struct Code;
    Code* code_ = nullptr;
    std::string error_;
};

}  // namespace tarnelo::regex
