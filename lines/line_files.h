// Line files: plain text files whose lines are the values of the line operations. Every open is exclusive and
// each file keeps its encoding (UTF-8 with or without a byte-order mark, or GB18030) when it is rewritten.
// The cleaning routines and the quoted IN-list work by regular expressions on the whole decoded text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarnelo::lines {

// The text between the last '/' and the last '.' of a path ("/数据/名单.2023.txt" gives 名单.2023); the whole
// file name when no '.' follows the last '/'.
std::string path_base_name(std::string_view path);

// A file's text decoded to UTF-8, its lines broken by CR LF, and how it was stored.
struct LineText {
    std::string utf8;
    std::string encoding;  // "UTF-8", "GB18030", or "UTF-16LE" / "UTF-16BE" behind a byte-order mark
    bool bom = false;
    std::string line_break = "\r\n";  // the file's own: "\n" or "\r" when it has no CR LF
};

// The whole text of a file, read with exclusive access. A missing file reads as an empty text in the system
// code page; nothing when the file exists but cannot be read or decoded. Every line break, CR LF or a lone CR
// or LF, is read as CR LF.
std::optional<LineText> read_line_file(const std::string& path);
// How a file is stored, its text left out; nothing as for read_line_file.
std::optional<LineText> line_file_encoding(const std::string& path);
// Puts the text, in the given encoding and line break, in place of the file's (created when missing): written
// beside it and renamed over it once complete, with the file's mode. False when that failed, with *error
// (when given) saying why; the file is then left as it was.
bool rewrite_line_file(const std::string& path, const LineText& text, std::string* error = nullptr);
// Writes a text in the system code page (the scratch files and the boxes' texts).
bool write_system_text_file(const std::string& path, std::string_view utf8);

// The quoted IN-list of a text: one item per line that the blank-line and blank-trimming replacements leave,
// each between single quotes with its own single quotes doubled, separated by "," and the line break:
// 'a',\r\n'b'. Empty for an empty text.
std::string quoted_in_list(std::string_view utf8);
// The same for a file; nothing when it exists but cannot be read or decoded.
std::optional<std::string> file_quoted_in_list(const std::string& path);

// The text without blank lines (lines of white space and vertical bars count as blank) and without blanks
// (the space character) at the start and the end of each line.
std::string clean_text(std::string_view utf8);
// The text without any double quote.
std::string strip_double_quotes(std::string_view utf8);

// Rewrite the file in place with clean_text / strip_double_quotes; a missing file becomes an empty one. The file
// stays locked from the read to its replacement. False when the file could not be read, decoded or rewritten
// (it is then left as it was), with *error (when given) saying which and why.
bool clean_text_file(const std::string& path, std::string* error = nullptr);
bool strip_double_quotes_in_file(const std::string& path, std::string* error = nullptr);
// The same with a change of one's own, the file's text read in the given encoding.
bool rewrite_line_file_as(const std::string& path, const std::string& encoding,
                          const std::function<void(LineText&)>& change, std::string* error = nullptr);

// What to tell the user when a file could not be read, or not be rewritten, and why.
std::string read_failure(const std::string& path, const std::string& reason);
std::string rewrite_failure(const std::string& path, const std::string& reason);

}  // namespace tarnelo::lines
