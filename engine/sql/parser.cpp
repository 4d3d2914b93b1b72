#include "engine/sql/parser.h"

#include <cctype>
#include <cstdlib>
#include <deque>

#include "engine/sql/lexer.h"

namespace tarnelo::engine::sql {

namespace {

constexpr int kMaxDepth = 200;
constexpr int kMaxHeight = 2000;

bool ieq(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

std::string lower(std::string s) {
    for (auto& c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

// Words that end an expression or a table list and so cannot be a bare alias.
bool is_reserved(std::string_view w) {
    static const char* words[] = {"select", "from", "where", "group", "having", "order", "into", "on", "join",
                                  "left", "right", "inner", "outer", "full", "union", "set", "values", "and",
                                  "or", "not", "as", "by", "asc", "desc", "in", "like", "between", "is", "xor",
                                  "mod", "eqv", "imp", "null", "true", "false", "exists", "distinct", "top"};
    for (auto* k : words)
        if (ieq(w, k)) return true;
    return false;
}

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
    bool is_kw(std::string_view w, size_t k = 0) { return peek(k).kind == Tok::Name && ieq(peek(k).text, w); }
    bool is_op(std::string_view o, size_t k = 0) { return peek(k).kind == Tok::Op && peek(k).text == o; }
    bool accept_kw(std::string_view w) { if (is_kw(w)) { skip(); return true; } return false; }
    bool accept_op(std::string_view o) { if (is_op(o)) { skip(); return true; } return false; }

    [[noreturn]] void fail(const std::string& what) {
        const Token& t = peek();
        std::string near = t.kind == Tok::End ? "语句末尾" : "“" + t.text + "”";
        throw Error("语法错误：" + what + "（在" + near + "附近）");
    }
    void expect_kw(std::string_view w) { if (!accept_kw(w)) fail("缺少 " + std::string(w)); }
    void expect_op(std::string_view o) { if (!accept_op(o)) fail("缺少 “" + std::string(o) + "”"); }

    // A bracketed name holding ';' that no dot follows is a name all the same ("[a;b]" after "[t].").
    bool is_name(size_t k = 0) {
        const Token& t = peek(k);
        return t.kind == Tok::Name || t.kind == Tok::Bracket || (t.kind == Tok::External && t.object.empty());
    }
    std::string name(const char* what = "名称") {
        if (!is_name()) fail(std::string("缺少") + what);
        return next().text;
    }

    Statement statement_body() {
        if (is_kw("select")) return select();
        if (accept_kw("create")) {
            bool unique = accept_kw("unique");
            if (accept_kw("index")) return create_index(unique);
            if (!unique && accept_kw("table")) return create_table();
            fail("CREATE 之后应为 TABLE 或 INDEX");
        }
        if (accept_kw("drop")) {
            if (accept_kw("table")) { DropTable d; d.table = name("表名"); return d; }
            if (accept_kw("index")) {
                DropIndex d;
                d.name = name("索引名");
                expect_kw("on");
                d.table = name("表名");
                return d;
            }
            fail("DROP 之后应为 TABLE 或 INDEX");
        }
        if (accept_kw("alter")) return alter_table();
        if (accept_kw("insert")) return insert();
        if (accept_kw("update")) return update();
        if (accept_kw("delete")) return delete_();
        fail("无法识别的语句");
    }

    // ---- types
    TypeSpec type_spec() {
        if (!is_name()) fail("缺少数据类型");
        std::string w = lower(next().text);
        TypeSpec t;
        auto size_arg = [&](int def) {
            if (accept_op("(")) {
                if (peek().kind != Tok::Number) fail("缺少长度");
                long v = std::strtol(next().text.c_str(), nullptr, 10);
                if (accept_op(",")) { if (peek().kind == Tok::Number) next(); }
                expect_op(")");
                return (int)v;
            }
            return def;
        };
        if (w == "varchar" || w == "char" || w == "nvarchar" || w == "nchar" || w == "string" || w == "alphanumeric" ||
            w == "character") {
            if (w == "character" ) accept_kw("varying");
            t.type = JetType::Text;
            t.size = size_arg(255);
        } else if (w == "text") {
            t.size = size_arg(-1);
            t.type = t.size < 0 ? JetType::Memo : JetType::Text;
            if (t.size < 0) t.size = 0;
        } else if (w == "memo" || w == "longtext" || w == "longchar" || w == "note" || w == "ntext") {
            t.type = JetType::Memo; t.size = 0;
        } else if (w == "long" || w == "int" || w == "integer" || w == "integer4") {
            if (w == "long" && (is_kw("binary"))) { next(); t.type = JetType::LongBinary; t.size = 0; return t; }
            t.type = JetType::Long; t.size = 4;
            if (accept_kw("identity")) {
                t.type = JetType::AutoNumber;
                size_arg(1);
            }
        } else if (w == "counter" || w == "autoincrement" || w == "identity") {
            t.type = JetType::AutoNumber; t.size = 4;
            size_arg(1);
        } else if (w == "short" || w == "smallint" || w == "integer2") {
            t.type = JetType::Integer; t.size = 2;
        } else if (w == "byte" || w == "tinyint" || w == "integer1") {
            t.type = JetType::Byte; t.size = 1;
        } else if (w == "single" || w == "real" || w == "float4" || w == "ieeesingle") {
            t.type = JetType::Single; t.size = 4;
        } else if (w == "double" || w == "float" || w == "float8" || w == "ieeedouble" || w == "number" || w == "numeric") {
            accept_kw("precision");
            t.type = JetType::Double; t.size = 8;
        } else if (w == "decimal" || w == "dec") {
            t.type = JetType::Decimal; t.size = 19;
            size_arg(18);
        } else if (w == "time" || w == "datetime" || w == "date" || w == "timestamp") {
            t.type = JetType::DateTime; t.size = 8;
        } else if (w == "currency" || w == "money") {
            t.type = JetType::Currency; t.size = 8;
        } else if (w == "bit" || w == "yesno" || w == "logical" || w == "logical1" || w == "boolean") {
            t.type = JetType::Bit; t.size = 2;
        } else if (w == "binary" || w == "varbinary" || w == "binary varying") {
            t.type = JetType::Binary;
            t.size = size_arg(510);
        } else if (w == "longbinary" || w == "image" || w == "oleobject" || w == "general") {
            t.type = JetType::LongBinary; t.size = 0;
        } else if (w == "guid" || w == "uniqueidentifier") {
            t.type = JetType::Guid; t.size = 16;
        } else {
            fail("无法识别的数据类型“" + w + "”");
        }
        if (t.type == JetType::Text && (t.size < 1 || t.size > 255)) fail("文本字段的长度应在 1 到 255 之间");
        if (t.type == JetType::Binary && (t.size < 1 || t.size > 510)) fail("二进制字段的长度应在 1 到 510 之间");
        return t;
    }

    ColumnDef column_def() {
        ColumnDef c;
        c.name = name("列名");
        c.type = type_spec();
        for (;;) {
            if (accept_kw("not")) { expect_kw("null"); c.not_null = true; }
            else if (accept_kw("null")) {}
            else if (accept_kw("primary")) { expect_kw("key"); c.primary_key = true; }
            else if (accept_kw("unique")) {}
            else break;
        }
        return c;
    }

    Statement create_table() {
        CreateTable ct;
        ct.table = name("表名");
        expect_op("(");
        do { ct.columns.push_back(column_def()); } while (accept_op(","));
        expect_op(")");
        return ct;
    }

    Statement create_index(bool unique) {
        CreateIndex ci;
        ci.unique = unique;
        ci.name = name("索引名");
        expect_kw("on");
        ci.table = name("表名");
        expect_op("(");
        do {
            ci.columns.push_back(name("列名"));
            if (!accept_kw("asc")) accept_kw("desc");
        } while (accept_op(","));
        expect_op(")");
        if (accept_kw("with")) {
            do {
                if (accept_kw("primary")) {}
                else if (accept_kw("disallow") || accept_kw("ignore")) expect_kw("null");
                else fail("WITH 之后的选项无法识别");
            } while (accept_kw("and"));
        }
        return ci;
    }

    Statement alter_table() {
        expect_kw("table");
        AlterTable a;
        a.table = name("表名");
        if (accept_kw("add")) {
            a.action = AlterTable::Add;
            accept_kw("column");
            a.column = column_def();
        } else if (accept_kw("drop")) {
            a.action = AlterTable::Drop;
            accept_kw("column");
            a.column.name = name("列名");
        } else if (accept_kw("alter")) {
            a.action = AlterTable::Alter;
            accept_kw("column");
            a.column = column_def();
        } else {
            fail("ALTER TABLE 之后应为 ADD、DROP 或 ALTER");
        }
        return a;
    }

    Target target() {
        Target t;
        if (peek().kind == Tok::External) {
            const Token& k = next();
            if (k.object.empty()) fail("外部数据库后缺少表名");
            t.external = true;
            t.ext.connect = isam::parse_connect(k.text);
            t.ext.object = k.object;
        } else {
            t.name = name("目标表名");
        }
        return t;
    }

    Statement insert() {
        expect_kw("into");
        Insert ins;
        ins.target = target();
        if (is_op("(") && !is_kw("select", 1)) {
            next();
            do { ins.columns.push_back(name("列名")); } while (accept_op(","));
            expect_op(")");
        }
        if (accept_kw("values")) {
            do {
                expect_op("(");
                std::vector<ExprPtr> row;
                do { row.push_back(expr()); } while (accept_op(","));
                expect_op(")");
                ins.rows.push_back(std::move(row));
            } while (accept_op(","));
        } else if (is_kw("select")) {
            ins.select = select();
        } else if (is_op("(") && is_kw("select", 1)) {
            next();
            ins.select = select();
            expect_op(")");
        } else {
            fail("INSERT INTO 之后应为 VALUES 或 SELECT");
        }
        return ins;
    }

    Statement update() {
        Update u;
        u.tables = table_list();
        expect_kw("set");
        do {
            Assignment a;
            a.column = column_ref();
            expect_op("=");
            a.value = expr();
            u.sets.push_back(std::move(a));
        } while (accept_op(","));
        if (accept_kw("where")) u.where = expr();
        return u;
    }

    Statement delete_() {
        Delete d;
        if (accept_op("*")) {
        } else if (is_name() && !is_kw("from")) {
            d.target = next().text;
            if (accept_op(".")) expect_op("*");
        }
        expect_kw("from");
        d.from = table_list();
        if (accept_kw("where")) d.where = expr();
        return d;
    }

    // ---- select
    std::unique_ptr<Select> select() {
        DepthGuard g(depth_, this);
        expect_kw("select");
        int outer_height = select_height_;
        select_height_ = 0;
        auto s = std::make_unique<Select>();
        if (accept_kw("distinct") || accept_kw("distinctrow")) s->distinct = true;
        else accept_kw("all");
        if (accept_kw("top")) {
            if (peek().kind != Tok::Number) fail("TOP 之后缺少数字");
            s->top = std::strtoll(next().text.c_str(), nullptr, 10);
            if (accept_kw("percent")) fail("不支持 TOP ... PERCENT");
        }
        do { s->items.push_back(select_item()); } while (accept_op(","));
        if (accept_kw("into")) s->into = target();
        if (accept_kw("from")) s->from = table_list();
        if (accept_kw("where")) s->where = expr();
        if (accept_kw("group")) {
            expect_kw("by");
            do { s->group_by.push_back(expr()); } while (accept_op(","));
        }
        if (accept_kw("having")) s->having = expr();
        if (accept_kw("order")) {
            expect_kw("by");
            do {
                OrderItem o;
                o.expr = expr();
                if (accept_kw("desc")) o.desc = true;
                else accept_kw("asc");
                s->order_by.push_back(std::move(o));
            } while (accept_op(","));
        }
        last_select_height_ = select_height_ + 1;
        select_height_ = std::max(outer_height, last_select_height_);
        return s;
    }

    SelectItem select_item() {
        SelectItem it;
        if (accept_op("*")) return it;
        if (is_name() && (is_op(".", 1) || is_op("!", 1)) && is_op("*", 2)) {
            it.star_table = next().text;
            next();
            next();
            return it;
        }
        it.expr = expr();
        if (accept_kw("as")) it.alias = name("别名");
        return it;
    }

    std::vector<std::unique_ptr<TableRef>> table_list() {
        std::vector<std::unique_ptr<TableRef>> out;
        do { out.push_back(join_expr()); } while (accept_op(","));
        return out;
    }

    std::unique_ptr<TableRef> join_expr() {
        DepthGuard g(depth_, this);
        auto left = table_primary();
        for (;;) {
            JoinType jt;
            if (accept_kw("inner")) jt = JoinType::Inner;
            else if (accept_kw("left")) { accept_kw("outer"); jt = JoinType::Left; }
            else if (accept_kw("right")) { accept_kw("outer"); jt = JoinType::Right; }
            else if (is_kw("join")) jt = JoinType::Inner;
            else break;
            expect_kw("join");
            auto j = std::make_unique<TableRef>();
            j->kind = TableRef::Join;
            j->join = jt;
            j->left = std::move(left);
            j->right = table_primary();
            expect_kw("on");
            j->on = expr();
            left = std::move(j);
        }
        return left;
    }

    std::unique_ptr<TableRef> table_primary() {
        auto t = std::make_unique<TableRef>();
        if (accept_op("(")) {
            if (is_kw("select")) {
                t->kind = TableRef::Subquery;
                t->sub = select();
                expect_op(")");
            } else {
                t = join_expr();
                expect_op(")");
                return t;
            }
        } else if (peek().kind == Tok::External) {
            const Token& k = next();
            if (k.object.empty()) fail("外部数据库后缺少表名");
            t->kind = TableRef::External;
            t->ext.connect = isam::parse_connect(k.text);
            t->ext.object = k.object;
        } else if (is_name()) {
            if (peek().kind == Tok::Name && is_reserved(peek().text)) fail("缺少表名");
            t->kind = TableRef::Named;
            t->name = next().text;
        } else {
            fail("缺少表名");
        }
        if (accept_kw("as")) t->alias = name("别名");
        else if ((peek().kind == Tok::Name && !is_reserved(peek().text)) || peek().kind == Tok::Bracket)
            t->alias = next().text;
        return t;
    }

    // ---- expressions
    ExprPtr make(ExprKind k, std::string text = {}) {
        auto e = std::make_unique<Expr>(k);
        e->text = std::move(text);
        e->pos = peek().pos;
        return e;
    }
    ExprPtr seal(ExprPtr e) {
        int h = 0;
        for (auto& a : e->args) h = std::max(h, a->height);
        if (e->sub) h = std::max(h, last_select_height_);
        e->height = h + 1;
        if (e->height > kMaxHeight) fail("表达式过于复杂");
        select_height_ = std::max(select_height_, e->height);
        return e;
    }
    ExprPtr binary(std::string op, ExprPtr a, ExprPtr b) {
        // Long chains ("a or b or c ...") are read in a loop but make a deep tree: keep it shallow enough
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

    ExprPtr expr() {
        DepthGuard g(depth_, this);
        return imp();
    }
    ExprPtr imp() {
        auto a = eqv();
        while (accept_kw("imp")) a = binary("imp", std::move(a), eqv());
        return a;
    }
    ExprPtr eqv() {
        auto a = xor_();
        while (accept_kw("eqv")) a = binary("eqv", std::move(a), xor_());
        return a;
    }
    ExprPtr xor_() {
        auto a = or_();
        while (accept_kw("xor")) a = binary("xor", std::move(a), or_());
        return a;
    }
    ExprPtr or_() {
        auto a = and_();
        while (accept_kw("or")) a = binary("or", std::move(a), and_());
        return a;
    }
    ExprPtr and_() {
        auto a = not_();
        while (accept_kw("and")) a = binary("and", std::move(a), not_());
        return a;
    }
    ExprPtr not_() {
        if (is_kw("not") && !is_kw("in", 1) && !is_kw("like", 1) && !is_kw("between", 1)) {
            next();
            if (is_kw("exists")) {
                auto e = exists();
                e->negated = !e->negated;
                return e;
            }
            DepthGuard g(depth_, this);
            auto e = make(ExprKind::Unary, "not");
            e->args.push_back(not_());
            return seal(std::move(e));
        }
        return comparison();
    }
    ExprPtr exists() {
        expect_kw("exists");
        auto e = make(ExprKind::Exists);
        expect_op("(");
        e->sub = select();
        expect_op(")");
        return seal(std::move(e));
    }
    ExprPtr comparison() {
        auto a = concat();
        for (;;) {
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
            if (is_kw("not") && (is_kw("like", 1) || is_kw("between", 1) || is_kw("in", 1))) { next(); neg = true; }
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
                expect_kw("and");
                e->args.push_back(concat());
                a = seal(std::move(e));
            } else if (accept_kw("in")) {
                expect_op("(");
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
                        bool lit = (t.kind == Tok::String || t.kind == Tok::Number || t.kind == Tok::Date) &&
                                   (is_op(",", 1) || is_op(")", 1));
                        if (lit) {
                            Token k = next();
                            ExprKind kind = k.kind == Tok::String ? ExprKind::String
                                            : k.kind == Tok::Number ? ExprKind::Number : ExprKind::Date;
                            double d;
                            if (kind == ExprKind::Date && !parse_date_literal(k.text, d)) fail("无法识别的日期");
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
    ExprPtr concat() {
        auto a = additive();
        while (accept_op("&")) a = binary("&", std::move(a), additive());
        return a;
    }
    ExprPtr additive() {
        auto a = modulo();
        for (;;) {
            if (accept_op("+")) a = binary("+", std::move(a), modulo());
            else if (accept_op("-")) a = binary("-", std::move(a), modulo());
            else return a;
        }
    }
    ExprPtr modulo() {
        auto a = intdiv();
        while (accept_kw("mod")) a = binary("mod", std::move(a), intdiv());
        return a;
    }
    ExprPtr intdiv() {
        auto a = multiplicative();
        while (accept_op("\\")) a = binary("\\", std::move(a), multiplicative());
        return a;
    }
    ExprPtr multiplicative() {
        auto a = unary();
        for (;;) {
            if (accept_op("*")) a = binary("*", std::move(a), unary());
            else if (accept_op("/")) a = binary("/", std::move(a), unary());
            else return a;
        }
    }
    ExprPtr unary() {
        if (is_op("-") || is_op("+")) {
            std::string op = next().text;
            DepthGuard g(depth_, this);
            auto e = make(ExprKind::Unary, op);
            e->args.push_back(unary());
            return seal(std::move(e));
        }
        return power();
    }
    ExprPtr power() {
        auto a = primary();
        while (accept_op("^")) {
            // "2^-1": a sign may follow the operator
            ExprPtr b;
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

    ExprPtr column_ref() {
        auto e = make(ExprKind::Column);
        std::string first = name("列名");
        if (accept_op(".") || accept_op("!")) {
            e->table = first;
            e->text = name("列名");
        } else {
            e->text = first;
        }
        return e;
    }

    ExprPtr primary() {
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
            if (!parse_date_literal(t.text, e->date)) fail("无法识别的日期");
            next();
            return e;
        }
        case Tok::Bracket:
            return column_ref();
        case Tok::Name: {
            if (ieq(t.text, "null")) { next(); return make(ExprKind::Null); }
            if (ieq(t.text, "true")) { next(); return make(ExprKind::True); }
            if (ieq(t.text, "false")) { next(); return make(ExprKind::False); }
            if (ieq(t.text, "exists")) return exists();
            if (ieq(t.text, "select")) fail("子查询应放在括号中");
            if (is_op("(", 1)) {
                auto e = make(ExprKind::Call, t.text);
                next();
                next();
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
                auto e = expr();
                expect_op(")");
                return e;
            }
            if (t.text == "?") fail("不支持参数");
            fail("缺少表达式");
        case Tok::External:
            if (t.object.empty()) return column_ref();
            fail("此处不能使用外部数据库");
        case Tok::End:
            fail("语句不完整");
        }
        fail("缺少表达式");
    }
};

bool read_int(std::string_view s, size_t& i, int& v, int max_digits = 4) {
    size_t b = i;
    v = 0;
    while (i < s.size() && std::isdigit((unsigned char)s[i]) && i - b < (size_t)max_digits) v = v * 10 + (s[i++] - '0');
    return i > b;
}

void skip_blanks(std::string_view s, size_t& i) {
    while (i < s.size() && s[i] == ' ') ++i;
}

bool parse_time(std::string_view s, size_t& i, double& frac) {
    int h, m = 0, sec = 0;
    size_t save = i;
    if (!read_int(s, i, h, 2)) return false;
    if (i >= s.size() || s[i] != ':') { i = save; return false; }
    ++i;
    if (!read_int(s, i, m, 2)) return false;
    if (i < s.size() && s[i] == ':') { ++i; if (!read_int(s, i, sec, 2)) return false; }
    skip_blanks(s, i);
    if (i + 1 < s.size() + 0 && (s.substr(i, 2) == "AM" || s.substr(i, 2) == "am" || s.substr(i, 2) == "PM" ||
                                 s.substr(i, 2) == "pm")) {
        bool pm = s[i] == 'P' || s[i] == 'p';
        if (h < 1 || h > 12) return false;
        if (h == 12) h = 0;
        if (pm) h += 12;
        i += 2;
    }
    if (h > 23 || m > 59 || sec > 59) return false;
    frac = (h * 3600 + m * 60 + sec) / 86400.0;
    return true;
}

}  // namespace

bool parse_date_literal(std::string_view text, double& serial) {
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    size_t i = 0;
    double frac = 0;
    if (parse_time(s, i, frac)) {
        if (i != s.size()) return false;
        serial = frac;
        return true;
    }
    int a, b, c;
    i = 0;
    if (!read_int(s, i, a)) return false;
    if (i >= s.size() || (s[i] != '/' && s[i] != '-')) return false;
    char sep = s[i++];
    if (!read_int(s, i, b)) return false;
    if (i >= s.size() || s[i] != sep) return false;
    ++i;
    if (!read_int(s, i, c)) return false;
    int y, m, d;
    if (i - 0 > 0 && a > 31) { y = a; m = b; d = c; }  // yyyy-mm-dd, yyyy/mm/dd
    else { m = a; d = b; y = c; if (y < 100) y += y < 30 ? 2000 : 1900; }  // m/d/yyyy
    if (m < 1 || m > 12 || d < 1) return false;
    static const int mdays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > mdays[m - 1] || (m == 2 && d == 29 && !leap)) return false;
    if (y < 100 || y > 9999) return false;
    skip_blanks(s, i);
    if (i < s.size()) {
        if (!parse_time(s, i, frac) || i != s.size()) return false;
    }
    double day = date_serial(y, m, d);
    serial = day >= 0 ? day + frac : day - frac;
    return true;
}

Statement parse_statement(std::string_view sql) {
    Parser p(sql);
    return p.statement();
}

const char* statement_kind(const Statement& st) {
    switch (st.index()) {
    case 0: return "select";
    case 1: return "create table";
    case 2: return "create index";
    case 3: return "drop index";
    case 4: return "drop table";
    case 5: return "alter table";
    case 6: return "insert";
    case 7: return "update";
    default: return "delete";
    }
}

}  // namespace tarnelo::engine::sql

namespace tarnelo::engine::sql {
bool is_reserved_word(std::string_view word) { return is_reserved(word); }
}  // namespace tarnelo::engine::sql
