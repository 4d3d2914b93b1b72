/*
 * Maps a Jet function name and the translated SQL of its arguments to one SQLite call expression
 * and the Jet type of its result. translate_call lower-cases the name and finds its Spec in kSpecs
 * by binary search. It checks the argument count and builds "sqlite_name(args...)", adding the
 * conversions, trailing arguments and wrapper that the Spec's flags ask for. It then derives the
 * result type from the Spec's Result kind, using choice_type for Choose and Switch. kSpecs must
 * stay sorted by the byte order of the jet names, or lookups miss; find_spec asserts this once in
 * debug builds.
 */
#include "engine/functions/function_catalog.h"
#include "platform/text/ascii.h"

#include <algorithm>
#include <cassert>

namespace tarnelo::engine::functions {

namespace {

// Only Fixed reads Spec::type; Choice also reads Spec::first and Spec::step.
enum class Result {
    Fixed,     // the entry's type
    AsFirst,   // a number like the first argument (Double when that is no number)
    TextLike,  // Text, Memo when the first argument is Memo
    AnyFirst,  // whatever the first argument is
    Choice,    // the common type of the choices (every argument from `first`, each `step`-th)
};

// The flags are OR-ed together in Spec::flags and applied in a fixed order. For "format$"
// (kDateFlag | kStrict), the trailing date flag goes inside the call first, and the whole call is
// then wrapped by jet_strict.
enum Flags : unsigned {
    kNone = 0,
    kTextArgs = 1,  // dates are given as their text
    kDateFlag = 2,  // a trailing 1 / 0 tells whether the first argument is a date
    kTypeCode = 4,  // a trailing Jet type code of the first argument (-1 for the Null literal)
    kStrict = 8,    // the $ name: a Null result is an invalid use of Null
};

// A row of the catalog: jet is the lower-case search key and sqlite is the registered function
// that is emitted. Several rows can share one function: ascw calls jet_asc, and a name and its $
// form differ only in kStrict.
struct Spec {
    const char* jet;
    const char* sqlite;
    // Inclusive bounds checked by translate_call: datediff (3, 5) accepts 3, 4 or 5 arguments; -1
    // drops the upper check, as for choose and switch.
    int min_args, max_args;  // max_args -1: no limit
    Result result;
    JetType type = JetType::Text;
    unsigned flags = kNone;
    // choose uses 1, 1: every argument after the index. switch uses 1, 2: the values at positions
    // 1, 3, 5 ..., skipping the conditions at 0, 2, 4.
    int first = 1, step = 1;  // Choice
};

using R = Result;
using T = JetType;

// Sorted by name.
const Spec kSpecs[] = {
    {"abs", "jet_abs", 1, 1, R::AsFirst},
    {"asc", "jet_asc", 1, 1, R::Fixed, T::Integer, kTextArgs},
    {"ascb", "jet_ascb", 1, 1, R::Fixed, T::Integer, kTextArgs},
    {"ascw", "jet_asc", 1, 1, R::Fixed, T::Integer, kTextArgs},
    {"atn", "jet_atn", 1, 1, R::Fixed, T::Double},
    {"cbool", "jet_cbool", 1, 1, R::Fixed, T::Bit},
    {"cbyte", "jet_cbyte", 1, 1, R::Fixed, T::Byte},
    {"ccur", "jet_ccur", 1, 1, R::Fixed, T::Currency},
    {"cdate", "jet_cdate", 1, 1, R::Fixed, T::DateTime},
    {"cdbl", "jet_cdbl", 1, 1, R::Fixed, T::Double},
    {"cdec", "jet_cdec", 1, 1, R::Fixed, T::Double},
    {"choose", "jet_choose", 2, -1, R::Choice, T::Text, kNone, 1, 1},
    {"chr", "jet_chr", 1, 1, R::Fixed, T::Text},
    {"chr$", "jet_chr", 1, 1, R::Fixed, T::Text, kStrict},
    {"chrw", "jet_chrw", 1, 1, R::Fixed, T::Text},
    {"chrw$", "jet_chrw", 1, 1, R::Fixed, T::Text, kStrict},
    {"cint", "jet_cint", 1, 1, R::Fixed, T::Integer},
    {"clng", "jet_clng", 1, 1, R::Fixed, T::Long},
    {"cos", "jet_cos", 1, 1, R::Fixed, T::Double},
    {"csng", "jet_csng", 1, 1, R::Fixed, T::Single},
    {"cstr", "jet_cstr", 1, 1, R::Fixed, T::Text, kDateFlag},
    {"cvar", "jet_cvar", 1, 1, R::AnyFirst},
    {"cvdate", "jet_cvdate", 1, 1, R::Fixed, T::DateTime},
    {"date", "jet_date", 0, 0, R::Fixed, T::DateTime},
    {"date$", "jet_date_text", 0, 0, R::Fixed, T::Text},
    {"dateadd", "jet_dateadd", 3, 3, R::Fixed, T::DateTime},
    {"datediff", "jet_datediff", 3, 5, R::Fixed, T::Long},
    {"datepart", "jet_datepart", 2, 4, R::Fixed, T::Integer},
    {"dateserial", "jet_dateserial", 3, 3, R::Fixed, T::DateTime},
    {"datevalue", "jet_datevalue", 1, 1, R::Fixed, T::DateTime},
    {"day", "jet_day", 1, 1, R::Fixed, T::Integer},
    {"ddb", "jet_ddb", 4, 5, R::Fixed, T::Double},
    {"exp", "jet_exp", 1, 1, R::Fixed, T::Double},
    {"fix", "jet_fix", 1, 1, R::AsFirst},
    {"format", "jet_format", 1, 2, R::Fixed, T::Text, kDateFlag},
    {"format$", "jet_format", 1, 2, R::Fixed, T::Text, kDateFlag | kStrict},
    {"formatcurrency", "jet_formatcurrency", 1, 5, R::Fixed, T::Text},
    {"formatdatetime", "jet_formatdatetime", 1, 2, R::Fixed, T::Text},
    {"formatnumber", "jet_formatnumber", 1, 5, R::Fixed, T::Text},
    {"formatpercent", "jet_formatpercent", 1, 5, R::Fixed, T::Text},
    {"fv", "jet_fv", 3, 5, R::Fixed, T::Double},
    {"hex", "jet_hex", 1, 1, R::Fixed, T::Text},
    {"hex$", "jet_hex", 1, 1, R::Fixed, T::Text, kStrict},
    {"hour", "jet_hour", 1, 1, R::Fixed, T::Integer},
    {"instr", "jet_instr", 2, 4, R::Fixed, T::Long, kTextArgs},
    {"instrrev", "jet_instrrev", 2, 4, R::Fixed, T::Long, kTextArgs},
    {"int", "jet_int", 1, 1, R::AsFirst},
    {"ipmt", "jet_ipmt", 4, 6, R::Fixed, T::Double},
    {"isdate", "jet_isdate", 1, 1, R::Fixed, T::Bit, kDateFlag},
    {"isempty", "jet_isempty", 1, 1, R::Fixed, T::Bit},
    {"iserror", "jet_iserror", 1, 1, R::Fixed, T::Bit},
    {"isnumeric", "jet_isnumeric", 1, 1, R::Fixed, T::Bit, kDateFlag},
    {"lcase", "jet_lcase", 1, 1, R::TextLike, T::Text, kTextArgs},
    {"lcase$", "jet_lcase", 1, 1, R::TextLike, T::Text, kTextArgs | kStrict},
    {"left", "jet_left", 2, 2, R::TextLike, T::Text, kTextArgs},
    {"left$", "jet_left", 2, 2, R::TextLike, T::Text, kTextArgs | kStrict},
    {"len", "jet_len", 1, 1, R::Fixed, T::Long, kTextArgs},
    {"lenb", "jet_lenb", 1, 1, R::Fixed, T::Long, kTextArgs},
    {"log", "jet_log", 1, 1, R::Fixed, T::Double},
    {"ltrim", "jet_ltrim", 1, 1, R::TextLike, T::Text, kTextArgs},
    {"ltrim$", "jet_ltrim", 1, 1, R::TextLike, T::Text, kTextArgs | kStrict},
    {"mid", "jet_mid", 2, 3, R::TextLike, T::Text, kTextArgs},
    {"mid$", "jet_mid", 2, 3, R::TextLike, T::Text, kTextArgs | kStrict},
    {"minute", "jet_minute", 1, 1, R::Fixed, T::Integer},
    {"month", "jet_month", 1, 1, R::Fixed, T::Integer},
    {"monthname", "jet_monthname", 1, 2, R::Fixed, T::Text},
    {"now", "jet_now", 0, 0, R::Fixed, T::DateTime},
    {"nper", "jet_nper", 3, 5, R::Fixed, T::Double},
    {"oct", "jet_oct", 1, 1, R::Fixed, T::Text},
    {"oct$", "jet_oct", 1, 1, R::Fixed, T::Text, kStrict},
    {"partition", "jet_partition", 4, 4, R::Fixed, T::Text},
    {"pmt", "jet_pmt", 3, 5, R::Fixed, T::Double},
    {"ppmt", "jet_ppmt", 4, 6, R::Fixed, T::Double},
    {"pv", "jet_pv", 3, 5, R::Fixed, T::Double},
    {"qbcolor", "jet_qbcolor", 1, 1, R::Fixed, T::Long},
    {"rate", "jet_rate", 3, 6, R::Fixed, T::Double},
    {"replace", "jet_replace", 3, 6, R::TextLike, T::Text, kTextArgs},
    {"rgb", "jet_rgb", 3, 3, R::Fixed, T::Long},
    {"right", "jet_right", 2, 2, R::TextLike, T::Text, kTextArgs},
    {"right$", "jet_right", 2, 2, R::TextLike, T::Text, kTextArgs | kStrict},
    {"rnd", "jet_rnd", 0, 1, R::Fixed, T::Single},
    {"round", "jet_round", 1, 2, R::AsFirst},
    {"rtrim", "jet_rtrim", 1, 1, R::TextLike, T::Text, kTextArgs},
    {"rtrim$", "jet_rtrim", 1, 1, R::TextLike, T::Text, kTextArgs | kStrict},
    {"second", "jet_second", 1, 1, R::Fixed, T::Integer},
    {"sgn", "jet_sgn", 1, 1, R::Fixed, T::Integer},
    {"sin", "jet_sin", 1, 1, R::Fixed, T::Double},
    {"sln", "jet_sln", 3, 3, R::Fixed, T::Double},
    {"space", "jet_space", 1, 1, R::Fixed, T::Text},
    {"space$", "jet_space", 1, 1, R::Fixed, T::Text, kStrict},
    {"sqr", "jet_sqr", 1, 1, R::Fixed, T::Double},
    {"str", "jet_str", 1, 1, R::Fixed, T::Text},
    {"str$", "jet_str", 1, 1, R::Fixed, T::Text, kStrict},
    {"strcomp", "jet_strcomp", 2, 3, R::Fixed, T::Integer, kTextArgs},
    {"strconv", "jet_strconv", 2, 3, R::TextLike, T::Text, kTextArgs},
    {"string", "jet_string", 2, 2, R::Fixed, T::Text, kTextArgs},
    {"string$", "jet_string", 2, 2, R::Fixed, T::Text, kTextArgs | kStrict},
    {"strreverse", "jet_strreverse", 1, 1, R::TextLike, T::Text, kTextArgs},
    {"switch", "jet_switch", 2, -1, R::Choice, T::Text, kNone, 1, 2},
    {"syd", "jet_syd", 4, 4, R::Fixed, T::Double},
    {"tan", "jet_tan", 1, 1, R::Fixed, T::Double},
    {"time", "jet_time", 0, 0, R::Fixed, T::DateTime},
    {"time$", "jet_time_text", 0, 0, R::Fixed, T::Text},
    {"timer", "jet_timer", 0, 0, R::Fixed, T::Single},
    {"timeserial", "jet_timeserial", 3, 3, R::Fixed, T::DateTime},
    {"timevalue", "jet_timevalue", 1, 1, R::Fixed, T::DateTime},
    {"trim", "jet_trim", 1, 1, R::TextLike, T::Text, kTextArgs},
    {"trim$", "jet_trim", 1, 1, R::TextLike, T::Text, kTextArgs | kStrict},
    {"typename", "jet_typename", 1, 1, R::Fixed, T::Text, kTypeCode},
    {"ucase", "jet_ucase", 1, 1, R::TextLike, T::Text, kTextArgs},
    {"ucase$", "jet_ucase", 1, 1, R::TextLike, T::Text, kTextArgs | kStrict},
    {"val", "jet_val", 1, 1, R::Fixed, T::Double, kTextArgs},
    {"vartype", "jet_vartype", 1, 1, R::Fixed, T::Integer, kTypeCode},
    {"weekday", "jet_weekday", 1, 2, R::Fixed, T::Integer},
    {"weekdayname", "jet_weekdayname", 1, 3, R::Fixed, T::Text},
    {"year", "jet_year", 1, 1, R::Fixed, T::Integer},
};

// Guid counts as text, so a Guid mixed with numbers in choice_type gives Text.
bool is_text(JetType t) { return t == JetType::Text || t == JetType::Memo || t == JetType::Guid; }
// DateTime, Bit and Currency all count as numbers here, so Abs of a DateTime keeps DateTime under
// AsFirst.
bool is_number(JetType t) { return !is_text(t) && t != JetType::Binary && t != JetType::LongBinary; }

// Expects a name already lower-cased; returns nullptr when no entry matches it exactly.
const Spec* find_spec(const std::string& lower) {
    // A function-local static, so the sort check runs once, on the first lookup; under NDEBUG the
    // assert is removed and the void cast keeps the unused variable quiet.
    static const bool sorted = std::is_sorted(std::begin(kSpecs), std::end(kSpecs), [](const Spec& a, const Spec& b) {
        return std::string_view(a.jet) < std::string_view(b.jet);
    });
    assert(sorted);
    (void)sorted;
    const auto* end = std::end(kSpecs);
    // The comparator is true when the entry's name sorts before the searched name, so lower_bound
    // stops at the first entry not less than it. "left$" stops on "left$", not on "left", because
    // "left" is a prefix of it and sorts first.
    const auto* it = std::lower_bound(std::begin(kSpecs), end, lower,
                                      [](const Spec& s, const std::string& n) { return n.compare(s.jet) > 0; });
    // A miss such as "nz" stops on the next name, "oct", and fails the equality test.
    return it != end && lower == it->jet ? it : nullptr;
}

// The common type of several choices, as IIf has it: one kind keeps its type, text with anything else is text,
// numbers of several kinds are Double.
CallSql choice_type(const std::vector<CallArg>& args, int first, int step) {
    // Starts with no type. Null-literal choices are skipped, so when every choice is Null the type
    // stays empty, meaning the result is always Null.
    CallSql out;
    // Example: Switch(c1, v1, c2, v2) with first 1 and step 2 reads args[1] and args[3] only.
    for (std::size_t i = static_cast<std::size_t>(first); i < args.size(); i += static_cast<std::size_t>(step)) {
        const CallArg& a = args[i];
        if (!a.type) continue;
        if (!out.type) {
            out.type = a.type;
            out.size = a.size;
        } else if (*out.type != *a.type) {
            const bool text = is_text(*out.type) || is_text(*a.type);
            const bool memo = *out.type == JetType::Memo || *a.type == JetType::Memo;
            out.type = text ? (memo ? JetType::Memo : JetType::Text) : JetType::Double;
            out.size = text && !memo ? 255 : 0;
        } else {
            // Same type again: the wider Text wins, so Text(10) then Text(40) gives size 40.
            out.size = std::max(out.size, a.size);
        }
    }
    return out;
}

}  // namespace

std::optional<CallSql> translate_call(std::string_view name, const std::vector<CallArg>& args) {
    // Catalog keys are lower-case, so "LEFT$", "Left$" and "left$" all find the same entry.
    const std::string lower = tarnelo::text::ascii_lower(std::string(name));
    const Spec* f = find_spec(lower);
    // Nullopt, not an error: the caller decides what an unknown name means.
    if (!f) return std::nullopt;
    const int n = static_cast<int>(args.size());
    // max_args -1 skips the upper bound; the thrown message names the function as written by the
    // caller.
    if (n < f->min_args || (f->max_args >= 0 && n > f->max_args))
        throw Error("函数 " + std::string(name) + " 的参数个数不正确。");
    // args[0].type is an optional: comparing it with DateTime is false when it holds nothing, so a
    // Null-literal first argument counts as no date.
    const bool first_is_date = n > 0 && args[0].type == JetType::DateTime;
    std::string sql = std::string(f->sqlite) + "(";
    for (int i = 0; i < n; ++i) {
        if (i) sql += ", ";
        // Only DateTime arguments of kTextArgs functions are converted. Len(d) on a DateTime d
        // becomes jet_len(jet_text(d, 1)), so the function sees the date's text.
        const bool as_text = (f->flags & kTextArgs) && args[i].type == JetType::DateTime;
        sql += as_text ? "jet_text(" + args[i].sql + ", 1)" : args[i].sql;
    }
    if (f->flags & kDateFlag) {
        // Among the kDateFlag entries only format and format$ take two arguments. Format(x)
        // becomes jet_format(x, NULL, 0), keeping the date flag in third place.
        if (f->max_args == 2 && n == 1) sql += ", NULL";  // Format without a format
        sql += first_is_date ? ", 1" : ", 0";
    }
    // Appends the numeric value of the JetType enumerator, so the SQL function depends on that
    // enum's numbering; -1 stands for the Null literal.
    if (f->flags & kTypeCode) sql += ", " + std::to_string(args[0].type ? static_cast<int>(*args[0].type) : -1);
    sql += ")";
    // Applied last, so the wrapper covers the complete call, trailing arguments included.
    if (f->flags & kStrict) sql = "jet_strict(" + sql + ")";

    CallSql out;
    out.sql = std::move(sql);
    switch (f->result) {
    case Result::Fixed:
        out.type = f->type;
        // Text results get 255 and other fixed types 0, their own size.
        out.size = f->type == JetType::Text ? 255 : 0;
        break;
    // Every AsFirst entry needs at least one argument, so args[0] exists. Int of a Currency stays
    // Currency; a text or Null first argument gives Double. The size stays 0.
    case Result::AsFirst: out.type = args[0].type && is_number(*args[0].type) ? *args[0].type : JetType::Double; break;
    case Result::TextLike:
        // A Null-literal first argument gives Text. A Text input of any size still gives size 255,
        // and a Memo gives Memo with size 0.
        out.type = args[0].type == JetType::Memo ? JetType::Memo : JetType::Text;
        out.size = *out.type == JetType::Text ? 255 : 0;
        break;
    case Result::AnyFirst:
        // Only cvar uses this: a Null-literal argument leaves the type empty, so the result is
        // always Null.
        out.type = args[0].type;
        out.size = args[0].size;
        break;
    case Result::Choice: {
        const CallSql c = choice_type(args, f->first, f->step);
        out.type = c.type;
        out.size = c.size;
        break;
    }
    }
    return out;
}

}  // namespace tarnelo::engine::functions
