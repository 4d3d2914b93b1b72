// Function calls: IIf and IsNull inline, the aggregates, and the scalar functions of the Jet function library
// (engine/functions), each with its argument count and the Jet type of its result.
#include <cassert>

#include "engine/sql/engine_impl.h"

namespace tarnelo::engine::sql {

namespace {

struct FuncInfo {
    const char* jet;
    const char* sqlite;
    int min_args, max_args;
    // result type: fixed, or -1 "as argument 0", -2 "text, Memo when argument 0 is Memo"
    int result;
    bool text_args;    // date arguments are given as their text
    bool date_flag;    // a trailing 1/0 tells whether argument 0 is a date
};

const FuncInfo kFuncs[] = {
    {"len", "jet_len", 1, 1, (int)JetType::Long, true, false},
    {"left", "jet_left", 2, 2, -2, true, false},
    {"right", "jet_right", 2, 2, -2, true, false},
    {"mid", "jet_mid", 2, 3, -2, true, false},
    {"trim", "jet_trim", 1, 1, -2, true, false},
    {"ltrim", "jet_ltrim", 1, 1, -2, true, false},
    {"rtrim", "jet_rtrim", 1, 1, -2, true, false},
    {"ucase", "jet_ucase", 1, 1, -2, true, false},
    {"lcase", "jet_lcase", 1, 1, -2, true, false},
    {"instr", "jet_instr", 2, 4, (int)JetType::Long, true, false},
    {"replace", "jet_replace", 3, 6, -2, true, false},
    {"val", "jet_val", 1, 1, (int)JetType::Double, true, false},
    {"str", "jet_str", 1, 1, (int)JetType::Text, false, false},
    {"cstr", "jet_cstr", 1, 1, (int)JetType::Text, false, true},
    {"clng", "jet_clng", 1, 1, (int)JetType::Long, false, false},
    {"cint", "jet_cint", 1, 1, (int)JetType::Integer, false, false},
    {"cdbl", "jet_cdbl", 1, 1, (int)JetType::Double, false, false},
    {"cdate", "jet_cdate", 1, 1, (int)JetType::DateTime, false, false},
    {"cvdate", "jet_cdate", 1, 1, (int)JetType::DateTime, false, false},
    {"ccur", "jet_ccur", 1, 1, (int)JetType::Currency, false, false},
    {"cbool", "jet_cbool", 1, 1, (int)JetType::Bit, false, false},
    {"year", "jet_year", 1, 1, (int)JetType::Integer, false, false},
    {"month", "jet_month", 1, 1, (int)JetType::Integer, false, false},
    {"day", "jet_day", 1, 1, (int)JetType::Integer, false, false},
    {"hour", "jet_hour", 1, 1, (int)JetType::Integer, false, false},
    {"minute", "jet_minute", 1, 1, (int)JetType::Integer, false, false},
    {"second", "jet_second", 1, 1, (int)JetType::Integer, false, false},
    {"now", "jet_now", 0, 0, (int)JetType::DateTime, false, false},
    {"date", "jet_date", 0, 0, (int)JetType::DateTime, false, false},
    {"dateadd", "jet_dateadd", 3, 3, (int)JetType::DateTime, false, false},
    {"datediff", "jet_datediff", 3, 5, (int)JetType::Long, false, false},
    {"dateserial", "jet_dateserial", 3, 3, (int)JetType::DateTime, false, false},
    {"format", "jet_format", 1, 2, (int)JetType::Text, false, true},
    {"abs", "jet_abs", 1, 1, -1, false, false},
    {"int", "jet_int", 1, 1, -1, false, false},
    {"fix", "jet_fix", 1, 1, -1, false, false},
    {"round", "jet_round", 1, 2, -1, false, false},
    {"sgn", "jet_sgn", 1, 1, (int)JetType::Integer, false, false},
    {"space", "jet_space", 1, 1, (int)JetType::Text, false, false},
    {"string", "jet_string", 2, 2, (int)JetType::Text, false, false},
    {"strcomp", "jet_strcomp", 2, 3, (int)JetType::Integer, true, false},
    {"nz", "jet_nz", 1, 2, -1, false, false},
    {"isnumeric", "jet_isnumeric", 1, 1, (int)JetType::Bit, false, false},
    {"isdate", "jet_isdate", 1, 1, (int)JetType::Bit, false, false},
    {"asc", "jet_asc", 1, 1, (int)JetType::Integer, true, false},
    {"chr", "jet_chr", 1, 1, (int)JetType::Text, false, false},
};

const char* kAggregates[] = {"count", "sum", "avg", "min", "max", "first", "last", "stdev", "stdevp", "var", "varp"};

bool is_aggregate(const std::string& name) {
    for (auto* a : kAggregates)
        if (names_equal(name, a)) return true;
    return false;
}

}  // namespace

TExpr Engine::Impl::aggregate(const std::string& n, const Expr& e, const Scope& sc) {
    if (e.args.size() != 1) throw Error("聚合函数 " + e.text + " 的参数个数不正确。");
    if (in_aggregate) throw Error("不能在聚合函数“" + e.text + "”的参数中使用聚合函数。");
    struct Flag {
        bool& f;
        explicit Flag(bool& f_) : f(f_) { f = true; }
        ~Flag() { f = false; }
    } flag(in_aggregate);
    if (e.args[0]->kind == ExprKind::Star) {
        if (n != "count") throw Error("只有 Count 可以使用 *。");
        return typed("count(*)", JetType::Long);
    }
    TExpr a = expr(*e.args[0], sc);
    std::string v = value_sql(a);
    if (n == "count") return typed("count(" + v + ")", JetType::Long);
    if (n == "min" || n == "max" || n == "first" || n == "last") {
        std::string f = n == "min" || n == "max" ? n : "jet_" + n;
        TExpr r = typed(f + "(" + v + ")", a.cond ? JetType::Bit : a.type, a.size);
        if (a.cls == Cls::Null) r.cls = Cls::Null;
        return r;
    }
    if (a.cls == Cls::Text || a.cls == Cls::Bin) type_mismatch();
    if (n == "sum") {
        JetType t = a.type == JetType::Currency ? JetType::Currency
                  : (a.type == JetType::Double || a.type == JetType::Single || a.type == JetType::DateTime)
                      ? JetType::Double : JetType::Long;
        return typed("sum(" + v + ")", t);
    }
    if (n == "avg") return typed("avg(" + v + ")", a.type == JetType::Currency ? JetType::Currency : JetType::Double);
    // Sample and population deviation and variance.
    std::string m = "avg(" + v + ")";
    std::string var = "(sum((" + v + ") * (" + v + ")) - count(" + v + ") * " + m + " * " + m + ")";
    bool pop = n == "stdevp" || n == "varp";
    std::string q = "(" + var + " / " + (pop ? "count(" + v + ")" : "(count(" + v + ") - 1)") + ")";
    if (n.rfind("stdev", 0) == 0) q = "sqrt(" + q + ")";
    return typed(q, JetType::Double);
}

TExpr Engine::Impl::call(const Expr& e, const Scope& sc) {
    assert(e.kind == ExprKind::Call);
    std::string n = lower(e.text);
    if (n == "iif") {
        if (e.args.size() != 3) throw Error("函数 IIf 的参数个数不正确。");
        TExpr c = expr(*e.args[0], sc), a = expr(*e.args[1], sc), b = expr(*e.args[2], sc);
        const TExpr& t = a.cls == Cls::Null ? b : a;
        TExpr r = typed("(CASE WHEN " + cond_sql(c) + " THEN " + value_sql(a) + " ELSE " + value_sql(b) + " END)",
                        t.cls == Cls::Null ? JetType::Text : (t.cond ? JetType::Bit : t.type), t.size);
        if (a.cls != b.cls && a.cls != Cls::Null && b.cls != Cls::Null) {
            r.type = (a.cls == Cls::Text || b.cls == Cls::Text) ? JetType::Text : JetType::Double;
            r.cls = cls_of(r.type);
            r.size = r.type == JetType::Text ? 255 : 8;
        }
        return r;
    }
    if (n == "isnull") {
        if (e.args.size() != 1) throw Error("函数 IsNull 的参数个数不正确。");
        TExpr a = expr(*e.args[0], sc);
        return as_cond("(" + value_sql(a) + " IS NULL)");
    }
    if (is_aggregate(n)) return aggregate(n, e, sc);
    const FuncInfo* f = nullptr;
    for (auto& k : kFuncs)
        if (n == k.jet) { f = &k; break; }
    if (!f) throw Error("表达式中“" + e.text + "”函数未定义。");
    if ((int)e.args.size() < f->min_args || (int)e.args.size() > f->max_args)
        throw Error("函数 " + e.text + " 的参数个数不正确。");
    std::vector<TExpr> args;
    for (auto& a : e.args) {
        if (a->kind == ExprKind::Star) throw Error("此处不能使用 *。");
        args.push_back(expr(*a, sc));
    }
    std::string sql = std::string(f->sqlite) + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) sql += ", ";
        sql += (f->text_args && args[i].cls == Cls::Date) ? text_operand(args[i]) : value_sql(args[i]);
    }
    if (f->date_flag) {
        if (n == "format" && args.size() == 1) sql += ", NULL";
        sql += std::string(", ") + (args[0].cls == Cls::Date ? "1" : "0");
    }
    sql += ")";
    if (f->result == -1) {
        JetType t = args[0].cls == Cls::Num || args[0].cls == Cls::Date || args[0].cls == Cls::Bool
                        ? args[0].type : JetType::Double;
        return typed(sql, t);
    }
    if (f->result == -2) {
        JetType t = args[0].type == JetType::Memo ? JetType::Memo : JetType::Text;
        return typed(sql, t, t == JetType::Text ? 255 : 0);
    }
    return typed(sql, (JetType)f->result);
}

}  // namespace tarnelo::engine::sql
