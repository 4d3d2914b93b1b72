/*
 * Quotes names for statements. bracketed_name turns "a]b" into "[a]]b]". statement_name leaves
 * plain names bare and brackets the rest, so "my col" becomes "[my col]".
 */
#include "advanced/names.h"

namespace tarnelo::advanced {

std::string bracketed_name(const std::string& name) {
    std::string out = "[";
    for (char c : name) {
        out += c;
        if (c == ']') out += ']';
    }
    return out + "]";
}

std::string statement_name(const std::string& name) {
    // An empty name is not plain, so it comes out as "[]".
    bool plain = !name.empty();
    for (unsigned char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80))
            plain = false;
    return plain ? name : bracketed_name(name);
}

}  // namespace tarnelo::advanced
