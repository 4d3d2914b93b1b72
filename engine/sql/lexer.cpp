/*
 * Splits SQL text into tokens on demand. next() skips blanks, records where the token starts and
 * picks one reader by the first byte. Each reader fills the Token and moves the shared cursor i_
 * past what it consumed. read_bracket is shared by bracketed names and by the object after an
 * external connect text. tokenize calls next() until End and keeps that End token as the last
 * element.
 */
#include "engine/sql/lexer.h"

#include "engine/core/value.h"
#include "platform/text/ascii.h"

namespace tarnelo::engine::sql {

namespace {

bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
// Letters, digits, '_' and every byte of a multi-byte UTF-8 character (Chinese names) make up bare names.
bool is_name_char(unsigned char c) {
    // '$' is a name byte too, so a name such as Sheet1$ stays one bare token rather than ending at
    // the '$'.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_' || c == '$' || c >= 0x80;
}

// Whether a bracket's text is a connect text: it names a database.
bool names_database(std::string_view inner) {
    // Uppercases a copy, so "database=" matches in any letter case.
    return text::ascii_upper(std::string(inner)).find("DATABASE=") != std::string::npos;
}

[[noreturn]] void fail(const std::string& what, size_t pos) {
    // The offset is 0-based, so the message shows pos + 1; an error at the first byte reads as
    // position 1.
    throw Error("语法错误：" + what + "（位置 " + std::to_string(pos + 1) + "）");
}

}  // namespace

std::string Lexer::read_bracket(size_t start) {
    std::string_view s = s_;
    std::string inner;
    size_t from = start + 1;
    for (;;) {
        size_t close = s.find(']', from);
        if (close == std::string_view::npos) fail("缺少右方括号", start);
        inner.append(s.substr(from, close - from));
        // A ']' followed by another ']' is an escaped bracket. For "[a]]b]" the loop first appends
        // "a", then pushes ']' and resumes after the pair. It then reads "b" up to the last ']',
        // giving "a]b".
        if (close + 1 < s.size() && s[close + 1] == ']') {
            inner.push_back(']');
            from = close + 2;
            continue;
        }
        i_ = close + 1;
        return inner;
    }
}

void Lexer::bracketed(Token& t) {
    std::string_view s = s_;
    size_t& i = i_;
    const size_t n = s.size();
    std::string inner = read_bracket(i);
    // Two conditions make a bracket external: its text holds ';' and a '.' comes right after the
    // closing bracket. Without the dot, the later branches decide.
    if (inner.find(';') != std::string::npos && i < n && s[i] == '.') {
        // External database: the object follows the dot, bracketed or bare up to a blank,
        // a comma, a parenthesis or a semicolon ("a.csv" and "t\r\n" stand bare).
        t.kind = Tok::External;
        t.text = inner;
        ++i;
        if (i < n && s[i] == '[') {
            t.object = read_bracket(i);
            t.object_bracketed = true;
        } else {
            size_t b = i;
            while (i < n && !is_space(s[i]) && s[i] != ',' && s[i] != '(' && s[i] != ')' && s[i] != ';') ++i;
            t.object = std::string(s.substr(b, i - b));
            // A dot followed at once by a blank, comma, parenthesis or semicolon leaves no object,
            // and that is an error here.
            if (t.object.empty()) fail("外部数据库后缺少表名", b);
        }
    } else if (inner.find(';') != std::string::npos && names_database(inner)) {
        t.kind = Tok::External;  // "[;DATABASE=x]" without object: an error for the parser
        t.text = inner;
    } else {  // a name that merely holds ';', as a file "a;b.txt" of a text folder does
        t.kind = Tok::Bracket;
        t.text = inner;
    }
}

void Lexer::quoted(Token& t) {
    std::string_view s = s_;
    const size_t n = s.size();
    const unsigned char quote = s[i_];
    t.kind = Tok::String;
    size_t j = i_ + 1;
    for (;;) {
        // i_ still points at the opening quote, so the error reports where the string began.
        if (j >= n) fail("字符串缺少结束引号", i_);
        // Only the quote that opened the string closes it; the other kind stays as text, so 'a"b'
        // gives a"b.
        if ((unsigned char)s[j] == quote) {
            if (j + 1 < n && (unsigned char)s[j + 1] == quote) {
                t.text.push_back((char)quote);
                j += 2;
                continue;
            }
            break;
        }
        t.text.push_back(s[j++]);
    }
    i_ = j + 1;
}

void Lexer::date(Token& t) {
    // The first '#' after the opening one closes the date; there is no escape, and the text
    // between is kept as written.
    size_t close = s_.find('#', i_ + 1);
    if (close == std::string_view::npos) fail("日期缺少结束的 #", i_);
    t.kind = Tok::Date;
    t.text = std::string(s_.substr(i_ + 1, close - i_ - 1));
    i_ = close + 1;
}

void Lexer::number_or_name(Token& t) {
    std::string_view s = s_;
    const size_t i = i_, n = s.size();
    // A number unless name characters follow it: "1_1" and "2abc" are names.
    size_t j = i;
    while (j < n && is_digit(s[j])) ++j;
    if (j < n && s[j] == '.') {
        ++j;
        while (j < n && is_digit(s[j])) ++j;
    }
    if (j < n && (s[j] == 'e' || s[j] == 'E')) {
        size_t k = j + 1;
        if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < n && is_digit(s[k])) {
            while (k < n && is_digit(s[k])) ++k;
            j = k;
        }
    }
    // A run becomes a name only if name bytes follow it and it holds no '.'. "2abc" is a name.
    // "1e5" is a number, since the exponent is consumed. "1e" is a name, since an exponent without
    // digits is not consumed. "1.5x" is the number "1.5" followed by the name "x".
    if (j < n && is_name_char(s[j]) && s[i] != '.' && s.substr(i, j - i).find('.') == std::string_view::npos) {
        while (j < n && is_name_char(s[j])) ++j;
        t.kind = Tok::Name;
    } else {
        t.kind = Tok::Number;
    }
    t.text = std::string(s.substr(i, j - i));
    i_ = j;
}

