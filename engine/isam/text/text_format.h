// How a text file is read: the section of the folder's schema.ini for the file, or the defaults the
// connection gives when there is none.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/isam/driver.h"

namespace tarnelo::isam::text {

enum class Charset {
    Detect,  // ANSI/OEM: a UTF-8 byte-order mark or valid UTF-8 reads as UTF-8, anything else in the ANSI code page
    Utf8,    // 65001
    Utf16,   // Unicode
    Named,   // a numbered code page
};

struct TextFormat {
    bool header = true;  // ColNameHeader
    Charset charset = Charset::Detect;
    std::string code_page;        // iconv name for Charset::Named
    std::string delimiter = ",";  // one character, UTF-8
    bool line_schema = false;     // one declared column, no Format key: every line one whole value
    std::vector<Column> columns;  // declared columns, by position; empty: taken from the file
    int max_scan_rows = 25;       // rows scanned to guess types; 0: every row
    std::string dest_table_name;  // accepted; names nothing for reading
};

// The schema.ini section named `file_name` in `schema_ini_text` (already decoded to UTF-8), or nullopt.
// Throws Error on a malformed column entry.
std::optional<TextFormat> parse_schema_section(const std::string& schema_ini_text, const std::string& file_name);

// The format for a file: its section in folder/schema.ini when there is one, the connection's HDR and FMT otherwise.
TextFormat resolve_format(const std::string& folder, const std::string& file_name, const ConnectInfo& connect);

// The ANSI code page for files read or written under "CharacterSet=ANSI": the system code page, GB18030 when
// the system's is UTF-8 and a file is not valid UTF-8.
std::string ansi_fallback_code_page();

}  // namespace tarnelo::isam::text
