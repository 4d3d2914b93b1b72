// The expressions of the parser, one function per precedence level (parser.cpp lists them).
#include <algorithm>
#include <vector>

#include "engine/functions/jet_functions.h"
#include "engine/sql/parser.h"
#include "engine/sql/parser_impl.h"
#include "platform/text/ascii.h"

namespace tarnelo::engine::sql {

// ---- expressions
ExprPtr Parser::make(ExprKind k, std::string text) {
    // Stamps the node with the position of the next unread token, so the error position is
    // wherever the parser stands when the node is created. The height is set later by seal or
    // binary.
    auto e = std::make_unique<Expr>(k);
    e->text = std::move(text);
    e->pos = peek().pos;
    return e;
}

// The height is one more than the tallest argument, or than the select just read when the node
// holds a subquery; for example, arguments of heights 3 and 5 give 6. Past kMaxHeight (2000) it
// fails. Raising select_height_ lets the enclosing select record its tallest expression.
ExprPtr Parser::seal(ExprPtr e) {
    int h = 0;
    for (auto& a : e->args) h = std::max(h, a->height);
    if (e->sub) h = std::max(h, last_select_height_);
    e->height = h + 1;
    if (e->height > kMaxHeight) fail("表达式过于复杂");
    select_height_ = std::max(select_height_, e->height);
    return e;
}

// The height is worked out and checked before the node is made, so an over-long chain fails at the
// operator that would pass the limit, before anything more is built.
ExprPtr Parser::binary(std::string op, ExprPtr a, ExprPtr b) {
    // Long chains ("a & b & c ...") are read in a loop but make a deep tree: keep it shallow enough
    // for the translator and the destructor.
    int h = std::max(a->height, b->height) + 1;
    if (h > kMaxHeight) fail("表达式过于复杂");
    auto e = make(ExprKind::Binary, std::move(op));
    e->height = h;
    select_height_ = std::max(select_height_, h);
    e->args.push_back(std::move(a));
    e->args.push_back(std::move(b));
    return e;
}

// Every full expression counts one level of depth_, and that includes each parenthesized one and
// each function argument, since these come through expr. So "((((...))))" fails with the nesting
// error at kMaxDepth (200) levels rather than using up the stack.
ExprPtr Parser::expr() {
    DepthGuard g(depth_, this);
    return imp();
}

// Precedence from loosest to tightest: imp, eqv, xor, or, and, prefix not, comparisons, &, + and
// -, mod, \, * and /, prefix sign, ^. Each binary level loops, so a chain associates left: "a imp
// b imp c" is (a imp b) imp c.
ExprPtr Parser::imp() {
    auto a = eqv();
    while (accept_kw("imp")) a = binary("imp", std::move(a), eqv());
    return a;
}

ExprPtr Parser::eqv() {
    auto a = xor_();
    while (accept_kw("eqv")) a = binary("eqv", std::move(a), xor_());
    return a;
}

ExprPtr Parser::xor_() {
    auto a = or_();
    while (accept_kw("xor")) a = binary("xor", std::move(a), or_());
    return a;
}

namespace {

// The operands of a flat chain of "or" (or of "and") grouped pairwise, level by level, in their order: as
// either operator is associative the value is the same, and the tree, and so the statement it is turned
// into, nests only log2 of the chain's length deep. Parentheses are real nesting and still count.
template <class Combine>
ExprPtr balanced(std::vector<ExprPtr> parts, Combine combine) {
    // Example with five parts p0..p4: round one gives [p0 or p1, p2 or p3, p4], round two gives
    // [(p0 or p1) or (p2 or p3), p4], and round three gives one node. The parts list is never
    // empty, because both callers push one operand before looping.
    while (parts.size() > 1) {
        std::vector<ExprPtr> up;
        for (size_t i = 0; i + 1 < parts.size(); i += 2)
            up.push_back(combine(std::move(parts[i]), std::move(parts[i + 1])));
        // An odd last part is carried up unpaired, so the operands keep their left-to-right order.
        if (parts.size() % 2) up.push_back(std::move(parts.back()));
        parts = std::move(up);
    }
    return std::move(parts.front());
}

}  // namespace

ExprPtr Parser::or_() {
    std::vector<ExprPtr> parts;
    parts.push_back(and_());
    while (accept_kw("or")) parts.push_back(and_());
    return balanced(std::move(parts), [this](ExprPtr a, ExprPtr b) { return binary("or", std::move(a), std::move(b)); });
}

ExprPtr Parser::and_() {
    std::vector<ExprPtr> parts;
    parts.push_back(not_());
    while (accept_kw("and")) parts.push_back(not_());
    return balanced(std::move(parts),
                    [this](ExprPtr a, ExprPtr b) { return binary("and", std::move(a), std::move(b)); });
}

ExprPtr Parser::not_() {
    // A NOT directly before IN, LIKE or BETWEEN is not taken as a prefix here; it is left for
    // comparison to handle.
    if (is_kw("not") && !is_kw("in", 1) && !is_kw("like", 1) && !is_kw("between", 1)) {
        next();
        // NOT EXISTS becomes the Exists node with its negated flag flipped, not a Unary wrapper
        // around it.
        if (is_kw("exists")) {
            auto e = exists();
            e->negated = !e->negated;
            return e;
        }
        // Each prefix NOT counts a level of depth, so a run of "not not not ..." recurses at most
        // kMaxDepth deep.
        DepthGuard g(depth_, this);
        auto e = make(ExprKind::Unary, "not");
        e->args.push_back(not_());
        return seal(std::move(e));
    }
    return comparison();
}

ExprPtr Parser::exists() {
    expect_kw("exists");
    auto e = make(ExprKind::Exists);
    expect_op("(");
    e->sub = select();
    expect_op(")");
    return seal(std::move(e));
}

// The loop lets comparisons chain left to right: "a = b = c" is (a = b) = c, and "x like y is
// null" wraps the Like in an IsNull.
ExprPtr Parser::comparison() {
    auto a = concat();
    for (;;) {
        // is_op compares the whole token text, so "<" never matches a "<=" token, and the order of
        // this list does not matter.
        static const char* ops[] = {"=", "<>", "<", ">", "<=", ">="};
        bool done = false;
        for (auto* o : ops)
            if (is_op(o)) {
                next();
                a = binary(o, std::move(a), concat());
                done = true;
                break;
            }
        if (done) continue;
        bool neg = false;
        // One token of lookahead: NOT sets neg only when LIKE, BETWEEN or IN follows it. Any other
        // NOT is left unconsumed and ends the comparison.
        if (is_kw("not") && (is_kw("like", 1) || is_kw("between", 1) || is_kw("in", 1))) {
            next();
            neg = true;
        }
        if (accept_kw("like")) {
            auto e = make(ExprKind::Like);
            e->negated = neg;
            e->args.push_back(std::move(a));
            e->args.push_back(concat());
            a = seal(std::move(e));
        } else if (accept_kw("between")) {
            auto e = make(ExprKind::Between);
            e->negated = neg;
            e->args.push_back(std::move(a));
            e->args.push_back(concat());
            // The bounds are read at concat level, so in "x between 1 and 2 and y" this expect
            // takes the first AND, and the second one is left for and_.
            expect_kw("and");
            e->args.push_back(concat());
            a = seal(std::move(e));
        } else if (accept_kw("in")) {
            expect_op("(");
            // A select right after the parenthesis makes this an InSelect; anything else makes it
            // a list.
            if (is_kw("select")) {
                auto e = make(ExprKind::InSelect);
                e->negated = neg;
                e->args.push_back(std::move(a));
                e->sub = select();
                expect_op(")");
                a = seal(std::move(e));
            } else {
                auto e = make(ExprKind::InList);
                e->negated = neg;
                e->args.push_back(std::move(a));
                do {
                    const Token& t = peek();
                    // A lone String, Number or Date item followed by ',' or ')' goes into
                    // e->literals rather than becoming a child node, so a long constant list adds
                    // no height. In "x in (1, 2+3)", 1 is a literal and 2+3 is an argument
                    // expression.
                    bool lit = (t.kind == Tok::String || t.kind == Tok::Number || t.kind == Tok::Date) &&
                               (is_op(",", 1) || is_op(")", 1));
                    if (lit) {
                        Token k = next();
                        ExprKind kind = k.kind == Tok::String   ? ExprKind::String
                                        : k.kind == Tok::Number ? ExprKind::Number
                                                                : ExprKind::Date;
                        // Date literals in the list are checked here, just as primary checks them.
                        if (kind == ExprKind::Date && !functions::parse_date_literal(k.text)) fail("无法识别的日期");
                        e->literals.add(kind, k.text);
                    } else {
                        e->args.push_back(expr());
                    }
                } while (accept_op(","));
                expect_op(")");
                a = seal(std::move(e));
            }
        } else if (!neg && accept_kw("is")) {
            auto e = make(ExprKind::IsNull);
            // For IS NOT NULL, the NOT after IS sets negated.
            e->negated = accept_kw("not");
            expect_kw("null");
            e->args.push_back(std::move(a));
            a = seal(std::move(e));
        } else {
            if (neg) fail("NOT 之后缺少 LIKE、BETWEEN 或 IN");
            return a;
        }
    }
}

ExprPtr Parser::concat() {
    // & binds looser than + and -: "a & b + c" is a & (b + c).
    auto a = additive();
    while (accept_op("&")) a = binary("&", std::move(a), additive());
    return a;
}

ExprPtr Parser::additive() {
    // + and - share one level and associate left: "a - b + c" is (a - b) + c.
    auto a = modulo();
    for (;;) {
        if (accept_op("+"))
            a = binary("+", std::move(a), modulo());
        else if (accept_op("-"))
            a = binary("-", std::move(a), modulo());
        else
            return a;
    }
}

ExprPtr Parser::modulo() {
    auto a = intdiv();
    while (accept_kw("mod")) a = binary("mod", std::move(a), intdiv());
    return a;
}

ExprPtr Parser::intdiv() {
    auto a = multiplicative();
    while (accept_op("\\")) a = binary("\\", std::move(a), multiplicative());
    return a;
}

ExprPtr Parser::multiplicative() {
    auto a = unary();
    for (;;) {
        if (accept_op("*"))
            a = binary("*", std::move(a), unary());
        else if (accept_op("/"))
            a = binary("/", std::move(a), unary());
        else
            return a;
    }
}

// A prefix sign binds looser than ^, so "-2^2" is -(2^2). Each sign counts a level of depth.
ExprPtr Parser::unary() {
    if (is_op("-") || is_op("+")) {
        std::string op = next().text;
        DepthGuard g(depth_, this);
        auto e = make(ExprKind::Unary, op);
        e->args.push_back(unary());
        return seal(std::move(e));
    }
    return power();
}

ExprPtr Parser::power() {
    auto a = primary();
    // ^ associates left: "2^3^2" is (2^3)^2.
    while (accept_op("^")) {
        // "2^-1": a sign may follow the operator
        ExprPtr b;
        // Only one sign may follow ^, and it applies to the next primary only. "2^--1" fails
        // because primary does not accept "-".
        if (is_op("-") || is_op("+")) {
            std::string op = next().text;
            b = make(ExprKind::Unary, op);
            b->args.push_back(primary());
        } else {
            b = primary();
        }
        a = binary("^", std::move(a), std::move(b));
    }
    return a;
}

ExprPtr Parser::column_ref() {
    auto e = make(ExprKind::Column);
    std::string first = name("列名");
    // "t.c" and "t!c" both name column c of table t. A single name leaves table empty.
    if (accept_op(".") || accept_op("!")) {
        e->table = first;
        e->text = name("列名");
    } else {
        e->text = first;
    }
    return e;
}

ExprPtr Parser::primary() {
    const Token& t = peek();
    switch (t.kind) {
    case Tok::Number: {
        auto e = make(ExprKind::Number, t.text);
        next();
        return e;
    }
    case Tok::String: {
        auto e = make(ExprKind::String, t.text);
        next();
        return e;
    }
    case Tok::Date: {
        auto e = make(ExprKind::Date, t.text);
        // The date is parsed once, here, and stored in e->date. Unreadable text fails at this
        // token.
        const auto date = functions::parse_date_literal(t.text);
        if (!date) fail("无法识别的日期");
        e->date = *date;
        next();
        return e;
    }
    case Tok::Bracket: return column_ref();
    case Tok::Name: {
        if (text::ascii_iequals(t.text, "null")) {
            next();
            return make(ExprKind::Null);
        }
        if (text::ascii_iequals(t.text, "true")) {
            next();
            return make(ExprKind::True);
        }
        if (text::ascii_iequals(t.text, "false")) {
            next();
            return make(ExprKind::False);
        }
        // These keywords are tested before the "(" check, so "exists(" is read as EXISTS, not as a
        // function call.
        if (text::ascii_iequals(t.text, "exists")) return exists();
        if (text::ascii_iequals(t.text, "select")) fail("子查询应放在括号中");
        if (is_op("(", 1)) {
            auto e = make(ExprKind::Call, t.text);
            next();
            next();
            // Only "*" directly followed by ")" becomes a Star argument. "f()" gives a call with
            // no arguments.
            if (is_op("*") && is_op(")", 1)) {
                next();
                e->args.push_back(make(ExprKind::Star));
            } else if (!is_op(")")) {
                if (accept_kw("distinct")) fail("聚合函数中不支持 DISTINCT");
                do { e->args.push_back(expr()); } while (accept_op(","));
            }
            expect_op(")");
            return seal(std::move(e));
        }
        // A reserved word that is not a call ends the expression with an error, so a word such as
        // "from" is never read as a column.
        if (is_reserved(t.text)) fail("缺少表达式");
        return column_ref();
    }
    case Tok::Op:
        if (t.text == "(") {
            next();
            if (is_kw("select")) {
                auto e = make(ExprKind::Subquery);
                e->sub = select();
                expect_op(")");
                return seal(std::move(e));
            }
            // A parenthesized non-select gives back the inner expression itself, with no node of
            // its own. The nesting is still counted by expr's guard.
            auto e = expr();
            expect_op(")");
            return e;
        }
        if (t.text == "?") fail("不支持参数");
        fail("缺少表达式");
    // An External token with no object is read as a column name, the same way is_name accepts it.
    // One that has an object names an external database, which has no place in an expression.
    case Tok::External:
        if (t.object.empty()) return column_ref();
        fail("此处不能使用外部数据库");
    case Tok::End: fail("语句不完整");
    }
    fail("缺少表达式");
}

}  // namespace tarnelo::engine::sql
