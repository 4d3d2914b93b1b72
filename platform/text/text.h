// The system code page and conversions between code pages (glibc iconv). Inside the program every text is UTF-8;
// conversions happen where bytes meet files.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnelo::text {

class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The locale's character set as an iconv name ("UTF-8", "GB18030", ...); "UTF-8" when the locale names none.
std::string system_code_page();

// iconv name for a Windows code page number: 936 -> "GB18030", 65001 -> "UTF-8", 1252 -> "CP1252", 437 -> "CP437".
std::string code_page_name(int windows_code_page);

// Converts bytes between two encodings; throws ConversionError on bytes invalid in `from` or characters
// that `to` cannot hold (nothing is replaced silently).
std::string convert(std::string_view bytes, const std::string& from, const std::string& to);
inline std::string to_utf8(std::string_view bytes, const std::string& from) { return convert(bytes, from, "UTF-8"); }
inline std::string from_utf8(std::string_view utf8, const std::string& to) { return convert(utf8, "UTF-8", to); }

bool is_valid_utf8(std::string_view bytes);

// A text file's content decoded: read as UTF-8 when it has a UTF-8 byte-order mark or is valid UTF-8,
// otherwise as GB18030. `encoding` and `bom` let a file rewritten in place keep its encoding.
struct Decoded {
    std::string utf8;
    std::string encoding;  // "UTF-8" or "GB18030"
    bool bom = false;
};
Decoded decode_text_file(std::string_view bytes);

// The bytes of a text for a file in an encoding, with a UTF-8 byte-order mark when asked.
std::string encode_text_file(std::string_view utf8, const std::string& encoding, bool bom = false);

// Appends one code point as UTF-8.
void append_utf8(std::string& out, char32_t c);

// UTF-16, as Windows file formats keep their text, from UTF-8 and back. Bytes that are no UTF-8 and a lone
// surrogate each become U+FFFD.
std::u16string utf8_to_utf16(std::string_view utf8);
std::string utf16_to_utf8(std::u16string_view utf16);

// Number of characters (code points) of a UTF-8 text.
size_t utf8_length(std::string_view utf8);

}  // namespace tarnelo::text
