// A value of a Recordset as a developer reads it, one form per kind of value: NULL; integers in digits; a date
// as yyyy-mm-dd (with hh:mm:ss when it has a time of day); another number to 15 significant digits, as Jet
// shows a Double; text as it is; bytes as 0x and their hex digits.
#pragma once

#include <string>

#include "engine/core/value.h"

namespace tarnelo::tools {

std::string value_text(const engine::Value& v, engine::JetType type);

}  // namespace tarnelo::tools
