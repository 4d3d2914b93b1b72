// Inside the parser: the recursive-descent parser shared by parser.cpp (statements, select, tables) and
// parser_expr.cpp (expressions).
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "engine/sql/ast.h"
#include "engine/sql/lexer.h"
#include "platform/text/ascii.h"

namespace tarnelo::engine::sql {

inline constexpr int kMaxDepth = 200;    // nested selects, parentheses and prefix operators
inline constexpr int kMaxHeight = 2000;  // height of an expression tree

// ASCII case-blind equality, as keywords compare.
// Words that end an expression or a table list and so cannot be a bare alias.
bool is_reserved(std::string_view w);

class Parser {
public:
    explicit Parser(std::string_view sql) : lex_(sql) {}

    Statement statement() {
        Statement st = statement_body();
        while (is_op(";")) skip();
        if (peek().kind != Tok::End) fail("语句末尾有多余的字符");
        return st;
    }

private:
    Lexer lex_;
    std::deque<Token> ahead_;  // the few tokens looked at before they are taken
    int depth_ = 0;
    int select_height_ = 0;       // tallest expression of the select being read
    int last_select_height_ = 0;  // of the select just read

    struct DepthGuard {
        int& d;
        explicit DepthGuard(int& d_, Parser* p) : d(d_) {
            if (++d > kMaxDepth) p->fail("语句嵌套过深");
        }
        ~DepthGuard() { --d; }
    };

    const Token& peek(size_t k = 0) {
        while (ahead_.size() <= k) {
            if (!ahead_.empty() && ahead_.back().kind == Tok::End) return ahead_.back();
            ahead_.push_back(lex_.next());
        }
        return ahead_[k];
    }
    Token next() {
        peek();
        Token t = std::move(ahead_.front());
        if (t.kind == Tok::End) return t;
        ahead_.pop_front();
        return t;
    }
    void skip() { next(); }
    bool is_kw(std::string_view w, size_t k = 0) {
        return peek(k).kind == Tok::Name && text::ascii_iequals(peek(k).text, w);
    }
    bool is_op(std::string_view o, size_t k = 0) { return peek(k).kind == Tok::Op && peek(k).text == o; }
    bool accept_kw(std::string_view w) {
        if (is_kw(w)) {
            skip();
            return true;
        }
        return false;
    }
    bool accept_op(std::string_view o) {
        if (is_op(o)) {
            skip();
            return true;
        }
        return false;
    }

    [[noreturn]] void fail(const std::string& what) {
        const Token& t = peek();
        std::string near = t.kind == Tok::End ? "语句末尾" : "“" + t.text + "”";
        throw Error("语法错误：" + what + "（在" + near + "附近）");
    }
    void expect_kw(std::string_view w) {
        if (!accept_kw(w)) fail("缺少 " + std::string(w));
    }
    void expect_op(std::string_view o) {
        if (!accept_op(o)) fail("缺少 “" + std::string(o) + "”");
    }

    // A bracketed name holding ';' that no dot follows is a name all the same ("[a;b]" after "[t].").
    bool is_name() {
        const Token& t = peek();
        return t.kind == Tok::Name || t.kind == Tok::Bracket || (t.kind == Tok::External && t.object.empty());
    }
    std::string name(const char* what = "名称") {
        if (!is_name()) fail(std::string("缺少") + what);
        return next().text;
    }

    Statement statement_body();

    // ---- types
    TypeSpec type_spec();
    ColumnDef column_def();
    Statement create_table();
    Statement create_index(bool unique);
    Statement alter_table();
    Target target();
    Statement insert();
    Statement update();
    Statement delete_();

    // ---- select
    std::unique_ptr<Select> select();
    // SELECT ... HAVING; `first` when it may hold INTO.
    std::unique_ptr<Select> select_core(bool first);
    SelectItem select_item();
    std::vector<std::unique_ptr<TableRef>> table_list();
    std::unique_ptr<TableRef> join_expr();
    std::unique_ptr<TableRef> table_primary();

    // ---- expressions
    ExprPtr make(ExprKind k, std::string text = {});
    ExprPtr seal(ExprPtr e);
    ExprPtr binary(std::string op, ExprPtr a, ExprPtr b);
    ExprPtr expr();
    ExprPtr imp();
    ExprPtr eqv();
    ExprPtr xor_();
    ExprPtr or_();
    ExprPtr and_();
    ExprPtr not_();
    ExprPtr exists();
    ExprPtr comparison();
    ExprPtr concat();
    ExprPtr additive();
    ExprPtr modulo();
    ExprPtr intdiv();
    ExprPtr multiplicative();
    ExprPtr unary();
    ExprPtr power();
    ExprPtr column_ref();
    ExprPtr primary();
};

}  // namespace tarnelo::engine::sql
