// Choose, Switch and Partition; the Is… tests, VarType and TypeName; the strict form behind the $ names.
#include <cmath>

#include "engine/core/value.h"
#include "engine/functions/sqlite_args.h"

namespace tarnelo::engine::functions::detail {

namespace {

// Choose(index, choice1, ...): the index rounded to a whole number; Null when it names no choice.
void fn_choose(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 2) return fail(ctx, kInvalidCall);
    const auto i = whole_of(ctx, argv[0]);
    if (!i) return;
    if (*i < 1 || *i >= argc) return sqlite3_result_null(ctx);
    sqlite3_result_value(ctx, argv[*i]);
}

// Switch(condition1, value1, ...): the value of the first condition that is True; Null when none is.
void fn_switch(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 2 || argc % 2 != 0) return fail(ctx, kInvalidCall);
    for (int k = 0; k < argc; k += 2) {
        if (is_null(argv[k])) continue;
        const auto c = number_of(ctx, argv[k]);
        if (!c) return;
        if (*c != 0) return sqlite3_result_value(ctx, argv[k + 1]);
    }
    sqlite3_result_null(ctx);
}

std::string right_aligned(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// Partition(number, start, stop, interval): "lower:upper" of the range holding number, both sides padded to the
// width of stop plus one, so that the texts sort in the ranges' order.
void fn_partition(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    JET_NULL_IN_NULL_OUT
    long long a[4];
    for (int k = 0; k < 4; ++k) {
        const auto v = whole_of(ctx, argv[k]);
        if (!v) return;
        a[k] = *v;
    }
    const long long number = a[0], start = a[1], stop = a[2], interval = a[3];
    if (start < 0 || stop <= start || interval < 1) return fail(ctx, kInvalidCall);
    const std::size_t width = std::to_string(stop).size() + 1;
    std::string lower, upper;
    if (interval == 1) {
        lower = upper = std::to_string(number);
    } else if (number < start) {
        upper = std::to_string(start - 1);
    } else if (number > stop) {
        lower = std::to_string(stop + 1);
    } else {
        const long long low = start + (number - start) / interval * interval;
        lower = std::to_string(low);
        upper = std::to_string(std::min(low + interval - 1, stop));
    }
    result_text(ctx, right_aligned(lower, width) + ":" + right_aligned(upper, width));
}

void fn_isnumeric(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    bool yes = false;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: yes = !flag_arg(argc, argv, 1); break;
    case SQLITE_TEXT: yes = text_to_number(raw_text(argv[0])).has_value(); break;
    default: break;
    }
    sqlite3_result_int(ctx, yes ? -1 : 0);
}

void fn_isdate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    bool yes = false;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: yes = flag_arg(argc, argv, 1); break;
    case SQLITE_TEXT: yes = text_to_date(raw_text(argv[0])).has_value(); break;
    default: break;
    }
    sqlite3_result_int(ctx, yes ? -1 : 0);
}

// A field or an expression is never Empty, nor an error value.
void fn_false(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, 0); }

struct TypeInfo {
    int var_type;
    const char* name;
};

// The Variant type of a value: Null, or the type the translator knows for the expression (a Jet type code).
TypeInfo type_info(sqlite3_value* v, int jet_type) {
    if (is_null(v)) return {1, "Null"};
    switch (static_cast<JetType>(jet_type)) {
    case JetType::Integer: return {2, "Integer"};
    case JetType::Long:
    case JetType::AutoNumber: return {3, "Long"};
    case JetType::Single: return {4, "Single"};
    case JetType::Double: return {5, "Double"};
    case JetType::Currency: return {6, "Currency"};
    case JetType::DateTime: return {7, "Date"};
    case JetType::Bit: return {11, "Boolean"};
    case JetType::Decimal: return {14, "Decimal"};
    case JetType::Byte: return {17, "Byte"};
    case JetType::Binary:
    case JetType::LongBinary: return {8209, "Byte()"};
    default: return {8, "String"};
    }
}

void fn_vartype(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_int(ctx, type_info(argv[0], sqlite3_value_int(argv[1])).var_type);
}

void fn_typename(sqlite3_context* ctx, int, sqlite3_value** argv) {
    result_text(ctx, type_info(argv[0], sqlite3_value_int(argv[1])).name);
}

// The $ names of the text functions give a String: a Null result is an invalid use of Null.
void fn_strict(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (is_null(argv[0])) return fail(ctx, kInvalidUseOfNull);
    sqlite3_result_value(ctx, argv[0]);
}

const Entry kChoiceEntries[] = {
    {"jet_choose", fn_choose, 2, -1},      {"jet_switch", fn_switch, 2, -1},  {"jet_partition", fn_partition, 4, 4},
    {"jet_isnumeric", fn_isnumeric, 1, 2}, {"jet_isdate", fn_isdate, 1, 2},   {"jet_isempty", fn_false, 1, 1},
    {"jet_iserror", fn_false, 1, 1},       {"jet_vartype", fn_vartype, 2, 2}, {"jet_typename", fn_typename, 2, 2},
    {"jet_strict", fn_strict, 1, 1},
};

}  // namespace

void register_choice_functions(sqlite3* db) { register_entries(db, kChoiceEntries); }

}  // namespace tarnelo::engine::functions::detail
