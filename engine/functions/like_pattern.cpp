/*
 * Compiles a Jet Like pattern into tokens and tests texts against it with letter case ignored.
 * compile turns "%" into AnyRun, "_" into AnyOne, "#" into Digit, and bracket groups into Set
 * tokens or single literal characters. Runs of other characters become one lower-cased Literal.
 * Token lists with at most one literal and wildcards only at the ends get a Shape that matches
 * answers with one case-blind compare or search. Every other list goes to match_general, which
 * walks the tokens with match_token and retries after the last AnyRun, using skip_to_literal to
 * jump ahead.
 */
#include "engine/functions/like_pattern.h"

#include "engine/functions/internal.h"

namespace tarnelo::engine::functions {

using namespace detail;

std::optional<LikePattern> LikePattern::compile(std::string_view pattern) {
    LikePattern out;
    auto& toks = out.tokens_;
    auto add_literal = [&](std::string_view bytes) {
        // Adjacent literal pieces join one token: "a[%]b" gives a single Literal "a%b", which can
        // then qualify for a simple shape.
        if (toks.empty() || toks.back().kind != Token::Literal) toks.push_back({Token::Literal, {}, {}, false});
        toks.back().literal += lower_text(bytes);
    };
    std::size_t p = 0;
    while (p < pattern.size()) {
        const char ch = pattern[p];
        if (ch == '%') {
            // Repeated "%" collapse into one AnyRun, so "%%x" gets the Suffix shape.
            if (toks.empty() || toks.back().kind != Token::AnyRun) toks.push_back({Token::AnyRun, {}, {}, false});
            ++p;
        } else if (ch == '_') {
            toks.push_back({Token::AnyOne, {}, {}, false});
            ++p;
        } else if (ch == '#') {
            toks.push_back({Token::Digit, {}, {}, false});
            ++p;
        } else if (ch == '[') {
            // The first "]" closes the group, so a "]" cannot be a member of a set; an unclosed
            // "[" makes the whole pattern invalid.
            const std::size_t close = pattern.find(']', p + 1);
            if (close == std::string_view::npos) return std::nullopt;
            std::string_view body = pattern.substr(p + 1, close - p - 1);
            p = close + 1;
            if (body.empty()) continue;  // "[]" matches the empty string
            Token t{Token::Set, {}, {}, false};
            // "[!]" alone is not a negation: it stays the literal "!" through the single-character
            // path below.
            if (body[0] == '!' && body.size() > 1) {
                t.negated = true;
                body.remove_prefix(1);
            }
            std::vector<char32_t> chars;
            for (std::size_t q = 0; q < body.size();) chars.push_back(next_char(body, q));
            // A negated single character stays a Set, so "[!a]" matches any one character except
            // a, in either case.
            if (!t.negated && chars.size() == 1) {  // [%], [_], [#], [[] ...: one literal character
                std::string lit;
                append_utf8(lit, chars[0]);
                add_literal(lit);
                continue;
            }
            for (std::size_t k = 0; k < chars.size(); ++k) {
                // "a-z" becomes the range a..z; a "-" at the start or end of the group is a plain
                // member, so "[a-]" holds a and "-".
                if (k + 2 < chars.size() && chars[k + 1] == '-') {
                    // A reversed range such as "[z-a]" makes the pattern invalid.
                    if (chars[k + 2] < chars[k]) return std::nullopt;
                    t.ranges.emplace_back(chars[k], chars[k + 2]);
                    k += 2;
                } else {
                    t.ranges.emplace_back(chars[k], chars[k]);
                }
            }
            toks.push_back(std::move(t));
        } else {
            std::size_t q = p;
            next_char(pattern, q);
            add_literal(pattern.substr(p, q - p));
            p = q;
        }
    }
    // Simple shapes run as plain case-blind searches.
    const auto n = toks.size();
    auto is = [&](std::size_t i, Token::Kind k) { return toks[i].kind == k; };
    if (n == 0) {
        // An empty pattern, or one of only "[]", is Exact with an empty literal, so it matches
        // only the empty text.
        out.shape_ = Shape::Exact;
    } else if (n == 1 && is(0, Token::AnyRun)) {
        out.shape_ = Shape::Everything;
    } else if (n == 1 && is(0, Token::Literal)) {
        out.shape_ = Shape::Exact, out.literal_ = toks[0].literal;
    } else if (n == 2 && is(0, Token::Literal) && is(1, Token::AnyRun)) {
        out.shape_ = Shape::Prefix, out.literal_ = toks[0].literal;
    } else if (n == 2 && is(0, Token::AnyRun) && is(1, Token::Literal)) {
        out.shape_ = Shape::Suffix, out.literal_ = toks[1].literal;
        // The literal's character count is stored because the suffix's start in a value is found
        // by counting characters, not bytes.
        out.literal_chars_ = char_count(out.literal_);
    } else if (n == 3 && is(0, Token::AnyRun) && is(1, Token::Literal) && is(2, Token::AnyRun)) {
        out.shape_ = Shape::Contains, out.literal_ = toks[1].literal;
    }
    return out;
}

bool LikePattern::matches(std::string_view value) const {
    switch (shape_) {
    case Shape::Everything: return true;
    case Shape::Exact: return equal_nocase(value, literal_);
    case Shape::Prefix: {
        std::size_t end;
        return match_nocase_at(value, 0, literal_, end);
    }
    case Shape::Suffix: {
        // Case mapping keeps the number of characters, so the suffix starts that many characters from the end.
        const std::size_t total = char_count(value), n = literal_chars_;
        if (total < n) return false;
        std::size_t end;
        // The match must also end exactly at the value's end; the case-blind comparison could
        // otherwise stop short of it.
        return match_nocase_at(value, byte_offset_of_char(value, total - n), literal_, end) && end == value.size();
    }
    case Shape::Contains: return find_nocase(value, literal_) != std::string_view::npos;
    case Shape::General: break;
    }
    return match_general(value);
}

bool LikePattern::match_token(const Token& t, std::string_view value, std::size_t& pos) const {
    switch (t.kind) {
    case Token::Literal: return match_nocase_at(value, pos, t.literal, pos);
    // Consumes one whole UTF-8 character, or a single invalid byte. It cannot fail, because
    // match_general calls match_token only with pos before the end.
    case Token::AnyOne: next_char(value, pos); return true;
    case Token::Digit:
        // Only the ASCII digits 0 to 9 count, one byte each.
        if (value[pos] < '0' || value[pos] > '9') return false;
        ++pos;
        return true;
    case Token::Set: {
        const char32_t c = next_char(value, pos);
        const char32_t lc = lower_char(c), uc = upper_char(c);
        bool in = false;
        for (const auto& [lo, hi] : t.ranges) {
            // The character and both of its case forms are tested, so "[a-c]" matches "B" and
            // "[A-C]" matches "b".
            if ((c >= lo && c <= hi) || (lc >= lo && lc <= hi) || (uc >= lo && uc <= hi)) {
                in = true;
                break;
            }
        }
        return in != t.negated;
    }
    case Token::AnyRun: break;
    }
    return false;
}

// After a star, a segment that starts with a literal can only start where that literal occurs.
bool LikePattern::skip_to_literal(std::string_view value, std::size_t star, std::size_t& pos) const {
    // Without a literal right after the star there is nothing to search for, so the position stays
    // where it is.
    if (star + 1 >= tokens_.size() || tokens_[star + 1].kind != Token::Literal) return true;
    pos = find_nocase(value, tokens_[star + 1].literal, pos);
    return pos != std::string_view::npos;
}

// Wildcard matching with backtracking to the last "*" only: each segment between stars is placed at its leftmost
// fit, which is enough for a match to be found when one exists, in O(text × pattern) at worst.
bool LikePattern::match_general(std::string_view value) const {
    const std::size_t n = value.size(), nt = tokens_.size();
    // i is the byte position in value, t the token index, star the last AnyRun seen, and star_i
    // where the text after that star currently begins.
    std::size_t i = 0, t = 0, star_i = 0;
    std::size_t star = nt;  // none
    while (i < n) {
        if (t < nt) {
            const Token& k = tokens_[t];
            if (k.kind == Token::AnyRun) {
                star = t++;
                star_i = i;
                if (!skip_to_literal(value, star, star_i)) return false;
                i = star_i;
                continue;
            }
            std::size_t pos = i;
            if (match_token(k, value, pos)) {
                i = pos;
                ++t;
                continue;
            }
        }
        // On a mismatch the segment after the last star restarts one character further on. For
        // "%a#" against "aXa1", the segment first sits at 0 and fails on "X"; it restarts at the
        // next "a", at 2, and matches "a1".
        if (star == nt) return false;
        next_char(value, star_i);
        if (!skip_to_literal(value, star, star_i)) return false;
        i = star_i;
        t = star + 1;
    }
    while (t < nt && tokens_[t].kind == Token::AnyRun) ++t;
    return t == nt;
}

}  // namespace tarnelo::engine::functions
