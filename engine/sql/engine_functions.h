// SQL functions the translator itself relies on: tarnelo_convert (storing a value in a Jet column type),
// tarnelo_num (a text operand of arithmetic as a number), tarnelo_concat (&) and tarnelo_pow (^); with them
// register_engine_functions registers Jet's own functions from the Jet function library (engine/functions).
#pragma once

#include <optional>
#include <string>

#include "engine/core/value.h"

struct sqlite3;

namespace tarnelo::engine::sql {

void register_engine_functions(sqlite3* db);

// The value as stored in a column of type `to`, or an Error (Chinese) when it cannot be; `from` is the
// source's Jet type when known (a DateTime source becomes date text).
Value convert_value(const Value& v, JetType to, int size, std::optional<JetType> from);

}  // namespace tarnelo::engine::sql
