/*
 * Splits paths and qualified names with two helpers that find the last separator. before_last
 * returns the text up to it, with or without the separator; after_last returns the text after it.
 * For "/d/a.b.CSV" the folder is "/d/", without slash "/d", the file name "a.b.CSV" and the
 * extension "csv".
 */
#include "workspace/paths.h"

#include "platform/text/ascii.h"

namespace tarnelo::workspace {
namespace {

std::string before_last(std::string_view text, char sep, bool keep_sep) {
    const auto p = text.rfind(sep);
    // Without a separator, before_last gives empty text, while after_last returns the whole text.
    if (p == std::string_view::npos) return {};
    return std::string(text.substr(0, keep_sep ? p + 1 : p));
}

std::string after_last(std::string_view text, char sep) {
    const auto p = text.rfind(sep);
    if (p == std::string_view::npos) return std::string(text);
    return std::string(text.substr(p + 1));
}

}  // namespace

std::string path_folder(std::string_view path) { return before_last(path, '/', true); }
std::string path_folder_no_slash(std::string_view path) { return before_last(path, '/', false); }
std::string path_file_name(std::string_view path) { return after_last(path, '/'); }

std::string path_extension_lower(std::string_view path) {
    return tarnelo::text::ascii_lower(after_last(path, '.'));
}

std::string qualified_table_part(std::string_view qualified) { return before_last(qualified, '.', false); }
std::string qualified_column_part(std::string_view qualified) { return after_last(qualified, '.'); }

}  // namespace tarnelo::workspace
