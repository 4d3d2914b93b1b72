/*
 * Converts cell values to the texts the engine writes and shows, and converts dates between civil
 * form and Jet day serials. number_text prints numbers, jet_type_display_name names column types
 * in Chinese, and blob_text writes bytes as hex. date_serial and civil_from_serial both count days
 * from 1970-01-01 with the anonymous helpers. They then shift by kEpochOffset to or from Jet's
 * serial, which counts from 1899-12-30. date_time_text is built on civil_from_serial, so it
 * inherits that function's rounding to whole seconds.
 */
#include "engine/core/value.h"

#include <cmath>
#include <cstdio>

namespace tarnelo::engine {

std::string number_text(double value) {
    // This test also catches -0.0, so negative zero prints as "0" rather than "-0".
    if (value == 0) return "0";
    if (std::isnan(value)) return "NaN";
    char buf[64];
    // A whole number below 1e15 prints in full with %.0f, so 123456789012 stays "123456789012".
    // Any other value uses %.15G, so 0.1 + 0.2 gives "0.3" and 1e20 gives "1E+20".
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        std::snprintf(buf, sizeof buf, "%.0f", value);
    else
        std::snprintf(buf, sizeof buf, "%.15G", value);
    return buf;
}

const char* jet_type_display_name(JetType type) {
    switch (type) {
    case JetType::Text: return "文本";
    case JetType::Memo: return "备注";
    case JetType::Long:
    case JetType::AutoNumber: return "长整型数字";
    case JetType::Integer: return "整型数字";
    case JetType::Single: return "单精度型数字";
    case JetType::Double: return "双精度型数字";
    case JetType::Byte: return "字节型数字";
    case JetType::DateTime: return "日期/时间";
    case JetType::Currency: return "货币";
    case JetType::Bit: return "是/否";
    case JetType::Binary:
    case JetType::LongBinary: return "OLE 对象";
    // A Guid shows as a text type and a Decimal as a double type, because the grid has no names of
    // their own for them.
    case JetType::Guid: return "文本";
    case JetType::Decimal: return "双精度型数字";
    }
    return "文本";
}

namespace {
// Days from 1970-01-01 for a proleptic Gregorian date (Howard Hinnant's algorithm).
long long days_from_civil(long long y, unsigned m, unsigned d) {
    // Counts years from March, which puts January and February into the year before and places the
    // leap day at the end of the counted year.
    y -= m <= 2;
    // Floor division for negative years, so that yoe below always falls in 0 .. 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}
void civil_from_days(long long z, int& y, int& m, int& d) {
    // Moves the count from 1970-01-01 to 0000-03-01, the base the era arithmetic works from.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}
constexpr long long kEpochOffset = 25569;  // 1970-01-01 as a Jet serial
}  // namespace

double date_serial(int year, int month, int day, int hour, int minute, double second) {
    const long long days =
        days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kEpochOffset;
    // The time of day as a fraction of 86400 seconds; 6:00 gives 0.25 and 12:00 gives 0.5.
    const double frac = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // Jet stores times before 1899-12-30 with a negative day part and a positive time fraction.
    return days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
}

CivilTime civil_from_serial(double serial) {
    double day_part = std::trunc(serial);
    // The fraction is taken as a magnitude, so a negative serial splits into its day and a
    // positive time. For example, -1.25 gives day -1 and 6:00.
    double frac = std::fabs(serial - day_part);
    long long secs = std::llround(frac * 86400.0);
    long long days = static_cast<long long>(day_part);
    // Rounding can reach a full day, as with 23:59:59.6. That day is then carried away from zero,
    // in the direction the day part already runs.
    if (secs >= 86400) {
        secs -= 86400;
        days += serial >= 0 ? 1 : -1;
    }
    CivilTime t{};
    civil_from_days(days - kEpochOffset, t.year, t.month, t.day);
    t.hour = static_cast<int>(secs / 3600);
    t.minute = static_cast<int>(secs / 60 % 60);
    t.second = static_cast<int>(secs % 60);
    return t;
}

std::string date_time_text(double serial) {
    const CivilTime t = civil_from_serial(serial);
    char buf[64];
    // At midnight only the date is printed. Serial 45000.5 is 19431 days after 1970-01-01 and
    // gives "2023/3/15 12:00:00".
    if (t.hour == 0 && t.minute == 0 && t.second == 0)
        std::snprintf(buf, sizeof buf, "%d/%d/%d", t.year, t.month, t.day);
    else
        std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

std::string blob_text(const Blob& b) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(b.bytes.size() * 2);
    for (unsigned char c : b.bytes) {
        // The high nibble comes first, so the byte 0x0A becomes "0A".
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace tarnelo::engine
