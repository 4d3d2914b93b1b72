// Jet's text functions. Null rules follow the Basic runtime: a Null text passed where the runtime takes any value
// gives Null; a Null where it wants a String or a number is an invalid use of Null.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/functions/sqlite_args.h"

namespace tarnelo::engine::functions::detail {

namespace {

// Counts UTF-16 code units: a character past U+FFFF needs a surrogate pair. For example "a"
// followed by U+1F600 gives 3.
std::size_t utf16_units(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t p = 0; p < s.size();) n += next_char(s, p) > 0xFFFF ? 2 : 1;
    return n;
}

// A non-text value is measured by the text that text_of gives it.
void fn_len(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    JET_NULL_IN_NULL_OUT
    sqlite3_result_int64(ctx, static_cast<long long>(char_count(text_of(argv[0]))));
}

// LenB is the byte length of the text in UTF-16, which is two bytes per unit. The example above
// gives 6.
void fn_lenb(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    JET_NULL_IN_NULL_OUT
    sqlite3_result_int64(ctx, 2 * static_cast<long long>(utf16_units(text_of(argv[0]))));
}

// Left / Right: the count is read first, so a Null count is an error even when the text is Null.
void left_right(sqlite3_context* ctx, sqlite3_value** argv, bool left) {
    const auto n = whole_of(ctx, argv[1]);
    if (!n) return;
    // A negative count is an invalid call, checked before the text's Null.
    if (*n < 0) return fail(ctx, kInvalidCall);
    if (is_null(argv[0])) return sqlite3_result_null(ctx);
    const std::string s = text_of(argv[0]);
    const auto count = static_cast<std::size_t>(*n);
    if (left) return result_text(ctx, s.substr(0, byte_offset_of_char(s, count)));
    const std::size_t total = char_count(s);
    // Right starts total - count characters in, clamped to 0, so a count past the length gives the
    // whole text. For example "abcde" with 2 starts at the fourth character and gives "de".
    result_text(ctx, s.substr(byte_offset_of_char(s, total > count ? total - count : 0)));
}
void fn_left(sqlite3_context* c, int, sqlite3_value** v) { left_right(c, v, true); }
void fn_right(sqlite3_context* c, int, sqlite3_value** v) { left_right(c, v, false); }

void fn_mid(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto start = whole_of(ctx, argv[1]);
    if (!start) return;
    // Start and length are read and checked before the text. A Null or bad start is therefore an
    // error even when the text is Null.
    if (*start < 1) return fail(ctx, kInvalidCall);
    std::optional<long long> len;
    if (argc > 2) {
        len = whole_of(ctx, argv[2]);
        if (!len) return;
        if (*len < 0) return fail(ctx, kInvalidCall);
    }
    if (is_null(argv[0])) return sqlite3_result_null(ctx);
    const std::string s = text_of(argv[0]);
    // Start is 1-based, so start - 1 characters are skipped.
    const std::size_t from = byte_offset_of_char(s, static_cast<std::size_t>(*start - 1));
    std::size_t to = s.size();
    // The length is counted in characters from the start position, not from the beginning of the
    // text.
    if (len) to = from + byte_offset_of_char(std::string_view(s).substr(from), static_cast<std::size_t>(*len));
    result_text(ctx, s.substr(from, to - from));
}

void trim_impl(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left, bool right) {
    JET_NULL_IN_NULL_OUT
    const std::string s = text_of(argv[0]);
    // Only the space character is removed; tabs and other blanks stay.
    std::size_t a = 0, b = s.size();
    if (left)
        while (a < b && s[a] == ' ') ++a;
    if (right)
        while (b > a && s[b - 1] == ' ') --b;
    result_text(ctx, s.substr(a, b - a));
}
void fn_trim(sqlite3_context* c, int n, sqlite3_value** v) { trim_impl(c, n, v, true, true); }
void fn_ltrim(sqlite3_context* c, int n, sqlite3_value** v) { trim_impl(c, n, v, true, false); }
void fn_rtrim(sqlite3_context* c, int n, sqlite3_value** v) { trim_impl(c, n, v, false, true); }

void fn_ucase(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    JET_NULL_IN_NULL_OUT
    result_text(ctx, upper_text(text_of(argv[0])));
}

void fn_lcase(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    JET_NULL_IN_NULL_OUT
    result_text(ctx, lower_text(text_of(argv[0])));
}

std::size_t find_text(std::string_view hay, std::string_view needle, std::size_t from, bool nocase) {
    // A binary compare is a plain byte search.
    return nocase ? find_nocase(hay, needle, from) : hay.find(needle, from);
}

// InStr([start,] text, find [, compare]): the start and the compare must not be Null; a Null text gives Null.
void fn_instr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    long long start = 1;
    // With three or four arguments the first is the start, and first moves the text and find
    // indexes along by one. With two arguments they are text and find.
    int first = 0;
    if (argc >= 3) {
        const auto st = whole_of(ctx, argv[0]);
        if (!st) return;
        if (*st < 1) return fail(ctx, kInvalidCall);
        start = *st;
        first = 1;
    }
    // When no compare argument is given, the search is case-blind.
    bool nocase = true;
    if (argc == 4) {
        const auto c = text_compare_of(ctx, argv[3]);
        if (!c) return;
        nocase = *c;
    }
    if (is_null(argv[first]) || is_null(argv[first + 1])) return sqlite3_result_null(ctx);
    const std::string hay = text_of(argv[first]);
    const std::string needle = text_of(argv[first + 1]);
    // An empty text gives 0 before the empty-find rule is applied. A start past the text's length
    // also gives 0.
    if (hay.empty()) return sqlite3_result_int(ctx, 0);
    if (static_cast<std::size_t>(start) > char_count(hay)) return sqlite3_result_int(ctx, 0);
    // An empty find is found at the start itself.
    if (needle.empty()) return sqlite3_result_int64(ctx, start);
    const std::size_t from = byte_offset_of_char(hay, static_cast<std::size_t>(start - 1));
    const std::size_t at = find_text(hay, needle, from, nocase);
    if (at == std::string::npos) return sqlite3_result_int(ctx, 0);
    // The byte offset of the match is turned back into a 1-based character position.
    sqlite3_result_int64(ctx, static_cast<long long>(char_count(std::string_view(hay).substr(0, at)) + 1));
}

