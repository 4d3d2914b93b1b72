// What a value becomes in a field of a row: numbers checked against the field's range, texts, bytes, replication
// IDs and decimals in the file's own forms. Each throws Error naming the column when the value does not fit.
// Internal to the Jet 4 format files.
#pragma once

#include "engine/isam/jet4/format.h"

namespace tarnelo::isam::jet4::format {

std::int64_t to_int(const Value& v, const std::string& col);
double to_double(const Value& v, const std::string& col);
std::string to_text(const Value& v);
Bytes to_bytes(const Value& v);
void check_range(std::int64_t v, std::int64_t lo, std::int64_t hi, const std::string& col);
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" as the 16 bytes of the field.
Bytes guid_bytes(const std::string& text, const std::string& col);
// The 17 bytes of a decimal field of the given scale.
Bytes decimal_bytes(const std::string& text, int scale, const std::string& col);

}  // namespace tarnelo::isam::jet4::format
