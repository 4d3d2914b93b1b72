/*
 * Writes names from outside into statement text. Bracketing doubles every ']', and a name made of
 * plain characters stays bare only if a lexer round-trip reads it back as one unreserved name.
 * External objects get a looser test based on separators, and database paths get their
 * connect-value form inside brackets.
 */
#include "engine/sql/quoting.h"

#include "engine/isam/driver.h"
#include "engine/sql/lexer.h"
#include "engine/sql/parser.h"

namespace tarnelo::engine::sql {

namespace {

std::string doubled_brackets(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        out.push_back(c);
        if (c == ']') out.push_back(']');
    }
    return out;
}

}  // namespace

std::string bracketed(std::string_view name) { return "[" + doubled_brackets(name) + "]"; }

std::string statement_name(std::string_view name) {
    if (name.empty()) return "[]";
    // Any ASCII character other than a letter, digit, '_' or '$' forces brackets. Bytes of 0x80
    // and above, such as UTF-8 text like "金额", may stay bare.
    for (unsigned char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
              c >= 0x80))
            return bracketed(name);
    // Letters and digits alone may still read as a number ("2024", "1e5") or as a keyword ("from").
    try {
        Lexer lx(name);
        Token t = lx.next();
        if (t.kind != Tok::Name || t.text != name || lx.next().kind != Tok::End || is_reserved_word(name))
            return bracketed(name);
    } catch (const std::exception&) { return bracketed(name); }
    return std::string(name);
}

std::string external_object(std::string_view name) {
    bool bare = !name.empty();
    for (char c : name)
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == ',' || c == '(' ||
            c == ')' || c == ';' || c == '[' || c == ']')
            bare = false;
    return bare ? std::string(name) : bracketed(name);
}

std::string external_database(std::string_view head, std::string_view path) {
    return "[" + doubled_brackets(std::string(head) + "DATABASE=" + isam::connect_value(path)) + "]";
}

std::string qualified_name(std::string_view table, std::string_view column) {
    return bracketed(table) + "." + statement_name(column);
}

}  // namespace tarnelo::engine::sql
