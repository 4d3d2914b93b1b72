// Jet's date functions over day serials (1899-12-30 = 0, the time as the fraction). A Null date gives Null; a
// Null interval, count or part of a date to build is an invalid use of Null. "The system's" first day of the
// week (0) is Monday and its first week of the year the one holding 1 January, as on a Chinese system.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sys/time.h>

#include "engine/functions/sqlite_args.h"

namespace tarnelo::engine::functions::detail {

namespace {

// Monday in the 1 Sunday .. 7 Saturday numbering. It is used wherever a first-day argument is 0.
constexpr int kSystemFirstDay = 2;  // Monday

// Slot 0 is empty so that a month number indexes its name directly.
const char* const kChineseNumbers[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二"};
const char* const kWeekdayNames[] = {"日", "一", "二", "三", "四", "五", "六"};  // Sunday first

// Weekday 1 .. 7 of a day counted from first_day (1 Sunday .. 7 Saturday); day 1 (1899-12-31) was a Sunday.
int weekday_of(long long day, int first_day) {
    // The double modulo keeps days before day 1 in 0 .. 6. Day 0 (1899-12-30) gives ((-1) % 7 + 7)
    // % 7 = 6, a Saturday.
    const long long sunday_based = ((day - 1) % 7 + 7) % 7;  // 0 Sunday
    // Counts from first_day. With Monday first (2), a Sunday gives ((0 - 1) % 7 + 7) % 7 + 1 = 7.
    return static_cast<int>(((sunday_based - (first_day - 1)) % 7 + 7) % 7) + 1;
}

// A first-day-of-week argument: 1 .. 7, 0 for the system's, Null an error.
std::optional<int> first_day_arg(sqlite3_context* ctx, int argc, sqlite3_value** argv, int index) {
    // A missing argument means Sunday (1), not the system's Monday. Only an explicit 0 selects
    // Monday.
    if (index >= argc) return 1;
    const auto f = whole_in(ctx, argv[index], 0, 7);
    if (!f) return std::nullopt;
    return *f == 0 ? kSystemFirstDay : static_cast<int>(*f);
}

// A first-week-of-year argument: 1 the week of 1 January, 2 the first with four days, 3 the first full week.
std::optional<int> first_week_arg(sqlite3_context* ctx, int argc, sqlite3_value** argv, int index) {
    // A missing argument and 0 both give 1, the week that holds 1 January.
    if (index >= argc) return 1;
    const auto f = whole_in(ctx, argv[index], 0, 3);
    if (!f) return std::nullopt;
    return *f == 0 ? 1 : static_cast<int>(*f);
}

// The day that starts week 1 of a year.
long long first_week_start(int year, int first_day, int first_week) {
    const long long jan1 = day_number(year, 1, 1);
    const int w = weekday_of(jan1, first_day);
    switch (first_week) {
    // If 1 January is among the first four days of its week, week 1 starts on that week's first
    // day; otherwise it starts a week later. With Sunday first and 1 January a Thursday (w 5),
    // week 1 starts jan1 + 3, the next Sunday.
    case 2: return w <= 4 ? jan1 - (w - 1) : jan1 + (8 - w);
    // Week 1 starts on 1 January only when that date is itself the first day of the week;
    // otherwise it starts on the next first day.
    case 3: return w == 1 ? jan1 : jan1 + (8 - w);
    // The week containing 1 January, which can start up to six days before it.
    default: return jan1 - (w - 1);
    }
}

// The week of the year as the Basic runtime counts it: weeks from the start of week 1, a day before it in the
// last week of the year before. No week 53 is moved into the next year.
long long week_of_year(long long day, int first_day, int first_week) {
    int y, m, d;
    civil_from_day(day, y, m, d);
    long long start = first_week_start(y, first_day, first_week);
    // A day before week 1 of its own year is counted from week 1 of the year before. The y > 100
    // test keeps that lookup from going below year 100.
    if (day < start && y > 100) start = first_week_start(y - 1, first_day, first_week);
    // Floor division means that the first seven days from start are week 1 and day start + 10 is
    // week 2.
    return floor_div(day - start, 7) + 1;
}

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second, Bad };

Interval interval_of(std::string_view s) {
    struct {
        const char* name;
        Interval iv;
    } const table[] = {
        {"yyyy", Interval::Year}, {"q", Interval::Quarter}, {"m", Interval::Month}, {"y", Interval::DayOfYear},
        {"d", Interval::Day},     {"w", Interval::Weekday}, {"ww", Interval::Week}, {"h", Interval::Hour},
        {"n", Interval::Minute},  {"s", Interval::Second},
    };
    // Each name must match the whole text, ignoring ASCII case. So "WW" matches Week, while "w"
    // matches only Weekday.
    for (const auto& e : table)
        if (equal_ascii_nocase(s, e.name)) return e.iv;
    return Interval::Bad;
}

std::optional<Interval> interval_arg(sqlite3_context* ctx, sqlite3_value* v) {
    // The interval text is required. string_of reports a Null or another bad value, and an unknown
    // name reports Invalid call.
    const auto s = string_of(ctx, v);
    if (!s) return std::nullopt;
    const Interval iv = interval_of(*s);
    if (iv == Interval::Bad) {
        fail(ctx, kInvalidCall);
        return std::nullopt;
    }
    return iv;
}

// One part of a date, as DatePart names it.
long long part_of(double serial, Interval iv, int first_day, int first_week) {
    // Splits the serial into a whole day and the seconds since midnight, the same split that
    // DateAdd and DateDiff use.
    const DayTime dt = split_serial(serial);
    int y, m, d;
    civil_from_day(dt.day, y, m, d);
    switch (iv) {
    case Interval::Year: return y;
    case Interval::Quarter: return (m - 1) / 3 + 1;
    case Interval::Month: return m;
    // Counts from 1 January as day 1, so 1 February gives 32.
    case Interval::DayOfYear: return dt.day - day_number(y, 1, 1) + 1;
    case Interval::Day: return d;
    case Interval::Weekday: return weekday_of(dt.day, first_day);
    case Interval::Week: return week_of_year(dt.day, first_day, first_week);
    case Interval::Hour: return dt.seconds / 3600;
    case Interval::Minute: return dt.seconds / 60 % 60;
    case Interval::Second: return dt.seconds % 60;
    case Interval::Bad: break;
    }
    // Only Interval::Bad reaches this point, and interval_arg rejects that value before part_of is
    // called.
    return 0;
}

void date_part(sqlite3_context* ctx, int argc, sqlite3_value** argv, Interval iv) {
    JET_NULL_IN_NULL_OUT
    const auto d = date_of(ctx, argv[0]);
    // Year, Month, Day and the time parts never read the week arguments, so fixed values are
    // passed for them.
    if (d) sqlite3_result_int64(ctx, part_of(*d, iv, 1, 1));
}
void fn_year(sqlite3_context* c, int n, sqlite3_value** v) { date_part(c, n, v, Interval::Year); }
void fn_month(sqlite3_context* c, int n, sqlite3_value** v) { date_part(c, n, v, Interval::Month); }
void fn_day(sqlite3_context* c, int n, sqlite3_value** v) { date_part(c, n, v, Interval::Day); }
void fn_hour(sqlite3_context* c, int n, sqlite3_value** v) { date_part(c, n, v, Interval::Hour); }
void fn_minute(sqlite3_context* c, int n, sqlite3_value** v) { date_part(c, n, v, Interval::Minute); }
void fn_second(sqlite3_context* c, int n, sqlite3_value** v) { date_part(c, n, v, Interval::Second); }

void fn_weekday(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // The first-day argument is checked before the date, so a bad value is reported even when the
    // date is Null.
    const auto first = first_day_arg(ctx, argc, argv, 1);
    if (!first) return;
    if (is_null(argv[0])) return sqlite3_result_null(ctx);
    const auto d = date_of(ctx, argv[0]);
    if (!d) return;
    sqlite3_result_int(ctx, weekday_of(split_serial(*d).day, *first));
}

void fn_datepart(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto iv = interval_arg(ctx, argv[0]);
    if (!iv) return;
    // The interval and the week arguments are all checked before the date's Null test, so each of
    // them fails even for a Null date.
    const auto first_day = first_day_arg(ctx, argc, argv, 2);
    if (!first_day) return;
    const auto first_week = first_week_arg(ctx, argc, argv, 3);
    if (!first_week) return;
    if (is_null(argv[1])) return sqlite3_result_null(ctx);
    const auto d = date_of(ctx, argv[1]);
    if (d) sqlite3_result_int64(ctx, part_of(*d, *iv, *first_day, *first_week));
}

DayTime local_now(double* fraction = nullptr) {
    struct timeval tv {};
    // The current time comes with microseconds. localtime_r then gives the local calendar fields
    // for the whole seconds.
    gettimeofday(&tv, nullptr);
    std::tm tm{};
    const std::time_t t = tv.tv_sec;
    localtime_r(&t, &tm);
    // The microseconds reach the caller only through fraction. The returned seconds are always
    // whole.
    if (fraction) *fraction = tv.tv_usec / 1e6;
    return {day_number(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
            tm.tm_hour * 3600LL + tm.tm_min * 60LL + tm.tm_sec};
}

void fn_now(sqlite3_context* ctx, int, sqlite3_value**) {
    const DayTime now = local_now();
    sqlite3_result_double(ctx, join_serial(now.day, now.seconds));
}

void fn_date(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_double(ctx, static_cast<double>(local_now().day));
}

void fn_time(sqlite3_context* ctx, int, sqlite3_value**) {
    // Day 0 holds only the time of day.
    sqlite3_result_double(ctx, join_serial(0, local_now().seconds));
}

// Timer: seconds since midnight, with the fraction.
void fn_timer(sqlite3_context* ctx, int, sqlite3_value**) {
    double fraction = 0;
    const DayTime now = local_now(&fraction);
    // The value is narrowed through float to single precision. The result therefore keeps fewer
    // digits of the fraction than the double would.
    sqlite3_result_double(ctx, static_cast<double>(static_cast<float>(now.seconds + fraction)));
}

// Date$ and Time$: "mm-dd-yyyy" and "hh:mm:ss".
void fn_date_text(sqlite3_context* ctx, int, sqlite3_value**) {
    int y, m, d;
    civil_from_day(local_now().day, y, m, d);
    char buf[16];
    // Month first, then day, then a four-digit year, as in "03-15-2024".
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", m, d, y);
    result_text(ctx, buf);
}

void fn_time_text(sqlite3_context* ctx, int, sqlite3_value**) {
    const long long s = local_now().seconds;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    result_text(ctx, buf);
}

double add_months(const DayTime& dt, long long months, bool& ok) {
    int y, m, d;
    civil_from_day(dt.day, y, m, d);
    // Counts months from year 0 and uses floor_div, so negative totals also land in months 1 ..
    // 12. January 2024 minus one month gives total 2024 * 12 - 1, which is December 2023.
    const long long total = y * 12LL + (m - 1) + months;
    const long long ny = floor_div(total, 12);
    const int nm = static_cast<int>(total - ny * 12) + 1;
    // A result outside the years 100 .. 9999 fails. This is reported back to the caller through
    // ok.
    if (ny < 100 || ny > 9999) {
        ok = false;
        return 0;
    }
    // The day is clamped to the new month's length, so 31 January 2024 plus one month gives 29
    // February 2024.
    const int nd = std::min(d, days_in_month(static_cast<int>(ny), nm));
    return join_serial(day_number(static_cast<int>(ny), nm, nd), dt.seconds);
}

double from_seconds(long long s) {
    // Floor division gives negative second counts a negative day and positive seconds. So -3600
    // becomes day -1 with 23:00, the way Jet stores such times.
    const long long day = floor_div(s, 86400);
    return join_serial(day, s - day * 86400);
}

void fn_dateadd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto iv = interval_arg(ctx, argv[0]);
    if (!iv) return;
    const auto n = whole_of(ctx, argv[1]);
    if (!n) return;
    if (is_null(argv[2])) return sqlite3_result_null(ctx);
    const auto d = date_of(ctx, argv[2]);
    if (!d) return;
    // Keeps n times a week's 604800 seconds within 64 bits: 1e12 × 604800 ≈ 6e17.
    if (std::llabs(*n) > 1000000000000LL) return fail(ctx, kInvalidCall);
    const DayTime dt = split_serial(*d);
    bool ok = true;
    double r = 0;
    const long long abs_seconds = dt.day * 86400 + dt.seconds;
    switch (*iv) {
    case Interval::Year: r = add_months(dt, *n * 12, ok); break;
    case Interval::Quarter: r = add_months(dt, *n * 3, ok); break;
    case Interval::Month: r = add_months(dt, *n, ok); break;
    case Interval::DayOfYear:
    case Interval::Day:
    // The y, d and w intervals all add whole days here.
    case Interval::Weekday: r = from_seconds(abs_seconds + *n * 86400); break;
    case Interval::Week: r = from_seconds(abs_seconds + *n * 7 * 86400); break;
    case Interval::Hour: r = from_seconds(abs_seconds + *n * 3600); break;
    case Interval::Minute: r = from_seconds(abs_seconds + *n * 60); break;
    case Interval::Second: r = from_seconds(abs_seconds + *n); break;
    case Interval::Bad: break;
    }
    // Covers both a month-based result outside years 100 .. 9999 and any serial outside the date
    // range.
    if (!ok || !serial_in_range(r)) return fail(ctx, kInvalidCall);
    sqlite3_result_double(ctx, r);
}

void fn_datediff(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto iv = interval_arg(ctx, argv[0]);
    if (!iv) return;
    const auto first_day = first_day_arg(ctx, argc, argv, 3);
    if (!first_day) return;
    if (!first_week_arg(ctx, argc, argv, 4)) return;
    if (is_null(argv[1]) || is_null(argv[2])) return sqlite3_result_null(ctx);
    const auto d1 = date_of(ctx, argv[1]);
    if (!d1) return;
    const auto d2 = date_of(ctx, argv[2]);
    if (!d2) return;
    const DayTime a = split_serial(*d1), b = split_serial(*d2);
    int y1, m1, dd1, y2, m2, dd2;
    civil_from_day(a.day, y1, m1, dd1);
    civil_from_day(b.day, y2, m2, dd2);
    const long long s1 = a.day * 86400 + a.seconds, s2 = b.day * 86400 + b.seconds;
    const long long f = *first_day;
    long long r = 0;
    switch (*iv) {
    // Counts calendar boundaries, not elapsed time, so 31 December to 1 January gives 1 year.
    case Interval::Year: r = y2 - y1; break;
    case Interval::Quarter: r = (y2 * 4LL + (m2 - 1) / 3) - (y1 * 4LL + (m1 - 1) / 3); break;
    case Interval::Month: r = (y2 * 12LL + m2) - (y1 * 12LL + m1); break;
    case Interval::DayOfYear:
    case Interval::Day: r = b.day - a.day; break;
    // Counts whole spans of seven days, with division truncating toward zero.
    case Interval::Weekday: r = (b.day - a.day) / 7; break;
    // Counts the first days of the week crossed; day 1 (1899-12-31) was a Sunday.
    case Interval::Week: r = floor_div(b.day - f, 7) - floor_div(a.day - f, 7); break;
    // Counts hour boundaries crossed, so 10:59 to 11:00 gives 1. Floor division keeps the count
    // right for times before day 0.
    case Interval::Hour: r = floor_div(s2, 3600) - floor_div(s1, 3600); break;
    case Interval::Minute: r = floor_div(s2, 60) - floor_div(s1, 60); break;
    case Interval::Second: r = s2 - s1; break;
    case Interval::Bad: break;
    }
    sqlite3_result_int64(ctx, r);
}

void fn_dateserial(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto y = whole_of(ctx, argv[0]);
    if (!y) return;
    const auto m = whole_of(ctx, argv[1]);
    if (!m) return;
    const auto d = whole_of(ctx, argv[2]);
    if (!d) return;
    long long year = *y;
    // A year in 0 .. 29 is read as 2000 .. 2029 and one in 30 .. 99 as 1930 .. 1999, so 5 gives
    // 2005 and 45 gives 1945.
    if (year >= 0 && year < 30)
        year += 2000;
    else if (year >= 30 && year < 100)
        year += 1900;
    // Limits the inputs before they are multiplied and summed in 64 bits.
    if (std::llabs(year) > 100000 || std::llabs(*m) > 1200000 || std::llabs(*d) > 100000000)
        return fail(ctx, kInvalidCall);
    // Months outside 1 .. 12 carry into the year. For DateSerial(2024, 13, 1), the total is 2024 *
    // 12 + 12, which is January 2025.
    const long long total = year * 12 + (*m - 1);
    const long long ny = floor_div(total, 12);
    const int nm = static_cast<int>(total - ny * 12) + 1;
    if (ny < 90 || ny > 10010) return fail(ctx, kInvalidCall);
    // The day is added as an offset from the first of the month. So day 0 is the last day of the
    // month before, and DateSerial(2024, 3, 0) gives 29 February 2024.
    const double r = static_cast<double>(day_number(static_cast<int>(ny), nm, 1) + (*d - 1));
    if (!serial_in_range(r)) return fail(ctx, kInvalidCall);
    sqlite3_result_double(ctx, r);
}

// TimeSerial(h, m, s): parts beyond their range carry over, into the days before or after day 0.
void fn_timeserial(sqlite3_context* ctx, int, sqlite3_value** argv) {
    long long parts[3];
    for (int i = 0; i < 3; ++i) {
        // Each part must lie in -32768 .. 32767, the Integer range.
        const auto p = whole_in(ctx, argv[i], -32768, 32767);
        if (!p) return;
        parts[i] = *p;
    }
    // TimeSerial(25, 0, 0) is 90000 seconds, which is day 1 plus 3600 seconds.
    sqlite3_result_double(ctx, from_seconds(parts[0] * 3600 + parts[1] * 60 + parts[2]));
}

// DateValue / TimeValue: the date or the time part of a date, from a date or a text.
void date_or_time_value(sqlite3_context* ctx, sqlite3_value* v, bool date) {
    // Unlike the other date functions, a Null here is refused rather than passed through.
    if (is_null(v)) return fail(ctx, kInvalidUseOfNull);
    const auto d = date_of(ctx, v);
    if (!d) return;
    const DayTime dt = split_serial(*d);
    // The date keeps only the day, and the time keeps only the seconds, placed on day 0.
    sqlite3_result_double(ctx, date ? static_cast<double>(dt.day) : join_serial(0, dt.seconds));
}
void fn_datevalue(sqlite3_context* c, int, sqlite3_value** v) { date_or_time_value(c, v[0], true); }
void fn_timevalue(sqlite3_context* c, int, sqlite3_value** v) { date_or_time_value(c, v[0], false); }

// MonthName(month [, abbreviate]) and WeekdayName(weekday [, abbreviate [, first day]]) in Chinese.
void fn_monthname(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto m = whole_in(ctx, argv[0], 1, 12);
    if (!m) return;
    // The abbreviate argument is only checked to be a number. The Chinese month name is the same
    // either way.
    if (argc > 1 && !number_of(ctx, argv[1])) return;
    // Month 11 gives "十一月".
    result_text(ctx, std::string(kChineseNumbers[*m]) + "月");
}

void fn_weekdayname(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto w = whole_in(ctx, argv[0], 1, 7);
    if (!w) return;
    bool abbreviate = false;
    if (argc > 1) {
        const auto a = number_of(ctx, argv[1]);
        if (!a) return;
        abbreviate = *a != 0;
    }
    // When the argument is absent, the system's Monday applies here, not the Sunday that
    // first_day_arg gives.
    int first = kSystemFirstDay;
    if (argc > 2) {
        const auto f = first_day_arg(ctx, argc, argv, 2);
        if (!f) return;
        first = *f;
    }
    // Turns the weekday, counted from first, into a Sunday-based index. With Monday first, weekday
    // 1 gives (0 + 1) % 7 = 1, so the name is "星期一", or "周一" when abbreviated.
    const int sunday_based = static_cast<int>((*w - 1 + first - 1) % 7);
    result_text(ctx, std::string(abbreviate ? "周" : "星期") + kWeekdayNames[sunday_based]);
}

const Entry kDateEntries[] = {
    {"jet_year", fn_year, 1, 1},
    {"jet_month", fn_month, 1, 1},
    {"jet_day", fn_day, 1, 1},
    {"jet_hour", fn_hour, 1, 1},
    {"jet_minute", fn_minute, 1, 1},
    {"jet_second", fn_second, 1, 1},
    {"jet_weekday", fn_weekday, 1, 2},
    {"jet_datepart", fn_datepart, 2, 4},
    {"jet_now", fn_now, 0, 0, false},
    {"jet_date", fn_date, 0, 0, false},
    {"jet_time", fn_time, 0, 0, false},
    {"jet_timer", fn_timer, 0, 0, false},
    {"jet_date_text", fn_date_text, 0, 0, false},
    {"jet_time_text", fn_time_text, 0, 0, false},
    {"jet_dateadd", fn_dateadd, 3, 3},
    {"jet_datediff", fn_datediff, 3, 5},
    {"jet_dateserial", fn_dateserial, 3, 3},
    {"jet_timeserial", fn_timeserial, 3, 3},
    {"jet_datevalue", fn_datevalue, 1, 1},
    {"jet_timevalue", fn_timevalue, 1, 1},
    {"jet_monthname", fn_monthname, 1, 2},
    {"jet_weekdayname", fn_weekdayname, 1, 3},
};

}  // namespace

void register_date_functions(sqlite3* db) { register_entries(db, kDateEntries); }

}  // namespace tarnelo::engine::functions::detail
