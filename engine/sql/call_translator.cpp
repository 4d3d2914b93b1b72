// Function calls: IIf and IsNull inline, the aggregates, and the scalar functions of the Jet function library,
// whose catalog (engine/functions/function_catalog.h) gives each call's SQL and the Jet type of its result.
#include <cassert>

#include "engine/functions/function_catalog.h"
#include "engine/sql/translator.h"
#include "platform/text/ascii.h"

namespace tarnelo::engine::sql {

namespace {

// Aggregate names, compared case-blind by is_aggregate. call lowers the name before it gets here,
// so aggregate receives it in lower case, and its literal comparisons such as n == "count" depend
// on that.
const char* kAggregates[] = {"count", "sum", "avg", "min", "max", "first", "last", "stdev", "stdevp", "var", "varp"};

// A linear scan that returns true on the first case-blind match and false for any other name,
// including an empty one.
bool is_aggregate(const std::string& name) {
    for (auto* a : kAggregates)
        if (text::ascii_iequals(name, a)) return true;
    return false;
}

}  // namespace

// Translates one aggregate call whose lowered name is n. Exactly one argument is accepted. Nesting
// is refused through ctx_.in_aggregate, which is true only while this call's argument is being
// translated.
TExpr Translator::aggregate(const std::string& n, const Expr& e, const Scope& sc) {
    if (e.args.size() != 1) throw Error("聚合函数 " + e.text + " 的参数个数不正确。");
    if (ctx_.in_aggregate) throw Error("不能在聚合函数“" + e.text + "”的参数中使用聚合函数。");
    // Scope guard that sets the flag on entry and clears it on every exit, including when expr
    // throws. A failed translation therefore never leaves later aggregates refused. It clears the
    // flag rather than restoring it, which matches the check above: the guard is only reached when
    // the flag was false.
    struct Flag {
        bool& f;
        explicit Flag(bool& f_) : f(f_) { f = true; }
        ~Flag() { f = false; }
    } flag(ctx_.in_aggregate);
    // Star is tested before the argument is translated, so expr is never called on a Star, and
    // only count(*) gets through.
    if (e.args[0]->kind == ExprKind::Star) {
        if (n != "count") throw Error("只有 Count 可以使用 *。");
        return typed("count(*)", JetType::Long);
    }
    TExpr a = expr(*e.args[0], sc);
    std::string v = value_sql(a);
    if (n == "count") return typed("count(" + v + ")", JetType::Long);
    // Min and Max compare through key_sql, that is by the argument's sort key. First and Last take
    // the plain value through the jet_ functions. A condition argument gives Bit; otherwise the
    // argument's type and size carry over, so Max of a Text(50) column is Text of size 50.
    if (n == "min" || n == "max" || n == "first" || n == "last") {
        const bool ordered = n == "min" || n == "max";
        std::string f = ordered ? n : "jet_" + n;
        TExpr r = typed(f + "(" + (ordered ? key_sql(a) : v) + ")", a.cond ? JetType::Bit : a.type, a.size);
        // A Null-class argument keeps the result in the Null class, so callers still see an
        // untyped null.
        if (a.cls == Cls::Null) r.cls = Cls::Null;
        return r;
    }
    // Only Sum, Avg and the deviation and variance forms remain from here; text and binary
    // arguments are refused for all of them.
    if (a.cls == Cls::Text || a.cls == Cls::Bin) type_mismatch();
    if (n == "sum") {
        // Currency sums stay Currency. Double, Single and DateTime sum to Double. Every other
        // type, such as Integer or Byte, sums to Long.
        JetType t = a.type == JetType::Currency ? JetType::Currency
                    : (a.type == JetType::Double || a.type == JetType::Single || a.type == JetType::DateTime)
                        ? JetType::Double
                        : JetType::Long;
        return typed("sum(" + v + ")", t);
    }
    // Avg is Currency over Currency and Double otherwise, integer arguments included.
    if (n == "avg") return typed("avg(" + v + ")", a.type == JetType::Currency ? JetType::Currency : JetType::Double);
    // Sample and population deviation and variance.
    std::string m = "avg(" + v + ")";
    // var is sum(x*x) - n*mean*mean, the sum of squared deviations. For the values 1, 2, 3 it is
    // 14 - 3*2*2 = 2. Var divides that by n-1 = 2, giving 1; VarP divides by n = 3, giving about
    // 0.667.
    std::string var = "(sum((" + v + ") * (" + v + ")) - count(" + v + ") * " + m + " * " + m + ")";
    bool pop = n == "stdevp" || n == "varp";
    // The sample forms divide by count - 1, so over a single row they divide by zero, which SQLite
    // evaluates to NULL.
    std::string q = "(" + var + " / " + (pop ? "count(" + v + ")" : "(count(" + v + ") - 1)") + ")";
    // rfind with position 0 is a prefix test, so both stdev and stdevp take the square root of the
    // variance.
    if (n.rfind("stdev", 0) == 0) q = "sqrt(" + q + ")";
    return typed(q, JetType::Double);
}

// Translates any call expression. IIf and IsNull are built inline here. Aggregates and SimilarKey
// go to their own translators, and every other name goes to the function catalog.
TExpr Translator::call(const Expr& e, const Scope& sc) {
    assert(e.kind == ExprKind::Call);
    // The lowered name is used only for dispatch; e.text keeps the written case for messages and
    // for translate_call.
    std::string n = text::ascii_lower(e.text);
    if (n == "iif") {
        if (e.args.size() != 3) throw Error("函数 IIf 的参数个数不正确。");
        TExpr c = expr(*e.args[0], sc), a = expr(*e.args[1], sc), b = expr(*e.args[2], sc);
        // The result type follows the branch that is not a Null literal, so IIf(c, Null, 5) is
        // typed from 5. When both branches are Null, the result is typed Text.
        const TExpr& t = a.cls == Cls::Null ? b : a;
        TExpr r = typed("(CASE WHEN " + cond_sql(c) + " THEN " + value_sql(a) + " ELSE " + value_sql(b) + " END)",
                        t.cls == Cls::Null ? JetType::Text : (t.cond ? JetType::Bit : t.type), t.size);
        // Two branches of different non-null classes widen. The result is Text of size 255 if
        // either branch is text, otherwise Double of size 8; IIf(c, 1, 'a') is therefore
        // Text(255).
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
        // as_cond marks the result as a condition, so it can serve directly where a condition is
        // needed.
        return as_cond("(" + value_sql(a) + " IS NULL)");
    }
    if (is_aggregate(n)) return aggregate(n, e, sc);
    // SimilarKey is recognized only while ctx_.program_statement is set; otherwise the name falls
    // through to the catalog like any other.
    if (ctx_.program_statement && n == "similarkey") return similar_key(e, sc);
    std::vector<functions::CallArg> args;
    for (auto& a : e.args) {
        if (a->kind == ExprKind::Star) throw Error("此处不能使用 *。");
        TExpr t = expr(*a, sc);
        functions::CallArg arg;
        arg.sql = value_sql(t);
        // A Null-class argument leaves arg.type unset, so the catalog sees an untyped null. A
        // condition is passed as Bit.
        if (t.cls != Cls::Null) arg.type = t.cond ? JetType::Bit : t.type;
        arg.size = t.size;
        args.push_back(std::move(arg));
    }
    // The catalog gets the name as written and returns nothing when it defines no such function.
    auto call = functions::translate_call(e.text, args);
    if (!call) throw Error("表达式中“" + e.text + "”函数未定义。");
    // A call with no result type becomes Text SQL marked as Null class, the same shape as a Null
    // literal.
    if (!call->type) {
        TExpr r = typed(call->sql, JetType::Text);
        r.cls = Cls::Null;
        return r;
    }
    return typed(call->sql, *call->type, call->size);
}

// Builds tarnelo_fold over the catalog's UCase of the argument, typed Memo. When the argument is a
// stored column of a named table in this scope or an enclosing one, the result also carries that
// table and the same expression over the bare column, for an index on it.
TExpr Translator::similar_key(const Expr& e, const Scope& sc) {
    if (e.args.size() != 1) throw Error("函数 SimilarKey 的参数个数不正确。");
    TExpr a = expr(*e.args[0], sc);
    functions::CallArg arg;
    arg.sql = value_sql(a);
    if (a.cls != Cls::Null) arg.type = a.cond ? JetType::Bit : a.type;
    arg.size = a.size;
    auto upper = functions::translate_call("ucase", {arg});
    // ucase must be defined in the catalog; nothing but the assert checks it.
    assert(upper);
    TExpr r = typed("tarnelo_fold(" + upper->sql + ")", JetType::Memo);
    if (a.cls == Cls::Null) r.cls = Cls::Null;
    // Over a stored column of a table, the same expression on the column alone is what an index takes.
    if (a.column)
        for (const Scope* s = &sc; s; s = s->parent)
            for (auto& src : s->sources)
                if (text::ascii_iequals(src.alias, a.qualifier) && !src.table.empty() &&
                    !text::ascii_iequals(a.name, src.rowid_counter)) {
                    // arg is reused with only its SQL replaced by the unqualified column, so its
                    // type and size stay the argument's. The row-id autonumber was excluded above
                    // because its stored column holds nothing and its value is the row id.
                    arg.sql = quote_ident(a.name);
                    r.index_table = src.table;
                    r.index_expr = "tarnelo_fold(" + functions::translate_call("ucase", {arg})->sql + ")";
                    return r;
                }
    // This is reached for a non-column argument, a derived source or the row-id autonumber, and
    // none of these gets an index hint.
    return r;
}

}  // namespace tarnelo::engine::sql
