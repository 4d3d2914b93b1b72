// Jet SQL text to AST: a recursive-descent parser that takes the lexer's tokens one at a time. Keywords are
// case-blind; names are bare (may start with digits or be Chinese) or bracketed. Nesting is limited (kMaxDepth,
// kMaxHeight) and long lists are read in loops, so hostile text gives an error, never a crash.
//
// The statements it accepts ({x} is any number of x, [x] an optional x):
//   statement := (select | create | drop | alter | insert | update | delete) {";"}
//   select    := core {UNION [ALL] core} [ORDER BY expr [ASC | DESC] {"," expr [ASC | DESC]}]
//                (with UNION, ORDER BY orders the whole union and names the first core's columns)
//   core      := SELECT [DISTINCT | DISTINCTROW | ALL] [TOP number [PERCENT]] item {"," item}
//                [INTO target] [FROM tables] [WHERE expr] [GROUP BY expr {"," expr}] [HAVING expr]
//                (INTO only in the first core)
//   item      := "*" | name ("." | "!") "*" | expr [AS name]
//   tables    := join {"," join}
//   join      := source {(INNER | LEFT [OUTER] | RIGHT [OUTER]) JOIN source ON expr | JOIN source ON expr}
//   source    := ( "(" select ")" | external | name ) [[AS] alias] | "(" join ")"
//   target    := name | external            external: [connect].object, e.g. [Excel 8.0;DATABASE=f].[Sheet1$]
//   create    := CREATE TABLE name "(" coldef {"," coldef} ")"
//              | CREATE [UNIQUE] INDEX name ON name "(" name [ASC | DESC] {"," name [ASC | DESC]} ")"
//                [WITH (PRIMARY | DISALLOW NULL | IGNORE NULL) {AND ...}]
//   coldef    := name type {NOT NULL | NULL | PRIMARY KEY | UNIQUE}
//   type      := one of Jet's type names (type_spec), some with "(" size ")", e.g. varchar(50), int identity(1,1)
//   drop      := DROP TABLE name | DROP INDEX name ON name
//   alter     := ALTER TABLE name (ADD [COLUMN] coldef | DROP [COLUMN] name | ALTER [COLUMN] coldef)
//   insert    := INSERT INTO target ["(" name {"," name} ")"]
//                (VALUES "(" expr {"," expr} ")" {"," "(" ... ")"} | select | "(" select ")")
//   update    := UPDATE tables SET column "=" expr {"," column "=" expr} [WHERE expr]
//   delete    := DELETE ["*" | name [".*"]] FROM tables [WHERE expr]
// A bare alias is any name that is not a reserved word (is_reserved).
//
// Expressions (parser_expr.cpp), loosest binding first; binary operators of one level group to the left:
//   IMP
//   EQV
//   XOR
//   OR
//   AND
//   NOT x                       prefix; NOT EXISTS (select) is one condition
//   comparisons                 = <> < > <= >=, [NOT] LIKE x, [NOT] BETWEEN x AND y, [NOT] IN (list | select),
//                               IS [NOT] NULL; they chain left to right
//   &
//   + -
//   MOD
//   \                           integer division
//   * /
//   - x, + x                    prefix, so -2 ^ 2 is -4
//   ^                           its right operand may carry a sign: 2 ^ -1
//   primary                     number, 'text' or "text", #date#, NULL, TRUE, FALSE, EXISTS (select),
//                               (select) as a value, (expr), name(args) with Count(*), and columns:
//                               name, [name], table.name, table!name
// The literal items of an IN list are kept packed (LiteralList), as lists of a million items occur.
#include "engine/sql/parser.h"

#include <cctype>
#include <cstdlib>

#include "engine/sql/parser_impl.h"
#include "platform/text/ascii.h"