// InStrRev(text, find [, start [, compare]]): the last match that lies within the first `start` characters.
void fn_instrrev(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // Both texts go through string_of, so a Null is an error here, unlike in InStr. A start of -1
    // means the whole text; 0 or anything below -1 is an invalid call.
    const auto hay = string_of(ctx, argv[0]);
    if (!hay) return;
    const auto needle = string_of(ctx, argv[1]);
    if (!needle) return;
    long long start = -1;
    if (argc > 2) {
        const auto st = whole_of(ctx, argv[2]);
        if (!st) return;
        if (*st == 0 || *st < -1) return fail(ctx, kInvalidCall);
        start = *st;
    }
    bool nocase = true;
    if (argc > 3) {
        const auto c = text_compare_of(ctx, argv[3]);
        if (!c) return;
        nocase = *c;
    }
    const auto total = static_cast<long long>(char_count(*hay));
    if (start == -1) start = total;
    // A start past the length gives 0, and an empty find gives the start.
    if (start > total) return sqlite3_result_int(ctx, 0);
    if (needle->empty()) return sqlite3_result_int64(ctx, start);
    const std::string_view window =
        std::string_view(*hay).substr(0, byte_offset_of_char(*hay, static_cast<std::size_t>(start)));
    long long found = 0, index = 1;
    // Every character position in the window is tried, and the last hit is kept. A match must end
    // inside the window: match_nocase_at stops at the window's end, and compare takes a shorter
    // tail there. For example "abab" with "ab" hits at 1 and 3 and gives 3.
    for (std::size_t p = 0; p < window.size(); ++index) {
        std::size_t end;
        const bool hit =
            nocase ? match_nocase_at(window, p, *needle, end) : window.compare(p, needle->size(), *needle) == 0;
        if (hit) found = index;
        next_char(window, p);
    }
    sqlite3_result_int64(ctx, found);
}

