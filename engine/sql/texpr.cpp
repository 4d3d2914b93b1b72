// Translated expressions and Jet's rules for mixing types (texpr.h).
#include "engine/sql/texpr.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

#include "engine/functions/jet_functions.h"
#include "platform/text/ascii.h"

namespace tarnelo::engine::sql {

std::string real_literal(double d) {
    char b[40];
    // %.17g keeps enough digits to read back the same double. A result with no '.', 'e', 'E' or
    // 'n' gets ".0": 2.0 prints "2" and becomes "2.0", while 1e20 prints "1e+20" and stays as it
    // is. "inf" and "nan" contain an 'n' and are left alone.
    std::snprintf(b, sizeof b, "%.17g", d);
    std::string s = b;
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

Cls cls_of(JetType t) {
    if (is_text_type(t)) return Cls::Text;
    if (t == JetType::DateTime) return Cls::Date;
    if (t == JetType::Bit) return Cls::Bool;
    if (t == JetType::Binary || t == JetType::LongBinary) return Cls::Bin;
    return Cls::Num;
}

TExpr typed(std::string sql, JetType t, int size) {
    TExpr e;
    e.sql = std::move(sql);
    e.type = t;
    e.cls = cls_of(t);
    // With no size given, Text takes 255 and every other type its ADO defined size for size 0,
    // e.g. Long 4 and Double 8.
    e.size = size ? size : (t == JetType::Text ? 255 : (int)ado_defined_size(t, 0));
    return e;
}

TExpr null_expr(JetType t) {
    TExpr r = typed("NULL", t);
    r.cls = Cls::Null;
    return r;
}

TExpr as_cond(std::string sql) {
    TExpr r;
    r.sql = std::move(sql);
    r.cond = true;
    r.cls = Cls::Bool;
    r.type = JetType::Bit;
    r.size = 2;
    return r;
}

std::string value_sql(const TExpr& e) {
    // A condition yields 1/0/NULL; negating it turns true into Jet's -1, while false and NULL stay
    // 0 and NULL.
    if (e.cond) return "(-(" + e.sql + "))";
    return e.sql;
}

std::string cond_sql(const TExpr& e) {
    if (e.cond) return e.sql;
    if (e.cls == Cls::Null) return "NULL";
    // A Null operand gives a NULL condition; any other value is true when non-zero.
    return "((" + e.sql + ") <> 0)";
}

void type_mismatch() { throw Error("标准表达式中数据类型不匹配。"); }

std::string numeric_operand(const TExpr& e) {
    if (e.cls == Cls::Text) return "tarnelo_num(" + e.sql + ")";
    if (e.cls == Cls::Bin) type_mismatch();
    return value_sql(e);
}

std::string text_operand(const TExpr& e) {
    if (e.cls == Cls::Text) return e.sql;
    if (e.cls == Cls::Null) return "NULL";
    // Non-text values go through jet_text, whose second argument is 1 only for dates.
    return "jet_text(" + value_sql(e) + ", " + (e.cls == Cls::Date ? "1" : "0") + ")";
}

TExpr number_literal(const std::string& text) {
    assert(!text.empty());
    std::string t = text;
    // A leading '.' gets a "0" in front, so ".5" becomes "0.5".
    if (t[0] == '.') t = "0" + t;
    bool integral = t.find_first_of(".eE") == std::string::npos;
    // Integral text shorter than 19 characters fits a long long, so stoll cannot overflow. "42"
    // gives Long. "3000000000" is outside the Long range, so it becomes Double with the SQL
    // "3000000000.0". Longer integers go through strtod as Double.
    if (integral && t.size() < 19) {
        long long v = std::stoll(t);
        TExpr r = typed(std::to_string(v), v >= -2147483648LL && v <= 2147483647LL ? JetType::Long : JetType::Double);
        if (r.type == JetType::Double) r.sql = real_literal((double)v);
        return r;
    }
    double d = std::strtod(t.c_str(), nullptr);
    // A value past the double range, such as "1e999", parses to infinity and is refused.
    if (!std::isfinite(d)) throw Error("数值“" + text + "”超出范围。");
    return typed(real_literal(d), JetType::Double);
}

int numeric_rank(JetType t) {
    switch (t) {
    case JetType::Byte: return 1;
    case JetType::Bit:
    case JetType::Integer: return 2;
    case JetType::Long:
    case JetType::AutoNumber: return 3;
    case JetType::Currency: return 4;
    case JetType::Single: return 5;
    default: return 6;
    }
}

JetType arith_type(const TExpr& a, const TExpr& b) {
    // A Null operand counts as rank 0 and never widens the result. Up to Long the result is Long,
    // so Byte + Integer is Long. Currency + Single has rank 5 and gives Double.
    int r = std::max(a.cls == Cls::Null ? 0 : numeric_rank(a.type), b.cls == Cls::Null ? 0 : numeric_rank(b.type));
    if (r <= 3) return JetType::Long;
    if (r == 4) return JetType::Currency;
    return JetType::Double;
}

// Jet's text order and equality: case-blind for every letter that has a case, trailing blanks ignored.
const std::string kTextCollate = std::string(" COLLATE ") + functions::kTextCollation;

std::string compare_collation(const TExpr& a, const TExpr& b) {
    return (a.cls == Cls::Text || b.cls == Cls::Text) ? kTextCollate : "";
}

std::string key_sql(const TExpr& e) {
    // Plain column references keep the collation their column is declared with; only a computed
    // text gets an explicit COLLATE.
    if (e.cls == Cls::Text && !e.column) return "(" + value_sql(e) + kTextCollate + ")";
    return value_sql(e);
}

std::string sort_key_sql(const TExpr& e) { return key_sql(e); }

const ColumnInfo* find_column(const std::vector<ColumnInfo>& cols, const std::string& name) {
    for (auto& c : cols)
        if (text::ascii_iequals(c.name, name)) return &c;
    return nullptr;
}

bool rowid_usable(const std::vector<ColumnInfo>& cols) {
    // Any column named rowid, oid or _rowid_, in any ASCII case, takes over that name from
    // SQLite's row id.
    for (auto& c : cols)
        if (text::ascii_iequals(c.name, "rowid") || text::ascii_iequals(c.name, "oid") ||
            text::ascii_iequals(c.name, "_rowid_"))
            return false;
    return true;
}

void check_comparable(TExpr& a, TExpr& b, const Expr& ea, const Expr& eb) {
    // A string literal compared with a date is parsed as a date and replaced by a DateTime real
    // literal; a string that does not parse is a type mismatch. Both sides are tried before the
    // Null check below.
    auto fix = [&](TExpr& x, const Expr& ex, const TExpr& other) {
        if (x.cls == Cls::Text && other.cls == Cls::Date && ex.kind == ExprKind::String) {
            const auto d = functions::parse_date_literal(ex.text);
            if (!d) type_mismatch();
            x = typed(real_literal(*d), JetType::DateTime);
        }
    };
    fix(a, ea, b);
    fix(b, eb, a);
    if (a.cls == Cls::Null || b.cls == Cls::Null) return;
    bool at = a.cls == Cls::Text, bt = b.cls == Cls::Text;
    // Text against a non-text operand fails unless either side is binary. Text against Num fails;
    // Date against Num passes.
    if (at != bt && a.cls != Cls::Bin && b.cls != Cls::Bin) type_mismatch();
}

}  // namespace tarnelo::engine::sql
