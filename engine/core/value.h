// Values, column types and errors shared by the SQL engine and the external-database drivers.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace tarnelo::engine {

// Jet's column types. Text sizes count characters.
enum class JetType {
    Text,  // Text(n), n <= 255
    Memo,
    Long,     // 32-bit integer
    Integer,  // 16-bit integer ("Short")
    Byte,
    Single,
    Double,
    Currency,
    DateTime,
    Bit,         // Yes/No
    Binary,      // Binary(n), n <= 510
    LongBinary,  // OLE object
    AutoNumber,  // Long, numbered by the engine
    Guid,        // Replication ID
    Decimal,
};

struct Column {
    std::string name;  // UTF-8
    JetType type = JetType::Text;
    int size = 255;     // Text: characters; Binary: bytes; otherwise ignored
    int precision = 0;  // Decimal only
    int scale = 0;      // Decimal only
};

struct Blob {
    std::vector<unsigned char> bytes;
    bool operator==(const Blob&) const = default;
};

// A cell value. How a value is read follows its column's type:
//  - Text, Memo, Guid, Decimal: text (UTF-8), Guid as "{xxxxxxxx-...}", Decimal as its digits
//  - Long, Integer, Byte, AutoNumber: integer
//  - Single, Double, Currency: real (Currency rounded to four decimals)
//  - DateTime: real, days since 1899-12-30 with the time of day as the fraction
//  - Bit: integer, -1 for Yes and 0 for No
//  - Binary, LongBinary: blob
// Any value may be Null.
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

inline bool is_null(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// An error with a message for the user (UTF-8, Chinese like the rest of the interface).
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A number as Jet writes it into a text (a text file, a text column, a string expression): whole numbers
// below 1E+15 in full, everything else with at most 15 significant digits ("0.3", "1E+20"), so that binary
// artefacts such as 0.30000000000000004 never show.
std::string number_text(double value);

// Name of the type as the structure grid shows it: 文本, 备注, 长整型数字, ...
const char* jet_type_display_name(JetType type);

// Days since 1899-12-30 (Jet's date serial) from a civil date and time, and back.
double date_serial(int year, int month, int day, int hour = 0, int minute = 0, double second = 0);
struct CivilTime {
    int year, month, day, hour, minute, second;
};
// Rounds to the nearest second, as Jet shows dates.
CivilTime civil_from_serial(double serial);

// A date as the text and dBASE targets write it: yyyy/m/d, with h:mm:ss behind it unless the time is midnight.
std::string date_time_text(double serial);
// A binary value as they write it: two upper-case hex digits a byte.
std::string blob_text(const Blob& b);

}  // namespace tarnelo::engine
