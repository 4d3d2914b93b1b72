/*
 * Moves text between UTF-8, UTF-16 and the encodings iconv knows. convert is the one path through
 * iconv, used by decode_text_file and encode_text_file, and it reports every failure as
 * ConversionError. is_valid_utf8 decides both when a conversion can be skipped and whether a file
 * is read as UTF-8 or GB18030. The UTF-16 routines decode by hand and put U+FFFD in place of bad
 * input instead of throwing.
 */
#include "platform/text/text.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>

namespace tarnelo::text {

std::string system_code_page() {
    // The locale is read from the environment once; nl_langinfo then names its character set.
    static const std::string cp = [] {
        // LC_CTYPE is switched to the environment's locale only long enough to read its codeset
        // and is then put back, so the rest of the program keeps the locale it had.
        const char* old = std::setlocale(LC_CTYPE, nullptr);
        std::string saved = old ? old : "C";
        std::setlocale(LC_CTYPE, "");
        const char* cs = nl_langinfo(CODESET);
        std::string name = cs ? cs : "";
        std::setlocale(LC_CTYPE, saved.c_str());
        // The C locale reports an ASCII name; that name and an empty answer are both taken as
        // UTF-8.
        if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII") return std::string("UTF-8");
        // GBK and GB2312 are widened to GB18030, which covers both.
        if (name == "GBK" || name == "GB2312") return std::string("GB18030");
        return name;
    }();
    return cp;
}

std::string code_page_name(int cp) {
    switch (cp) {
    case 65001: return "UTF-8";
    case 936: return "GB18030";
    case 950: return "BIG5";
    case 932: return "SHIFT_JIS";
    case 949: return "CP949";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 20127: return "ASCII";
    case 28591: return "ISO-8859-1";
    default: return "CP" + std::to_string(cp);
    }
}

std::string convert(std::string_view bytes, const std::string& from, const std::string& to) {
    // Equal encodings skip iconv, but UTF-8 input is checked first, so invalid UTF-8 still goes to
    // iconv and fails there instead of passing through.
    if (from == to && (from != "UTF-8" || is_valid_utf8(bytes))) return std::string(bytes);
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) throw ConversionError("不支持的字符集：" + from + " → " + to);
    std::string out;
    // Four output bytes per input byte plus a margin covers most conversions in one pass; on E2BIG
    // the buffer is doubled and writing resumes at the offset already reached.
    out.resize(bytes.size() * 4 + 16);
    char* in = const_cast<char*>(bytes.data());
    size_t in_left = bytes.size();
    char* dst = out.data();
    size_t out_left = out.size();
    while (in_left > 0) {
        size_t r = iconv(cd, &in, &in_left, &dst, &out_left);
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                size_t used = static_cast<size_t>(dst - out.data());
                out.resize(out.size() * 2);
                dst = out.data() + used;
                out_left = out.size() - used;
                continue;
            }
            iconv_close(cd);
            throw ConversionError("文本含有字符集 " + from + " 无法转换为 " + to + " 的字符");
        }
        if (r > 0) {  // irreversible conversions replace characters: refuse rather than lose them
            iconv_close(cd);
            throw ConversionError("文本含有字符集 " + to + " 不能表示的字符");
        }
    }
    // Flush any shift state.
    for (;;) {
        // A call with no input writes whatever returns a stateful encoding to its initial state,
        // and it is retried with a larger buffer for as long as that does not fit.
        size_t r = iconv(cd, nullptr, nullptr, &dst, &out_left);
        if (r != static_cast<size_t>(-1) || errno != E2BIG) break;
        size_t used = static_cast<size_t>(dst - out.data());
        out.resize(out.size() * 2);
        dst = out.data() + used;
        out_left = out.size() - used;
    }
    iconv_close(cd);
    // The buffer was oversized, so it is cut to the bytes iconv actually wrote.
    out.resize(static_cast<size_t>(dst - out.data()));
    return out;
}

// Accepts only shortest forms of code points up to U+10FFFF outside the surrogates: C0 80 (an
// overlong zero) and ED A0 80 (U+D800) both fail.
bool is_valid_utf8(std::string_view s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else
            return false;
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// A BOM forces UTF-8 and makes invalid bytes an error; without one, valid UTF-8, plain ASCII
// included, is kept as it is and anything else must convert from GB18030 or throw.
Decoded decode_text_file(std::string_view bytes) {
    Decoded d;
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF) {
        d.bom = true;
        d.encoding = "UTF-8";
        bytes.remove_prefix(3);
        if (!is_valid_utf8(bytes)) throw ConversionError("文件不是有效的 UTF-8 文本");
        d.utf8 = std::string(bytes);
        return d;
    }
    if (is_valid_utf8(bytes)) {
        d.encoding = "UTF-8";
        d.utf8 = std::string(bytes);
        return d;
    }
    d.encoding = "GB18030";
    d.utf8 = convert(bytes, "GB18030", "UTF-8");
    return d;
}

std::string encode_text_file(std::string_view utf8, const std::string& encoding, bool bom) {
    // The mark goes ahead of the converted bytes for any encoding, not only UTF-8; from_utf8
    // throws ConversionError when a character cannot be held.
    std::string out = bom ? std::string("\xEF\xBB\xBF") : std::string();
    out += from_utf8(utf8, encoding);
    return out;
}

// Writes 1 to 4 bytes by the size of c: U+4E2D, at least 0x800 and below 0x10000, becomes E4 B8
// AD.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u16string utf8_to_utf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t c;
        size_t n;
        char32_t least;  // the smallest code point of that length: shorter forms are invalid
        if (b < 0x80)
            c = b, n = 1, least = 0;
        else if ((b & 0xE0) == 0xC0)
            c = b & 0x1F, n = 2, least = 0x80;
        else if ((b & 0xF0) == 0xE0)
            c = b & 0x0F, n = 3, least = 0x800;
        else if ((b & 0xF8) == 0xF0)
            c = b & 0x07, n = 4, least = 0x10000;
        else
            c = 0xFFFD, n = 1, least = 0;
        // Continuation bytes are read until the expected count, the end of the text or a byte that
        // is not 10xxxxxx; for E4 B8 41 the loop stops at k = 2, so E4 B8 become one U+FFFD and 41
        // is decoded next.
        size_t k = 1;
        for (; k < n && i + k < s.size(); ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) break;
            c = (c << 6) | (d & 0x3F);
        }
        if (k < n) {
            c = 0xFFFD;  // cut short: the bytes read so far stand for one replacement
            n = k;
        } else if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            c = 0xFFFD;
        }
        i += n;
        // Above U+FFFF a surrogate pair is written: U+1F600 less 0x10000 is 0xF600, giving D83D
        // and DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A high surrogate followed by a low one is combined into one code point and both units
        // are consumed; any other surrogate becomes U+FFFD.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        append_utf8(out, c);
    }
    return out;
}

// Counts every byte that is not a continuation byte, so U+4E2D followed by "a" (E4 B8 AD 61) gives
// 2; stray or invalid lead bytes count one each.
size_t utf8_length(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace tarnelo::text