void fn_replace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // All three texts refuse Null. A count of -1 means replace every match.
    const auto s = string_of(ctx, argv[0]);
    if (!s) return;
    const auto find = string_of(ctx, argv[1]);
    if (!find) return;
    const auto with = string_of(ctx, argv[2]);
    if (!with) return;
    long long start = 1, count = -1;
    bool nocase = true;
    if (argc > 3) {
        const auto st = whole_of(ctx, argv[3]);
        if (!st) return;
        if (*st < 1) return fail(ctx, kInvalidCall);
        start = *st;
    }
    if (argc > 4) {
        const auto c = whole_of(ctx, argv[4]);
        if (!c) return;
        if (*c < -1) return fail(ctx, kInvalidCall);
        count = *c;
    }
    if (argc > 5) {
        const auto c = text_compare_of(ctx, argv[5]);
        if (!c) return;
        nocase = *c;
    }
    // As in Basic, a start beyond 1 drops the text before it.
    const std::string_view rest =
        std::string_view(*s).substr(byte_offset_of_char(*s, static_cast<std::size_t>(start - 1)));
    // An empty find or a count of 0 gives back the text after the start unchanged.
    if (find->empty() || count == 0) return result_text(ctx, std::string(rest));
    std::string out;
    std::size_t pos = 0;
    long long done = 0;
    while (count < 0 || done < count) {
        const std::size_t at = find_text(rest, *find, pos, nocase);
        if (at == std::string_view::npos) break;
        out.append(rest.substr(pos, at - pos));
        out += *with;
        // The length limit is checked after each replacement, so a growing result stops as soon as
        // it passes the limit.
        if (!fits(ctx, static_cast<double>(out.size()))) return;
        std::size_t end = at + find->size();
        // A case-blind match can span a different number of bytes than find, because folded
        // characters may differ in UTF-8 length. The end is therefore taken from match_nocase_at.
        // For a binary compare it stays at + find's size.
        if (nocase) match_nocase_at(rest, at, *find, end);
        pos = end;
        ++done;
    }
    out.append(rest.substr(pos));
    result_text(ctx, out);
}

void fn_space(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto n = whole_of(ctx, argv[0]);
    if (!n) return;
    // A negative count is an invalid call. The length limit is checked before the spaces are
    // allocated.
    if (*n < 0) return fail(ctx, kInvalidCall);
    if (!fits(ctx, static_cast<double>(*n))) return;
    result_text(ctx, std::string(static_cast<std::size_t>(*n), ' '));
}

// String(n, character): the count must not be Null; a Null character gives Null.
void fn_string(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The count is read first, so a Null count is an error even when the character is Null.
    const auto n = whole_of(ctx, argv[0]);
    if (!n) return;
    if (*n < 0) return fail(ctx, kInvalidCall);
    if (is_null(argv[1])) return sqlite3_result_null(ctx);
    std::string unit;
    // From text only the first character is repeated, and an empty text is an invalid call. A
    // number is taken modulo 256 as a character code, so 321 gives 65, which is "A".
    if (sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        const std::string_view t = raw_text(argv[1]);
        if (t.empty()) return fail(ctx, kInvalidCall);
        std::size_t p = 0;
        next_char(t, p);
        unit = std::string(t.substr(0, p));
    } else {
        const auto code = whole_of(ctx, argv[1]);
        if (!code) return;
        if (*code < 0) return fail(ctx, kInvalidCall);
        append_utf8(unit, static_cast<char32_t>(*code % 256));
    }
    // The total size is computed in double so that a huge count cannot overflow the product before
    // the limit check.
    if (!fits(ctx, static_cast<double>(unit.size()) * static_cast<double>(*n))) return;
    std::string out;
    out.reserve(unit.size() * static_cast<std::size_t>(*n));
    for (long long i = 0; i < *n; ++i) out += unit;
    result_text(ctx, out);
}

