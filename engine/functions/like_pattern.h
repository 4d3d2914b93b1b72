// Jet's Like patterns as its OLE DB provider reads them: % any run, _ any one character, # one digit, [abc],
// [a-c] and [!abc] one character of a set or outside it; every other character, * and ? among them, stands for
// itself. Compiled once, matched over UTF-8 text with letter case ignored; trailing blanks count.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnelo::engine::functions {

class LikePattern {
public:
    // Nothing when the pattern is malformed (an unclosed "[" or a reversed range such as "[z-a]").
    static std::optional<LikePattern> compile(std::string_view pattern);
    bool matches(std::string_view value) const;

private:
    struct Token {
        enum Kind { AnyRun, AnyOne, Digit, Set, Literal } kind;
        std::string literal;                                // Literal: the text, lower-cased
        std::vector<std::pair<char32_t, char32_t>> ranges;  // Set
        bool negated = false;                               // Set
    };
    enum class Shape { General, Exact, Prefix, Suffix, Contains, Everything };

    bool match_general(std::string_view value) const;
    bool skip_to_literal(std::string_view value, std::size_t star, std::size_t& pos) const;
    bool match_token(const Token& t, std::string_view value, std::size_t& pos) const;

    std::vector<Token> tokens_;
    Shape shape_ = Shape::General;
    std::string literal_;  // for the simple shapes
    std::size_t literal_chars_ = 0;
};

}  // namespace tarnelo::engine::functions