namespace tarnelo::engine::sql {

bool is_reserved(std::string_view w) {
    static const char* words[] = {"select", "from", "where",   "group",  "having",   "order", "into",  "on",
                                  "join",   "left", "right",   "inner",  "outer",    "full",  "union", "set",
                                  "values", "and",  "or",      "not",    "as",       "by",    "asc",   "desc",
                                  "in",     "like", "between", "is",     "xor",      "mod",   "eqv",   "imp",
                                  "null",   "true", "false",   "exists", "distinct", "top"};
    for (auto* k : words)
        if (text::ascii_iequals(w, k)) return true;
    return false;
}

Statement Parser::statement_body() {
    if (is_kw("select")) return select();
    if (accept_kw("create")) {
        bool unique = accept_kw("unique");
        if (accept_kw("index")) return create_index(unique);
        if (!unique && accept_kw("table")) return create_table();
        fail("CREATE 之后应为 TABLE 或 INDEX");
    }
    if (accept_kw("drop")) {
        if (accept_kw("table")) {
            DropTable d;
            d.table = name("表名");
            return d;
        }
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
TypeSpec Parser::type_spec() {
    if (!is_name()) fail("缺少数据类型");
    std::string w = text::ascii_lower(next().text);
    TypeSpec t;
    auto size_arg = [&](int def) {
        if (accept_op("(")) {
            if (peek().kind != Tok::Number) fail("缺少长度");
            long v = std::strtol(next().text.c_str(), nullptr, 10);
            if (accept_op(",")) {
                if (peek().kind == Tok::Number) next();
            }
            expect_op(")");
            return (int)v;
        }
        return def;
    };
    if (w == "varchar" || w == "char" || w == "nvarchar" || w == "nchar" || w == "string" || w == "alphanumeric" ||
        w == "character") {
        if (w == "character") accept_kw("varying");
        t.type = JetType::Text;
        t.size = size_arg(255);
    } else if (w == "text") {
        t.size = size_arg(-1);
        t.type = t.size < 0 ? JetType::Memo : JetType::Text;
        if (t.size < 0) t.size = 0;
    } else if (w == "memo" || w == "longtext" || w == "longchar" || w == "note" || w == "ntext") {
        t.type = JetType::Memo;
        t.size = 0;
    } else if (w == "long" || w == "int" || w == "integer" || w == "integer4") {
        if (w == "long" && (is_kw("binary"))) {
            next();
            t.type = JetType::LongBinary;
            t.size = 0;
            return t;
        }
        t.type = JetType::Long;
        t.size = 4;
        if (accept_kw("identity")) {
            t.type = JetType::AutoNumber;
            size_arg(1);
        }
    } else if (w == "counter" || w == "autoincrement" || w == "identity") {
        t.type = JetType::AutoNumber;
        t.size = 4;
        size_arg(1);
    } else if (w == "short" || w == "smallint" || w == "integer2") {
        t.type = JetType::Integer;
        t.size = 2;
    } else if (w == "byte" || w == "tinyint" || w == "integer1") {
        t.type = JetType::Byte;
        t.size = 1;
    } else if (w == "single" || w == "real" || w == "float4" || w == "ieeesingle") {
        t.type = JetType::Single;
        t.size = 4;
    } else if (w == "double" || w == "float" || w == "float8" || w == "ieeedouble" || w == "number" || w == "numeric") {
        accept_kw("precision");
        t.type = JetType::Double;
        t.size = 8;
    } else if (w == "decimal" || w == "dec") {
        t.type = JetType::Decimal;
        t.size = 19;
        size_arg(18);
    } else if (w == "time" || w == "datetime" || w == "date" || w == "timestamp") {
        t.type = JetType::DateTime;
        t.size = 8;
    } else if (w == "currency" || w == "money") {
        t.type = JetType::Currency;
        t.size = 8;
    } else if (w == "bit" || w == "yesno" || w == "logical" || w == "logical1" || w == "boolean") {
        t.type = JetType::Bit;
        t.size = 2;
    } else if (w == "binary" || w == "varbinary" || w == "binary varying") {
        t.type = JetType::Binary;
        t.size = size_arg(510);
    } else if (w == "longbinary" || w == "image" || w == "oleobject" || w == "general") {
        t.type = JetType::LongBinary;
        t.size = 0;
    } else if (w == "guid" || w == "uniqueidentifier") {
        t.type = JetType::Guid;
        t.size = 16;
    } else {
        fail("无法识别的数据类型“" + w + "”");
    }
    if (t.type == JetType::Text && (t.size < 1 || t.size > 255)) fail("文本字段的长度应在 1 到 255 之间");
    if (t.type == JetType::Binary && (t.size < 1 || t.size > 510)) fail("二进制字段的长度应在 1 到 510 之间");
    return t;
}

ColumnDef Parser::column_def() {
    ColumnDef c;
    c.name = name("列名");
    c.type = type_spec();
    for (;;) {
        if (accept_kw("not")) {
            expect_kw("null");
            c.not_null = true;
        } else if (accept_kw("null")) {
        } else if (accept_kw("primary")) {
            expect_kw("key");
            c.primary_key = true;
        } else if (accept_kw("unique")) {
        } else
            break;
    }
    return c;
}

Statement Parser::create_table() {
    CreateTable ct;
    ct.table = name("表名");
    expect_op("(");
    do { ct.columns.push_back(column_def()); } while (accept_op(","));
    expect_op(")");
    return ct;
}

Statement Parser::create_index(bool unique) {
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
            if (accept_kw("primary")) {
            } else if (accept_kw("disallow") || accept_kw("ignore"))
                expect_kw("null");
            else
                fail("WITH 之后的选项无法识别");
        } while (accept_kw("and"));
    }
    return ci;
}

Statement Parser::alter_table() {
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

Target Parser::target() {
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

Statement Parser::insert() {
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

Statement Parser::update() {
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

Statement Parser::delete_() {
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
std::unique_ptr<Select> Parser::select() {
    DepthGuard g(depth_, this);
    int outer_height = select_height_;
    select_height_ = 0;
    auto s = select_core(true);
    while (accept_kw("union")) {
        UnionPart u;
        u.all = accept_kw("all");
        u.select = select_core(false);
        s->unions.push_back(std::move(u));
    }
    if (accept_kw("order")) {
        expect_kw("by");
        do {
            OrderItem o;
            o.expr = expr();
            if (accept_kw("desc"))
                o.desc = true;
            else
                accept_kw("asc");
            s->order_by.push_back(std::move(o));
        } while (accept_op(","));
    }
    last_select_height_ = select_height_ + 1;
    select_height_ = std::max(outer_height, last_select_height_);
    return s;
}

std::unique_ptr<Select> Parser::select_core(bool first) {
    expect_kw("select");
    auto s = std::make_unique<Select>();
    if (accept_kw("distinct") || accept_kw("distinctrow"))
        s->distinct = true;
    else
        accept_kw("all");
    if (accept_kw("top")) {
        if (peek().kind != Tok::Number) fail("TOP 之后缺少数字");
        s->top = std::strtoll(next().text.c_str(), nullptr, 10);
        s->top_percent = accept_kw("percent");
    }
    do { s->items.push_back(select_item()); } while (accept_op(","));
    if (is_kw("into") && !first) fail("INTO 只能用在联合查询的第一个 SELECT 中");
    if (accept_kw("into")) s->into = target();
    if (accept_kw("from")) s->from = table_list();
    if (accept_kw("where")) s->where = expr();
    if (accept_kw("group")) {
        expect_kw("by");
        do { s->group_by.push_back(expr()); } while (accept_op(","));
    }
    if (accept_kw("having")) s->having = expr();
    return s;
}

SelectItem Parser::select_item() {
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

std::vector<std::unique_ptr<TableRef>> Parser::table_list() {
    std::vector<std::unique_ptr<TableRef>> out;
    do { out.push_back(join_expr()); } while (accept_op(","));
    return out;
}

std::unique_ptr<TableRef> Parser::join_expr() {
    DepthGuard g(depth_, this);
    auto left = table_primary();
    for (;;) {
        JoinType jt;
        if (accept_kw("inner"))
            jt = JoinType::Inner;
        else if (accept_kw("left")) {
            accept_kw("outer");
            jt = JoinType::Left;
        } else if (accept_kw("right")) {
            accept_kw("outer");
            jt = JoinType::Right;
        } else if (is_kw("join"))
            jt = JoinType::Inner;
        else
            break;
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

std::unique_ptr<TableRef> Parser::table_primary() {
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
    if (accept_kw("as"))
        t->alias = name("别名");
    else if ((peek().kind == Tok::Name && !is_reserved(peek().text)) || peek().kind == Tok::Bracket)
        t->alias = next().text;
    return t;
}

Statement parse_statement(std::string_view sql) {
    Parser p(sql);
    return p.statement();
}

const Select* row_select(const Statement& st) {
    auto* s = std::get_if<std::unique_ptr<Select>>(&st);
    return s && !(*s)->into ? s->get() : nullptr;
}

const char* statement_kind(const Statement& st) {
    struct Kind {
        const char* operator()(const std::unique_ptr<Select>&) const { return "select"; }
        const char* operator()(const CreateTable&) const { return "create table"; }
        const char* operator()(const CreateIndex&) const { return "create index"; }
        const char* operator()(const DropIndex&) const { return "drop index"; }
        const char* operator()(const DropTable&) const { return "drop table"; }
        const char* operator()(const AlterTable&) const { return "alter table"; }
        const char* operator()(const Insert&) const { return "insert"; }
        const char* operator()(const Update&) const { return "update"; }
        const char* operator()(const Delete&) const { return "delete"; }
    };
    return std::visit(Kind{}, st);
}

}  // namespace tarnelo::engine::sql

namespace tarnelo::engine::sql {
bool is_reserved_word(std::string_view word) { return is_reserved(word); }
}  // namespace tarnelo::engine::sql