void fn_strcomp(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    bool nocase = true;
    if (argc > 2) {
        const auto c = text_compare_of(ctx, argv[2]);
        if (!c) return;
        nocase = *c;
    }
    // The compare argument is read before the Null check. The result is reduced to -1, 0 or 1, and
    // a binary compare orders by bytes.
    if (is_null(argv[0]) || is_null(argv[1])) return sqlite3_result_null(ctx);
    const std::string a = text_of(argv[0]), b = text_of(argv[1]);
    const int r = nocase ? compare_nocase(a, b) : a.compare(b);
    sqlite3_result_int(ctx, r < 0 ? -1 : r > 0 ? 1 : 0);
}

// The text is reversed by character, so each multi-byte sequence keeps its own byte order. A Null
// is an error.
void fn_strreverse(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto s = string_of(ctx, argv[0]);
    if (!s) return;
    std::string out;
    out.reserve(s->size());
    for (std::size_t end = s->size(); end > 0;) {
        std::size_t start = end - 1;
        // Back to the first byte of the character that ends at `end` (an invalid byte stands alone).
        while (start > 0 && end - start < 4 && (static_cast<unsigned char>((*s)[start]) & 0xC0) == 0x80) --start;
        std::size_t p = start;
        next_char(*s, p);
        // If decoding from that start does not end exactly at end, the bytes there are no whole
        // character, and only the last byte is taken.
        if (p != end) start = end - 1;
        out.append(*s, start, end - start);
        end = start;
    }
    result_text(ctx, out);
}

// NUL, tab through carriage return, and space end a word. Proper case capitalises the character
// after one of them.
bool is_word_separator(char32_t c) { return c == 0 || (c >= 9 && c <= 13) || c == ' '; }

// Printable ASCII 0x21..0x7E moves to the fullwidth forms starting at U+FF01, and space becomes
// the ideographic space U+3000. to_narrow reverses both mappings.
char32_t to_wide(char32_t c) {
    if (c == ' ') return 0x3000;
    if (c >= 0x21 && c <= 0x7E) return c - 0x21 + 0xFF01;
    return c;
}

char32_t to_narrow(char32_t c) {
    if (c == 0x3000) return ' ';
    if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFF01 + 0x21;
    return c;
}

// StrConv(text, conversion): 1 upper, 2 lower, 3 proper case, 4 wide, 8 narrow; the kana conversions (16, 32)
// belong to a Japanese system and the byte conversions (64, 128) to texts held in a code page, neither of
// which this system has.
void fn_strconv(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto conv = whole_of(ctx, argv[1]);
    if (!conv) return;
    // The third argument is only checked to be a whole number; its value is not used.
    if (argc > 2 && !whole_of(ctx, argv[2])) return;
    const long long c = *conv;
    // The conversion must be nonnegative, with no bit above 0xFF and none of 16, 32, 64 or 128
    // set, and may not ask for both wide and narrow. For example 9, which is 8 | 1, means upper
    // case and then narrow.
    if (c < 0 || (c & ~0xFFLL) || (c & 0xF0) || (c & 12) == 12) return fail(ctx, kInvalidCall);
    if (is_null(argv[0])) return sqlite3_result_null(ctx);
    const std::string s = text_of(argv[0]);
    const int casing = static_cast<int>(c & 3);
    std::string out;
    out.reserve(s.size());
    bool word_start = true;
    for (std::size_t p = 0; p < s.size();) {
        const std::size_t at = p;
        char32_t ch = next_char(s, p);
        // next_char consumed a single byte at or above 0x80, so the byte is invalid. It is copied
        // unchanged and counts as part of a word.
        if (p - at == 1 && ch >= 0x80) {  // an invalid byte stays as it is
            out += s[at];
            word_start = false;
            continue;
        }
        if (casing == 1)
            ch = upper_char(ch);
        else if (casing == 2)
            ch = lower_char(ch);
        else if (casing == 3)
            ch = word_start ? upper_char(ch) : lower_char(ch);
        // The word boundary is judged on the cased character before any width change, and the
        // casing is applied before the width conversion.
        word_start = is_word_separator(ch);
        if (c & 4) ch = to_wide(ch);
        if (c & 8) ch = to_narrow(ch);
        append_utf8(out, ch);
    }
    result_text(ctx, out);
}

