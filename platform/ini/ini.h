// INI files as the text driver's schema.ini uses them: [section] lines, key=value entries, ';' comments.
// Section and key names match without regard to ASCII case or blanks at their ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/fs.h"

namespace tarnelo::ini {

struct Entry {
    std::string key, value;  // without blanks at their ends
};

// The entries of the first [section] of the text, in their order; a byte-order mark before the first line is
// no part of it.
std::vector<Entry> section_entries(std::string_view text, std::string_view section);

// The text with key=value in [section], every other line kept byte for byte; the section or the key is added
// as needed, with the text's own line break.
std::string with_entry(std::string_view text, std::string_view section, std::string_view key, std::string_view value);
// The text without key in [section].
std::string without_entry(std::string_view text, std::string_view section, std::string_view key);

// The same on a file, replaced whole (it keeps its mode): write_entry creates the file as needed; remove_entry
// succeeds when the file is left without the key.
fs::Result write_entry(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view value);
fs::Result remove_entry(const std::string& path, std::string_view section, std::string_view key);

}  // namespace tarnelo::ini
