// Expressions to SQLite SQL, with Jet's types: True is -1, comparisons are conditions (1/0/NULL) until a value
// is asked of them, text compares case-blind, a text operand of arithmetic is read as a number.
#include <cassert>

#include "engine/functions/jet_functions.h"
#include "engine/sql/fast_paths.h"
#include "engine/sql/translator.h"
#include "engine/sql/sqlite_util.h"

namespace tarnelo::engine::sql {

// Both operands are checked for comparability, and the collation from compare_collation goes after
// the right operand so that it governs the comparison. For equality with an indexable expression
// on both sides, the context is asked for a statement index on the right side's table over its
// expression with that same collation.
TExpr Translator::comparison(const std::string& op, const Expr& e, const Scope& sc) {
    assert(e.args.size() == 2);
    TExpr a = expr(*e.args[0], sc), b = expr(*e.args[1], sc);
    check_comparable(a, b, *e.args[0], *e.args[1]);
    const std::string collation = compare_collation(a, b);
    // SimilarKey = SimilarKey over two tables: SQLite makes no index on an expression by itself.
    if (op == "=" && !a.index_table.empty() && !b.index_table.empty())
        ctx_.statement_index(b.index_table, b.index_expr + collation);
    return as_cond("(" + value_sql(a) + " " + op + " " + value_sql(b) + collation + ")");
}

TExpr Translator::binary(const Expr& e, const Scope& sc) {
    assert(e.args.size() == 2);
    const std::string& op = e.text;
    if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") return comparison(op, e, sc);
    // And and Or combine the operands as conditions, so the 1/0/NULL logic of SQLite applies: Null
    // And False is False, and Null Or True is True.
    if (op == "and" || op == "or") {
        TExpr a = expr(*e.args[0], sc), b = expr(*e.args[1], sc);
        return as_cond("(" + cond_sql(a) + (op == "and" ? " AND " : " OR ") + cond_sql(b) + ")");
    }
    // Xor and Eqv compare the two conditions with <> and =. An unknown side (NULL) makes the
    // result unknown.
    if (op == "xor" || op == "eqv") {
        TExpr a = expr(*e.args[0], sc), b = expr(*e.args[1], sc);
        return as_cond("(" + cond_sql(a) + (op == "xor" ? " <> " : " = ") + cond_sql(b) + ")");
    }
    // a Imp b is (Not a) Or b, so False Imp Null is True while True Imp Null stays Null.
    if (op == "imp") {
        TExpr a = expr(*e.args[0], sc), b = expr(*e.args[1], sc);
        return as_cond("((NOT " + cond_sql(a) + ") OR " + cond_sql(b) + ")");
    }
    TExpr a = expr(*e.args[0], sc), b = expr(*e.args[1], sc);
    if (op == "&") {
        // Only when both sides are Null literals is the result a Null typed as Text.
        if (a.cls == Cls::Null && b.cls == Cls::Null) return typed("NULL", JetType::Text);
        std::string ta = text_operand(a), tb = text_operand(b);
        // The result is Memo if either side is Memo, otherwise Text of size 255.
        JetType t = (a.type == JetType::Memo || b.type == JetType::Memo) ? JetType::Memo : JetType::Text;
        // One call, so that each operand is written once: chains of & stay linear in size.
        return typed("tarnelo_concat(" + ta + ", " + tb + ")", t, t == JetType::Text ? 255 : 0);
    }
    // Every remaining operator yields a Double-typed Null as soon as either operand is a Null
    // literal.
    if (a.cls == Cls::Null || b.cls == Cls::Null) return null_expr(JetType::Double);
    // Plus on two texts concatenates them with ||, so a Null text value at run time makes the sum
    // Null.
    if (op == "+" && a.cls == Cls::Text && b.cls == Cls::Text) {
        JetType t = (a.type == JetType::Memo || b.type == JetType::Memo) ? JetType::Memo : JetType::Text;
        return typed("(" + a.sql + " || " + b.sql + ")", t, t == JetType::Text ? 255 : 0);
    }
    std::string sa = numeric_operand(a), sb = numeric_operand(b);
    if (op == "+" || op == "-") {
        JetType t = arith_type(a, b);
        // A date minus a date is a Double count. A date plus a date, or a date with a number,
        // stays DateTime.
        if (a.cls == Cls::Date && b.cls == Cls::Date)
            t = op == "-" ? JetType::Double : JetType::DateTime;
        else if (a.cls == Cls::Date || b.cls == Cls::Date)
            t = JetType::DateTime;
        return typed("(" + sa + " " + op + " " + sb + ")", t);
    }
    if (op == "*") return typed("(" + sa + " * " + sb + ")", arith_type(a, b));
    if (op == "/") {
        // Casting the left operand to REAL keeps SQLite from dividing integers: 7 / 2 gives 3.5,
        // not 3. Only a Currency arithmetic type survives; every other type becomes Double.
        JetType t = arith_type(a, b) == JetType::Currency ? JetType::Currency : JetType::Double;
        return typed("(CAST(" + sa + " AS REAL) / " + sb + ")", t);
    }
    if (op == "\\")
        return typed("(CAST(round(" + sa + ") AS INTEGER) / CAST(round(" + sb + ") AS INTEGER))", JetType::Long);
    // Mod rounds in the same way: 7.6 Mod 3 becomes 8 % 3 = 2.
    if (op == "mod")
        return typed("(CAST(round(" + sa + ") AS INTEGER) % CAST(round(" + sb + ") AS INTEGER))", JetType::Long);
    // Exponentiation always goes through tarnelo_pow and is always typed Double.
    if (op == "^") return typed("tarnelo_pow(" + sa + ", " + sb + ")", JetType::Double);
    throw Error("无法识别的运算符“" + op + "”。");
}

TExpr Translator::unary(const Expr& e, const Scope& sc) {
    assert(e.args.size() == 1);
    TExpr a = expr(*e.args[0], sc);
    // Not applies to the operand as a condition, so Not Null stays Null.
    if (e.text == "not") return as_cond("(NOT " + cond_sql(a) + ")");
    // A Null literal is returned unchanged by - and +, and unary + returns any operand as it is.
    if (a.cls == Cls::Null) return a;
    if (e.text == "-") {
        // The operand in parentheses: True is "-1", and "--1" would start an SQL comment.
        std::string sql = "(-(" + numeric_operand(a) + "))";
        // Negating a condition or a Bool gives an Integer: -True is -(-1) = 1.
        if (a.cond || a.cls == Cls::Bool) return typed(sql, JetType::Integer);
        // Numbers and dates keep their own type; any other operand, such as text, becomes Double.
        return typed(sql, a.cls == Cls::Num || a.cls == Cls::Date ? a.type : JetType::Double);
    }
    return a;
}

TExpr Translator::like(const Expr& e, const Scope& sc) {
    assert(e.args.size() == 2);
    TExpr a = expr(*e.args[0], sc), p = expr(*e.args[1], sc);
    // Jet's wildcards (% _ # [ ]) and its case-blindness; SQLite's LIKE folds ASCII only.
    std::string s = "jet_like(" + text_operand(a) + ", " + text_operand(p) + ")";
    return as_cond(e.negated ? "(NOT " + s + ")" : s);
}

namespace {

// From this many text literals on, an In list goes into a temporary table instead of the SQL text, so that
// SQLite neither parses nor codes each literal (the line operations build lists of a million lines).
constexpr size_t kListTableFrom = 1000;

bool all_text_literals(const LiteralList& l) {
    for (ExprKind k : l.kind)
        if (k != ExprKind::String) return false;
    return true;
}

}  // namespace

// The table's name comes from the context and is registered as a temporary, so it is dropped when
// the statement ends.
std::string Translator::list_table(const LiteralList& literals) {
    sqlite3* db = ctx_.db;
    const std::string name = ctx_.new_name("_tarnelo_list");
    // The literals' text keys, each once, compared as plain bytes: a row's probe searches this table itself.
    exec_sql(db, "CREATE TEMP TABLE " + quote_ident(name) + " (v TEXT PRIMARY KEY) WITHOUT ROWID");
    ctx_.add_temp(name);
    // One transaction for all rows, also for a select that runs outside a statement's own.
    const bool own = sqlite3_get_autocommit(db) != 0;
    if (own) exec_sql(db, "SAVEPOINT tarnelo_list");
    try {
        // INSERT OR IGNORE stores a key once even when several literals give the same key.
        Stmt ins(db, "INSERT OR IGNORE INTO temp." + quote_ident(name) + " VALUES (?1)");
        std::string key;
        for (size_t i = 0; i < literals.size(); ++i) {
            key.clear();
            functions::jet_text_key(literals.item(i), key);
            // SQLITE_STATIC is enough here because key is not touched until after step and reset.
            sqlite3_bind_text(ins.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            ins.step();
            ins.reset();
        }
    } catch (...) {
        if (own) sqlite3_exec(db, "ROLLBACK TO tarnelo_list; RELEASE tarnelo_list", nullptr, nullptr, nullptr);
        throw;
    }
    if (own) exec_sql(db, "RELEASE tarnelo_list");
    return "SELECT v FROM temp." + quote_ident(name);
}

TExpr Translator::in_list(const Expr& e, const Scope& sc) {
    assert(!e.args.empty());
    TExpr a = expr(*e.args[0], sc);
    // Texts compare by their keys, which Jet's text order makes equal exactly when the texts are.
    if (e.args.size() == 1 && e.literals.size() >= kListTableFrom && a.cls == Cls::Text &&
        all_text_literals(e.literals)) {
        if (auto hashed = hashed_in_list(e, a, ctx_)) return *hashed;
        return as_cond("(" + std::string(functions::kTextKeyFunction) + "(" + value_sql(a) + ")" +
                       (e.negated ? " NOT IN (" : " IN (") + list_table(e.literals) + "))");
    }
    std::string s;
    s.reserve(e.args.size() * 12 + 64);
    // The collation of the tested value is put right after it, so it governs every comparison in
    // the list.
    s += "(" + value_sql(a) + compare_collation(a, a) + (e.negated ? " NOT IN (" : " IN (");
    bool first = true;
    // Expression items of the list come first, each checked against the tested value.
    for (size_t i = 1; i < e.args.size(); ++i) {
        TExpr it = expr(*e.args[i], sc);
        check_comparable(a, it, *e.args[0], *e.args[i]);
        if (!first) s += ", ";
        first = false;
        s += value_sql(it);
    }
    for (size_t li = 0; li < e.literals.size(); ++li) {
        if (!first) s += ", ";
        first = false;
        std::string_view text = e.literals.item(li);
        ExprKind kind = e.literals.kind[li];
        if (kind == ExprKind::String) {
            // A string literal tested against a date must parse as a date, or the translation
            // fails with a type mismatch.
            if (a.cls == Cls::Date) {
                const auto d = functions::parse_date_literal(text);
                if (!d) type_mismatch();
                s += real_literal(*d);
                continue;
            }
            // A string literal may only be compared with text, Null or binary values. Its quotes
            // are doubled, so O'Brien is written 'O''Brien'.
            if (a.cls != Cls::Text && a.cls != Cls::Null && a.cls != Cls::Bin) type_mismatch();
            s += '\'';
            for (char c : text) {
                if (c == '\'') s += '\'';
                s += c;
            }
            s += '\'';
        } else {
            // A number or date literal cannot be compared with a text value.
            if (a.cls == Cls::Text) type_mismatch();
            if (kind == ExprKind::Date) {
                // The parser has read it as a date.
                s += real_literal(functions::parse_date_literal(text).value_or(0));
            } else {
                s += number_literal(std::string(text)).sql;
            }
        }
    }
    s += "))";
    return as_cond(std::move(s));
}

TExpr Translator::between(const Expr& e, const Scope& sc) {
    assert(e.args.size() == 3);
    TExpr a = expr(*e.args[0], sc), lo = expr(*e.args[1], sc), hi = expr(*e.args[2], sc);
    check_comparable(a, lo, *e.args[0], *e.args[1]);
    check_comparable(a, hi, *e.args[0], *e.args[2]);
    // The collation is taken from the lower bound, or from the upper bound when the lower gives
    // none.
    std::string c = compare_collation(a, lo).empty() ? compare_collation(a, hi) : compare_collation(a, lo);
    return as_cond("(" + value_sql(a) + c + (e.negated ? " NOT" : "") + " BETWEEN " + value_sql(lo) + " AND " +
                   value_sql(hi) + ")");
}

TExpr Translator::in_select(const Expr& e, const Scope& sc) {
    assert(e.args.size() == 1 && e.sub);
    TExpr a = expr(*e.args[0], sc);
    if (auto hashed = hashed_in_select(e, a, sc, catalog_, ctx_)) return *hashed;
    const Select& q = *e.sub;
    // When the Not In can run as Not Exists, not_in_value carries the outer value while the
    // subquery is translated. It is cleared straight after so that nested subqueries do not see
    // it.
    const bool as_exists = not_in_as_exists(e, sc, ctx_.where_conjuncts);
    if (as_exists) ctx_.not_in_value = "(" + value_sql(a) + compare_collation(a, a) + ")";
    TSelect sub = select_sql(q, &sc);
    ctx_.not_in_value.clear();
    if (sub.cols.size() != 1) throw Error("子查询只能返回一个字段。");
    TExpr col = typed("x", sub.cols[0].type, sub.cols[0].size);
    Expr column_of_sub(ExprKind::Column);
    check_comparable(a, col, *e.args[0], column_of_sub);
    if (as_exists) return as_cond("(NOT EXISTS (" + sub.sql + "))");
    return as_cond("(" + value_sql(a) + compare_collation(a, a) + (e.negated ? " NOT IN (" : " IN (") + sub.sql +
                   "))");
}

TExpr Translator::expr(const Expr& e, const Scope& sc) {
    switch (e.kind) {
    case ExprKind::Null: return null_expr();
    // True and False are written as -1 and 0 and typed Bit, and a string literal is typed Text of
    // size 255.
    case ExprKind::True: return typed("-1", JetType::Bit);
    case ExprKind::False: return typed("0", JetType::Bit);
    case ExprKind::Number: return number_literal(e.text);
    case ExprKind::String: return typed(quote_text(e.text), JetType::Text, 255);
    case ExprKind::Date: return typed(real_literal(e.date), JetType::DateTime);
    case ExprKind::Column: return column(e, sc);
    // A bare * is only valid as a select item, so here it is an error.
    case ExprKind::Star: throw Error("此处不能使用 *。");
    case ExprKind::Unary: return unary(e, sc);
    case ExprKind::Binary: return binary(e, sc);
    case ExprKind::Like: return like(e, sc);
    case ExprKind::Between: return between(e, sc);
    case ExprKind::InList: return in_list(e, sc);
    case ExprKind::InSelect: return in_select(e, sc);
    case ExprKind::IsNull: {
        assert(e.args.size() == 1);
        TExpr a = expr(*e.args[0], sc);
        // Is Null tests the value as written, so a condition operand is tested through its value
        // form.
        return as_cond("(" + value_sql(a) + (e.negated ? " IS NOT NULL)" : " IS NULL)"));
    }
    case ExprKind::Exists: {
        assert(e.sub);
        TSelect sub = select_sql(*e.sub, &sc);
        return as_cond(std::string("(") + (e.negated ? "NOT " : "") + "EXISTS (" + sub.sql + "))");
    }
    case ExprKind::Subquery: {
        assert(e.sub);
        TSelect sub = select_sql(*e.sub, &sc);
        if (sub.cols.size() != 1) throw Error("子查询只能返回一个字段。");
        return typed("(" + sub.sql + ")", sub.cols[0].type, sub.cols[0].size);
    }
    case ExprKind::Call: return call(e, sc);
    }
    throw Error("无法识别的表达式。");
}

}  // namespace tarnelo::engine::sql