// Asc and AscW give the character's code; AscB the low byte of its first UTF-16 unit.
void asc_impl(sqlite3_context* ctx, sqlite3_value* v, bool low_byte) {
    const auto s = string_of(ctx, v);
    if (!s) return;
    // An empty text is an invalid call, and a Null is an error.
    if (s->empty()) return fail(ctx, kInvalidCall);
    std::size_t p = 0;
    char32_t c = next_char(*s, p);
    if (low_byte) {
        // A character past U+FFFF takes its high surrogate: U+1F600 gives 0xD83D, whose low byte
        // is 0x3D.
        if (c > 0xFFFF) c = 0xD800 + ((c - 0x10000) >> 10);
        c &= 0xFF;
    }
    sqlite3_result_int64(ctx, static_cast<long long>(c));
}
void fn_asc(sqlite3_context* c, int, sqlite3_value** v) { asc_impl(c, v[0], false); }
void fn_ascb(sqlite3_context* c, int, sqlite3_value** v) { asc_impl(c, v[0], true); }

// Chr and ChrW take a UTF-16 code unit; ChrW also its signed form (-32768 .. -1).
void chr_impl(sqlite3_context* ctx, sqlite3_value* v, bool wide) {
    const auto code = whole_of(ctx, v);
    if (!code) return;
    long long c = *code;
    // ChrW maps -32768..-1 onto 32768..65535, so -1 gives U+FFFF. Both functions then reject
    // anything outside 0..0xFFFF and any surrogate value.
    if (wide && c < 0 && c >= -32768) c += 65536;
    if (c < 0 || c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) return fail(ctx, kInvalidCall);
    std::string out;
    append_utf8(out, static_cast<char32_t>(c));
    result_text(ctx, out);
}
void fn_chr(sqlite3_context* c, int, sqlite3_value** v) { chr_impl(c, v[0], false); }
void fn_chrw(sqlite3_context* c, int, sqlite3_value** v) { chr_impl(c, v[0], true); }

// Each name is registered for every argument count in its range; for example jet_instr takes 2, 3
// or 4 arguments.
const Entry kTextEntries[] = {
    {"jet_len", fn_len, 1, 1},
    {"jet_lenb", fn_lenb, 1, 1},
    {"jet_left", fn_left, 2, 2},
    {"jet_right", fn_right, 2, 2},
    {"jet_mid", fn_mid, 2, 3},
    {"jet_trim", fn_trim, 1, 1},
    {"jet_ltrim", fn_ltrim, 1, 1},
    {"jet_rtrim", fn_rtrim, 1, 1},
    {"jet_ucase", fn_ucase, 1, 1},
    {"jet_lcase", fn_lcase, 1, 1},
    {"jet_instr", fn_instr, 2, 4},
    {"jet_instrrev", fn_instrrev, 2, 4},
    {"jet_replace", fn_replace, 3, 6},
    {"jet_space", fn_space, 1, 1},
    {"jet_string", fn_string, 2, 2},
    {"jet_strcomp", fn_strcomp, 2, 3},
    {"jet_strreverse", fn_strreverse, 1, 1},
    {"jet_strconv", fn_strconv, 2, 3},
    {"jet_asc", fn_asc, 1, 1},
    {"jet_ascb", fn_ascb, 1, 1},
    {"jet_chr", fn_chr, 1, 1},
    {"jet_chrw", fn_chrw, 1, 1},
};

}  // namespace

void register_text_functions(sqlite3* db) { register_entries(db, kTextEntries); }

}  // namespace tarnelo::engine::functions::detail
