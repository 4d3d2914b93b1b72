// Tokens of Jet SQL. Bare names may start with digits or be Chinese ("1_1", "表一表二共有数"); a bracketed
// text holding ';' is an external database ("[Excel 8.0;DATABASE=f]") and takes the object after its dot.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnelo::engine::sql {

enum class Tok {
    End,
    Name,      // bare name or keyword; text as written
    Bracket,   // [name], brackets removed
    External,  // [connect].object: text = connect, object = object
    String,    // '...' or "...", quotes removed and doubled quotes undone
    Number,    // text as written
    Date,      // #...#, text between the hashes
    Op,        // punctuation and operators: ( ) , . ! ; * + - / \ ^ & = < > <= >= <>
};

struct Token {
    Tok kind = Tok::End;
    std::string text;
    std::string object;  // External only
    bool object_bracketed = false;
    size_t pos = 0;
};

// Reads tokens one at a time, so that a statement of a million list items needs no token array.
// Throws engine::Error on text that cannot be split into tokens (an unclosed quote or bracket).
class Lexer {
public:
    explicit Lexer(std::string_view sql) : s_(sql) {}
    Token next();  // Tok::End at the end, again and again

private:
    // Each reads the token that starts at i_ into t and moves i_ past it.
    void bracketed(Token& t);  // [name], or [connect].object of an external database
    void quoted(Token& t);     // '...' or "..."
    void date(Token& t);       // #...#
    void number_or_name(Token& t);
    void name(Token& t);
    void op(Token& t);
    // The text between '[' at start and its ']', with "]]" read as one ']'; i_ moves past the closing ']'.
    std::string read_bracket(size_t start);

    std::string_view s_;
    size_t i_ = 0;
};

std::vector<Token> tokenize(std::string_view sql);

}  // namespace tarnelo::engine::sql
