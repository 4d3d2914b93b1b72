// Jet SQL text to AST. Throws engine::Error (Chinese message) on any text it cannot parse; never crashes
// on hostile input: nesting is limited and long lists are read in a loop.
#pragma once

#include <string_view>

#include "engine/sql/ast.h"

namespace tarnelo::engine::sql {

Statement parse_statement(std::string_view sql);

// Words that cannot stand bare as a name ("select", "from", "as", "null", ...).
bool is_reserved_word(std::string_view word);

// Name of a statement kind for messages and tests: "select", "insert", ...
const char* statement_kind(const Statement& st);

// The select of a statement that gives rows (a select without INTO); null for every other statement.
const Select* row_select(const Statement& st);

}  // namespace tarnelo::engine::sql
