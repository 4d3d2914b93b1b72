// Taking file paths and qualified columns (table + "." + column) apart. Paths use '/'.
// Each routine splits at the last occurrence of its separator and never fails: without the separator it
// gives an empty text (folder and table forms) or the whole text (file name, extension and column forms).
// Positions count bytes of the UTF-8 text; '/' and '.' never occur inside a multi-byte character.
#pragma once

#include <string>
#include <string_view>

namespace tarnelo::workspace {

std::string path_folder(std::string_view path);                 // up to and including the last '/'
std::string path_folder_no_slash(std::string_view path);        // before the last '/'
std::string path_file_name(std::string_view path);              // after the last '/'
std::string path_extension_lower(std::string_view path);        // after the last '.', ASCII letters lower-cased
std::string qualified_table_part(std::string_view qualified);   // before the last '.'
std::string qualified_column_part(std::string_view qualified);  // after the last '.'

}  // namespace tarnelo::workspace