void Lexer::name(Token& t) {
    size_t j = i_;
    while (j < s_.size() && is_name_char(s_[j])) ++j;
    t.kind = Tok::Name;
    t.text = std::string(s_.substr(i_, j - i_));
    i_ = j;
}

void Lexer::op(Token& t) {
    std::string_view s = s_;
    const size_t i = i_, n = s.size();
    const unsigned char c = s[i];
    t.kind = Tok::Op;
    // Two-byte operators are tried first, so "<=" is not split into "<" and "=".
    if (i + 1 < n && ((c == '<' && (s[i + 1] == '=' || s[i + 1] == '>')) || (c == '>' && s[i + 1] == '='))) {
        t.text = std::string(s.substr(i, 2));
        i_ += 2;
    } else if (std::string_view("(),.!;*+-/\\^&=<>?").find((char)c) != std::string_view::npos) {
        t.text = std::string(1, (char)c);
        ++i_;
    } else {
        // Any byte outside the operator set, such as '@', throws.
        fail(std::string("无法识别的字符 '") + (char)c + "'", i);
    }
}

Token Lexer::next() {
    const size_t n = s_.size();
    while (i_ < n && is_space((unsigned char)s_[i_])) ++i_;
    Token t;
    t.pos = i_;
    if (i_ >= n) {
        // At the end of the text i_ does not move, so later calls return the same End token at
        // offset n.
        t.pos = n;
        return t;
    }
    const unsigned char c = s_[i_];
    if (c == '[')
        bracketed(t);
    else if (c == '\'' || c == '"')
        quoted(t);
    else if (c == '#')
        date(t);
    else if (is_digit(c) || (c == '.' && i_ + 1 < n && is_digit(s_[i_ + 1])))
        number_or_name(t);
    else if (is_name_char(c))
        name(t);
    else
        op(t);
    return t;
}

std::vector<Token> tokenize(std::string_view sql) {
    Lexer lx(sql);
    std::vector<Token> out;
    for (;;) {
        out.push_back(lx.next());
        // The End token is kept, so the returned vector always holds at least one token.
        if (out.back().kind == Tok::End) return out;
    }
}

}  // namespace tarnelo::engine::sql
