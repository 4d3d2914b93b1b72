// How Jet column types are kept in the SQLite file: the declared type of each SQLite column names the Jet
// type and size ("JET_TEXT(50)", "JET_LONG_INT"), chosen so that SQLite's type affinity stores the values
// as Jet does (text, integer, real, blob). Text columns compare as Jet compares texts (functions::kTextCollation).
#pragma once

#include <string>

#include "engine/core/value.h"
#include "platform/text/ascii.h"

namespace tarnelo::engine::sql {

// Declared type for a Jet type, with Jet's text collation for text types.
std::string sqlite_column_decl(JetType type, int size);
// Back from a declared type; false when it is none of ours (then a guess by SQLite's affinity is made).
bool jet_type_from_decl(const std::string& decl, JetType& type, int& size);

// ADO field type code and defined size of a Jet column.
int ado_type_code(JetType type);
long ado_defined_size(JetType type, int size);

bool is_text_type(JetType t);
bool is_numeric_type(JetType t);  // numbers and Yes/No

// Double-quoted SQLite identifier.
std::string quote_ident(const std::string& name);
// Single-quoted SQLite text literal.
std::string quote_text(const std::string& text);

// ASCII case-insensitive comparison, as Jet compares names.

}  // namespace tarnelo::engine::sql
