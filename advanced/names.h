// How the advanced runs put a table or column name into a statement. Names that come from source files
// (column names above all) must name that column and nothing else, whatever characters they hold.
#pragma once

#include <string>

namespace tarnelo::advanced {

// "[" + name + "]", with a "]" inside the name doubled.
std::string bracketed_name(const std::string& name);
// A plain name (ASCII letters, digits, "_", any non-ASCII character) stands bare; any other is bracketed.
std::string statement_name(const std::string& name);

}  // namespace tarnelo::advanced
