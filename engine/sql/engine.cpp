#include "engine/sql/engine.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "engine/functions/function_catalog.h"
#include "engine/functions/jet_functions.h"
#include "engine/sql/engine_functions.h"
#include "engine/sql/parser.h"
#include "engine/sql/sqlite_util.h"
#include "engine/sql/types.h"

namespace tarnelo::engine::sql {

namespace {

const char* kCatalog = "_tarnelo_tables";
const char kIndexSep = '\x1f';

std::string lower(std::string s) {
    for (auto& c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

bool internal_name(const std::string& n) {
    return lower(n).rfind("_tarnelo", 0) == 0 || lower(n).rfind("sqlite_", 0) == 0;
}

std::string real_literal(double d) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", d);
    std::string s = b;
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

enum class Cls { Null, Text, Num, Date, Bool, Bin };

Cls cls_of(JetType t) {
    if (is_text_type(t)) return Cls::Text;
    if (t == JetType::DateTime) return Cls::Date;
    if (t == JetType::Bit) return Cls::Bool;
    if (t == JetType::Binary || t == JetType::LongBinary) return Cls::Bin;
    return Cls::Num;
}

struct TExpr {
    std::string sql;
    Cls cls = Cls::Null;
    JetType type = JetType::Text;
    int size = 255;
    bool cond = false;        // sql gives 1/0/NULL rather than a Jet value
    bool column = false;      // a plain column reference
    std::string qualifier;    // of a column reference: the source's name
    std::string name;         // of a column reference
};

TExpr typed(std::string sql, JetType t, int size = 0) {
    TExpr e;
    e.sql = std::move(sql);
    e.type = t;
    e.cls = cls_of(t);
    e.size = size ? size : (t == JetType::Text ? 255 : (int)ado_defined_size(t, 0));
    return e;
}

std::string value_sql(const TExpr& e) {
    if (e.cond) return "(-(" + e.sql + "))";
    return e.sql;
}
std::string cond_sql(const TExpr& e) {
    if (e.cond) return e.sql;
    if (e.cls == Cls::Null) return "NULL";
    return "((" + e.sql + ") <> 0)";
}

[[noreturn]] void type_mismatch() { throw Error("标准表达式中数据类型不匹配。"); }

// Jet's text order and equality (case-blind for every letter, trailing blanks ignored): declared on text
// columns, and put on every computed text that is compared, ordered, grouped or handed out of a sub-select.
const std::string kTextCollate = std::string(" COLLATE ") + functions::kTextCollation;

struct Source {
    std::string alias;  // the name columns are qualified with
    std::string ref;    // quoted, as the SQL names it
    std::vector<ColumnInfo> cols;
    std::string table;  // a working-database table, empty for subqueries and external sources
};

struct Scope {
    std::vector<Source> sources;
    const Scope* parent = nullptr;
    // Output names of the select, for ORDER BY.
    const std::vector<std::pair<std::string, TExpr>>* outputs = nullptr;
};

struct TSelect {
    std::string sql;
    std::vector<ColumnInfo> cols;
};

const char* kAggregates[] = {"count", "sum", "avg", "min", "max", "first", "last", "stdev", "stdevp", "var", "varp"};

bool is_aggregate(const std::string& name) {
    for (auto* a : kAggregates)
        if (names_equal(name, a)) return true;
    return false;
}

JetType arith_type(const TExpr& a, const TExpr& b) {
    auto rank = [](JetType t) {
        switch (t) {
        case JetType::Byte: return 1;
        case JetType::Bit: case JetType::Integer: return 2;
        case JetType::Long: case JetType::AutoNumber: return 3;
        case JetType::Currency: return 4;
        case JetType::Single: return 5;
        default: return 6;
        }
    };
    int r = std::max(a.cls == Cls::Null ? 0 : rank(a.type), b.cls == Cls::Null ? 0 : rank(b.type));
    if (r <= 3) return JetType::Long;
    if (r == 4) return JetType::Currency;
    return JetType::Double;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------

struct Engine::Impl {
    Engine& eng;
    sqlite3* db;
    int temp_counter = 0;

    explicit Impl(Engine& e) : eng(e), db(e.db_) {}

    // ---- catalog
    bool table_exists(const std::string& name) {
        if (internal_name(name)) return false;
        Stmt st(db, "SELECT 1 FROM main.sqlite_master WHERE type='table' AND name = ?1 COLLATE NOCASE");
        st.bind_text(1, name);
        return st.step();
    }
    std::string stored_name(const std::string& name) {
        Stmt st(db, "SELECT name FROM main.sqlite_master WHERE type='table' AND name = ?1 COLLATE NOCASE");
        st.bind_text(1, name);
        return st.step() ? st.text(0) : name;
    }
    void require_table(const std::string& name) {
        if (!table_exists(name)) throw Error("Microsoft Jet 数据库引擎找不到输入表或查询“" + name + "”。确定它是否存在，以及它的名称的拼写是否正确。");
    }
    std::vector<ColumnInfo> columns_of(const std::string& table) {
        require_table(table);
        std::vector<ColumnInfo> out;
        Stmt st(db, "SELECT name, type FROM pragma_table_info(?1, 'main')");
        st.bind_text(1, stored_name(table));
        while (st.step()) {
            ColumnInfo c;
            c.name = st.text(0);
            jet_type_from_decl(st.text(1), c.type, c.size);
            out.push_back(c);
        }
        return out;
    }
    void catalog_add(const std::string& table) {
        Stmt st(db, std::string("INSERT OR REPLACE INTO main.") + kCatalog +
                        "(name, seq) VALUES (?1, (SELECT coalesce(max(seq), 0) + 1 FROM main." + kCatalog + "))");
        st.bind_text(1, table);
        st.step();
    }
    void catalog_remove(const std::string& table) {
        Stmt st(db, std::string("DELETE FROM main.") + kCatalog + " WHERE name = ?1");
        st.bind_text(1, table);
        st.step();
    }
    struct IndexInfo { std::string jet_name, sqlite_name, sql; std::vector<std::string> cols; };
    std::vector<IndexInfo> indexes_of(const std::string& table) {
        std::vector<IndexInfo> out;
        Stmt st(db, "SELECT name, sql FROM main.sqlite_master WHERE type='index' AND tbl_name = ?1 COLLATE NOCASE "
                    "AND sql IS NOT NULL ORDER BY rowid");
        st.bind_text(1, table);
        while (st.step()) {
            IndexInfo ix;
            ix.sqlite_name = st.text(0);
            ix.sql = st.text(1);
            auto p = ix.sqlite_name.find(kIndexSep);
            ix.jet_name = p == std::string::npos ? ix.sqlite_name : ix.sqlite_name.substr(p + 1);
            Stmt ci(db, "SELECT name FROM pragma_index_info(?1, 'main')");
            ci.bind_text(1, ix.sqlite_name);
            while (ci.step()) ix.cols.push_back(ci.text(0));
            out.push_back(ix);
        }
        return out;
    }

    // ---- statement lifetime
    std::vector<std::string> temps;  // temporary tables of the running statement
    void drop_temps() {
        for (auto& t : temps) {
            try { exec_sql(db, "DROP TABLE IF EXISTS temp." + quote_ident(t)); } catch (...) {}
        }
        temps.clear();
    }

    // ---- external sources
    isam::ExternalRef folder_ref(const std::string& name) {
        isam::ExternalRef r;
        r.connect = *eng.folder_;
        r.object = name;
        auto p = r.object.rfind('#');
        if (p != std::string::npos) r.object[p] = '.';
        return r;
    }
    Source load_external(const isam::ExternalRef& ref, const std::string& alias) {
        auto driver = isam::find_driver(ref.connect);
        auto reader = driver->open_source(ref);
        const auto& cols = reader->columns();
        if (cols.empty()) throw Error("外部表“" + ref.object + "”中没有列。");
        std::string tname = "_tarnelo_ext" + std::to_string(++temp_counter);
        std::string create = "CREATE TEMP TABLE " + quote_ident(tname) + " (";
        std::string ins = "INSERT INTO temp." + quote_ident(tname) + " VALUES (";
        Source s;
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i) { create += ", "; ins += ", "; }
            create += quote_ident(cols[i].name) + " " + sqlite_column_decl(cols[i].type, cols[i].size);
            ins += "?";
            s.cols.push_back({cols[i].name, cols[i].type, cols[i].size});
        }
        exec_sql(db, create + ")");
        temps.push_back(tname);
        Stmt st(db, ins + ")");
        std::vector<Value> row;
        while (reader->next(row)) {
            for (size_t i = 0; i < cols.size(); ++i) st.bind((int)i + 1, i < row.size() ? row[i] : Value{});
            st.step();
            st.reset();
        }
        s.alias = alias.empty() ? ref.object : alias;
        s.ref = quote_ident(s.alias);
        s.table.clear();
        // The SQL text: the temporary table under the source's name.
        s_from_sql = "temp." + quote_ident(tname) + " AS " + s.ref;
        return s;
    }
    std::string s_from_sql;

    // ---- FROM
    std::string table_ref(const TableRef& t, Scope& sc) {
        switch (t.kind) {
        case TableRef::Named: {
            if (eng.folder_) {
                Source s = load_external(folder_ref(t.name), t.alias.empty() ? t.name : t.alias);
                sc.sources.push_back(s);
                return s_from_sql;
            }
            Source s;
            s.table = stored_name(t.name);
            s.cols = columns_of(t.name);
            s.alias = t.alias.empty() ? t.name : t.alias;
            s.ref = quote_ident(s.alias);
            for (auto& o : sc.sources)
                if (names_equal(o.alias, s.alias))
                    throw Error("FROM 子句中的表“" + s.alias + "”出现了两次，请为其中一个取别名。");
            sc.sources.push_back(s);
            std::string sql = "main." + quote_ident(s.table);
            sql += " AS " + s.ref;
            return sql;
        }
        case TableRef::External: {
            Source s = load_external(t.ext, t.alias);
            sc.sources.push_back(s);
            return s_from_sql;
        }
        case TableRef::Subquery: {
            TSelect sub = select_sql(*t.sub, sc.parent, false);
            Source s;
            s.alias = t.alias.empty() ? "Query" + std::to_string(++temp_counter) : t.alias;
            s.ref = quote_ident(s.alias);
            s.cols = sub.cols;
            sc.sources.push_back(s);
            return "(" + sub.sql + ") AS " + s.ref;
        }
        case TableRef::Join: {
            std::string l = table_ref(*t.left, sc);
            std::string r = table_ref(*t.right, sc);
            TExpr on = expr(*t.on, sc);
            const char* kw = t.join == JoinType::Left ? " LEFT JOIN " : t.join == JoinType::Right ? " RIGHT JOIN " : " JOIN ";
            return "(" + l + kw + r + " ON " + cond_sql(on) + ")";
        }
        }
        return {};
    }

    std::string from_sql(const std::vector<std::unique_ptr<TableRef>>& from, Scope& sc) {
        std::string out;
        for (size_t i = 0; i < from.size(); ++i) {
            if (i) out += ", ";
            out += table_ref(*from[i], sc);
        }
        return out;
    }

    // ---- expressions
    TExpr column(const Expr& e, const Scope& sc) {
        for (const Scope* s = &sc; s; s = s->parent) {
            const Source* found = nullptr;
            const ColumnInfo* col = nullptr;
            bool qualifier_known = false;
            for (auto& src : s->sources) {
                if (!e.table.empty() && !names_equal(src.alias, e.table)) continue;
                qualifier_known = true;
                for (auto& c : src.cols)
                    if (names_equal(c.name, e.text)) {
                        if (found) throw Error("字段“" + e.text + "”可能引用了 SQL 语句中 FROM 子句列出的多个表。");
                        found = &src;
                        col = &c;
                    }
            }
            if (found) {
                TExpr t = typed(found->ref + "." + quote_ident(col->name), col->type, col->size);
                t.column = true;
                t.qualifier = found->alias;
                t.name = col->name;
                return t;
            }
            if (e.table.empty() && s->outputs) {
                for (auto& o : *s->outputs)
                    if (names_equal(o.first, e.text)) {
                        TExpr t = o.second;
                        t.sql = quote_ident(o.first);
                        t.cond = false;
                        return t;
                    }
            }
            (void)qualifier_known;
        }
        std::string shown = e.table.empty() ? e.text : "[" + e.table + "].[" + e.text + "]";
        throw Error("参数不足：无法识别的字段或参数“" + shown + "”。");
    }

    TExpr number(const Expr& e) {
        std::string t = e.text;
        if (t[0] == '.') t = "0" + t;
        bool integral = t.find_first_of(".eE") == std::string::npos;
        if (integral && t.size() < 19) {
            long long v = std::stoll(t);
            TExpr r = typed(std::to_string(v), v >= -2147483648LL && v <= 2147483647LL ? JetType::Long : JetType::Double);
            if (r.type == JetType::Double) r.sql = real_literal((double)v);
            return r;
        }
        double d = std::strtod(t.c_str(), nullptr);
        if (!std::isfinite(d)) throw Error("数值“" + e.text + "”超出范围。");
        return typed(real_literal(d), JetType::Double);
    }

    // Two operands of a comparison: text against a number is Jet's type mismatch; a text literal against a
    // date is read as a date.
    void check_comparable(TExpr& a, TExpr& b, const Expr& ea, const Expr& eb) {
        auto fix = [&](TExpr& x, const Expr& ex, const TExpr& other) {
            if (x.cls == Cls::Text && other.cls == Cls::Date && ex.kind == ExprKind::String) {
                double d;
                if (!parse_date_literal(ex.text, d)) type_mismatch();
                x = typed(real_literal(d), JetType::DateTime);
            }
        };
        fix(a, ea, b);
        fix(b, eb, a);
        if (a.cls == Cls::Null || b.cls == Cls::Null) return;
        bool at = a.cls == Cls::Text, bt = b.cls == Cls::Text;
        if (at != bt && a.cls != Cls::Bin && b.cls != Cls::Bin) type_mismatch();
    }

    std::string collate(const TExpr& a, const TExpr& b) {
        return (a.cls == Cls::Text || b.cls == Cls::Text) ? kTextCollate : "";
    }

    TExpr comparison(const std::string& op, const Expr& e, const Scope& sc) {
        TExpr a = expr(*e.args[0], sc), b = expr(*e.args[1], sc);
        check_comparable(a, b, *e.args[0], *e.args[1]);
        TExpr r;
        r.cond = true;
        r.cls = Cls::Bool;
        r.type = JetType::Bit;
        r.size = 2;
        r.sql = "(" + value_sql(a) + " " + op + " " + value_sql(b) + collate(a, b) + ")";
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

    std::string numeric_operand(const TExpr& e) {
        if (e.cls == Cls::Text) return "tarnelo_num(" + e.sql + ")";
        if (e.cls == Cls::Bin) type_mismatch();
        return value_sql(e);
    }

    std::string text_operand(const TExpr& e) {
        if (e.cls == Cls::Text) return e.sql;
        if (e.cls == Cls::Null) return "NULL";
        return "jet_text(" + value_sql(e) + ", " + (e.cls == Cls::Date ? "1" : "0") + ")";
    }

    TExpr binary(const Expr& e, const Scope& sc) {
        const std::string& op = e.text;
        if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") return comparison(op, e, sc);
        if (op == "and" || op == "or") {
            TExpr a = expr(*e.args[0], sc), b = expr(*e.args[1], sc);
            return as_cond("(" + cond_sql(a) + (op == "and" ? " AND " : " OR ") + cond_sql(b) + ")");
        }
        if (op == "xor" || op == "eqv") {
            TExpr a = expr(*e.args[0], sc), b = expr(*e.args[1], sc);
            return as_cond("(" + cond_sql(a) + (op == "xor" ? " <> " : " = ") + cond_sql(b) + ")");
        }
        if (op == "imp") {
            TExpr a = expr(*e.args[0], sc), b = expr(*e.args[1], sc);
            return as_cond("((NOT " + cond_sql(a) + ") OR " + cond_sql(b) + ")");
        }
        TExpr a = expr(*e.args[0], sc), b = expr(*e.args[1], sc);
        if (op == "&") {
            if (a.cls == Cls::Null && b.cls == Cls::Null) return typed("NULL", JetType::Text);
            std::string ta = text_operand(a), tb = text_operand(b);
            JetType t = (a.type == JetType::Memo || b.type == JetType::Memo) ? JetType::Memo : JetType::Text;
            // One call, so that each operand is written once: chains of & stay linear in size.
            TExpr r = typed("tarnelo_concat(" + ta + ", " + tb + ")", t, t == JetType::Text ? 255 : 0);
            return r;
        }
        if (a.cls == Cls::Null || b.cls == Cls::Null) {
            TExpr r = typed("NULL", JetType::Double);
            r.cls = Cls::Null;
            return r;
        }
        if (op == "+" && a.cls == Cls::Text && b.cls == Cls::Text) {
            JetType t = (a.type == JetType::Memo || b.type == JetType::Memo) ? JetType::Memo : JetType::Text;
            return typed("(" + a.sql + " || " + b.sql + ")", t, t == JetType::Text ? 255 : 0);
        }
        std::string sa = numeric_operand(a), sb = numeric_operand(b);
        if (op == "+" || op == "-") {
            JetType t = arith_type(a, b);
            if (a.cls == Cls::Date && b.cls == Cls::Date) t = op == "-" ? JetType::Double : JetType::DateTime;
            else if (a.cls == Cls::Date || b.cls == Cls::Date) t = JetType::DateTime;
            return typed("(" + sa + " " + op + " " + sb + ")", t);
        }
        if (op == "*") return typed("(" + sa + " * " + sb + ")", arith_type(a, b));
        if (op == "/") {
            JetType t = arith_type(a, b) == JetType::Currency ? JetType::Currency : JetType::Double;
            return typed("(CAST(" + sa + " AS REAL) / " + sb + ")", t);
        }
        if (op == "\\")
            return typed("(CAST(round(" + sa + ") AS INTEGER) / CAST(round(" + sb + ") AS INTEGER))", JetType::Long);
        if (op == "mod")
            return typed("(CAST(round(" + sa + ") AS INTEGER) % CAST(round(" + sb + ") AS INTEGER))", JetType::Long);
        if (op == "^") return typed("tarnelo_pow(" + sa + ", " + sb + ")", JetType::Double);
        throw Error("无法识别的运算符“" + op + "”。");
    }

    TExpr call(const Expr& e, const Scope& sc) {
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
        if (is_aggregate(n)) {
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
            if (n == "min" || n == "max") {
                if (a.cls == Cls::Text && !a.column) v = "(" + v + kTextCollate + ")";
                TExpr r = typed(n + "(" + v + ")", a.cond ? JetType::Bit : a.type, a.size);
                if (a.cls == Cls::Null) r.cls = Cls::Null;
                return r;
            }
            if (n == "first" || n == "last") {
                TExpr r = typed("jet_" + n + "(" + v + ")", a.cond ? JetType::Bit : a.type, a.size);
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
        std::vector<functions::CallArg> args;
        for (auto& a : e.args) {
            if (a->kind == ExprKind::Star) throw Error("此处不能使用 *。");
            TExpr t = expr(*a, sc);
            functions::CallArg arg;
            arg.sql = value_sql(t);
            if (t.cls != Cls::Null) arg.type = t.cond ? JetType::Bit : t.type;
            arg.size = t.size;
            args.push_back(std::move(arg));
        }
        auto call = functions::translate_call(e.text, args);
        if (!call) throw Error("表达式中“" + e.text + "”函数未定义。");
        if (!call->type) {
            TExpr r = typed(call->sql, JetType::Text);
            r.cls = Cls::Null;
            return r;
        }
        return typed(call->sql, *call->type, call->size);
    }

    TExpr expr(const Expr& e, const Scope& sc) {
        switch (e.kind) {
        case ExprKind::Null: { TExpr r = typed("NULL", JetType::Text); r.cls = Cls::Null; return r; }
        case ExprKind::True: return typed("-1", JetType::Bit);
        case ExprKind::False: return typed("0", JetType::Bit);
        case ExprKind::Number: return number(e);
        case ExprKind::String: {
            TExpr r = typed(quote_text(e.text), JetType::Text, 255);
            return r;
        }
        case ExprKind::Date: return typed(real_literal(e.date), JetType::DateTime);
        case ExprKind::Column: return column(e, sc);
        case ExprKind::Star: throw Error("此处不能使用 *。");
        case ExprKind::Unary: {
            TExpr a = expr(*e.args[0], sc);
            if (e.text == "not") return as_cond("(NOT " + cond_sql(a) + ")");
            if (a.cls == Cls::Null) return a;
            if (e.text == "-") {
                TExpr r = typed("(-" + numeric_operand(a) + ")", a.cls == Cls::Num || a.cls == Cls::Date ? a.type : JetType::Double);
                if (a.cond || a.cls == Cls::Bool) r = typed("(-" + numeric_operand(a) + ")", JetType::Integer);
                return r;
            }
            return a;
        }
        case ExprKind::Binary: return binary(e, sc);
        case ExprKind::Like: {
            TExpr a = expr(*e.args[0], sc), p = expr(*e.args[1], sc);
            // Jet's own wildcards and case-blindness; SQLite's LIKE folds ASCII only.
            std::string s = "jet_like(" + text_operand(a) + ", " + text_operand(p) + ")";
            return as_cond(e.negated ? "(NOT " + s + ")" : s);
        }
        case ExprKind::Between: {
            TExpr a = expr(*e.args[0], sc), lo = expr(*e.args[1], sc), hi = expr(*e.args[2], sc);
            check_comparable(a, lo, *e.args[0], *e.args[1]);
            check_comparable(a, hi, *e.args[0], *e.args[2]);
            std::string c = collate(a, lo).empty() && collate(a, hi).empty() ? "" : kTextCollate;
            return as_cond("(" + value_sql(a) + c + (e.negated ? " NOT" : "") + " BETWEEN " + value_sql(lo) + " AND " +
                           value_sql(hi) + ")");
        }
        case ExprKind::InList: {
            TExpr a = expr(*e.args[0], sc);
            std::string s;
            s.reserve(e.args.size() * 12 + 64);
            bool text = a.cls == Cls::Text;
            s += "(" + value_sql(a) + (text ? kTextCollate : "") + (e.negated ? " NOT IN (" : " IN (");
            bool first = true;
            for (size_t i = 1; i < e.args.size(); ++i) {
                TExpr it = expr(*e.args[i], sc);
                check_comparable(a, it, *e.args[0], *e.args[i]);
                if (!first) s += ", ";
                first = false;
                s += value_sql(it);
            }
            Expr item(ExprKind::String);
            for (size_t li = 0; li < e.literals.size(); ++li) {
                if (!first) s += ", ";
                first = false;
                std::string_view text = e.literals.item(li);
                ExprKind kind = e.literals.kind[li];
                double d;
                if (kind == ExprKind::String) {
                    if (a.cls == Cls::Date) {
                        if (!parse_date_literal(text, d)) type_mismatch();
                        s += real_literal(d);
                        continue;
                    }
                    if (a.cls != Cls::Text && a.cls != Cls::Null && a.cls != Cls::Bin) type_mismatch();
                    s += '\'';
                    for (char c : text) {
                        if (c == '\'') s += '\'';
                        s += c;
                    }
                    s += '\'';
                } else {
                    if (a.cls == Cls::Text) type_mismatch();
                    if (kind == ExprKind::Date) {
                        parse_date_literal(text, d);
                        s += real_literal(d);
                    } else {
                        item.kind = ExprKind::Number;
                        item.text = std::string(text);
                        s += number(item).sql;
                    }
                }
            }
            s += "))";
            return as_cond(std::move(s));
        }
        case ExprKind::InSelect: {
            TExpr a = expr(*e.args[0], sc);
            TSelect sub = select_sql(*e.sub, &sc, false);
            if (sub.cols.size() != 1) throw Error("子查询只能返回一个字段。");
            TExpr col = typed("x", sub.cols[0].type, sub.cols[0].size);
            Expr dummy(ExprKind::Column);
            check_comparable(a, col, *e.args[0], dummy);
            bool text = a.cls == Cls::Text;
            return as_cond("(" + value_sql(a) + (text ? kTextCollate : "") + (e.negated ? " NOT IN (" : " IN (") +
                           sub.sql + "))");
        }
        case ExprKind::IsNull: {
            TExpr a = expr(*e.args[0], sc);
            return as_cond("(" + value_sql(a) + (e.negated ? " IS NOT NULL)" : " IS NULL)"));
        }
        case ExprKind::Exists: {
            TSelect sub = select_sql(*e.sub, &sc, false);
            return as_cond(std::string("(") + (e.negated ? "NOT " : "") + "EXISTS (" + sub.sql + "))");
        }
        case ExprKind::Subquery: {
            TSelect sub = select_sql(*e.sub, &sc, false);
            if (sub.cols.size() != 1) throw Error("子查询只能返回一个字段。");
            return typed("(" + sub.sql + ")", sub.cols[0].type, sub.cols[0].size);
        }
        case ExprKind::Call: return call(e, sc);
        }
        throw Error("无法识别的表达式。");
    }

    // ---- select
    // Output names: a name already used in the list gets its table + "_" + name, then a number.
    static void unique_names(std::vector<std::string>& names, const std::vector<std::string>& qualifiers) {
        std::set<std::string> used;
        for (size_t i = 0; i < names.size(); ++i) {
            std::string n = names[i];
            if (used.count(lower(n)) && !qualifiers[i].empty()) n = qualifiers[i] + "_" + names[i];
            if (used.count(lower(n))) {
                std::string base = n;
                for (int k = 1; used.count(lower(n)); ++k) n = base + std::to_string(k);
            }
            used.insert(lower(n));
            names[i] = n;
        }
    }

    bool in_aggregate = false;

    TSelect select_sql(const Select& s, const Scope* parent, bool /*top*/) {
        // A subquery inside an aggregate's argument may hold aggregates of its own.
        bool outer_aggregate = in_aggregate;
        in_aggregate = false;
        struct Restore {
            bool& f;
            bool v;
            ~Restore() { f = v; }
        } restore{in_aggregate, outer_aggregate};
        Scope sc;
        sc.parent = parent;
        std::string from = from_sql(s.from, sc);
        std::vector<TExpr> items;
        std::vector<std::string> names, quals;
        int expr_no = 1000;
        for (auto& it : s.items) {
            if (!it.expr) {
                bool any = false;
                for (auto& src : sc.sources) {
                    if (!it.star_table.empty() && !names_equal(src.alias, it.star_table)) continue;
                    any = true;
                    for (auto& c : src.cols) {
                        TExpr t = typed(src.ref + "." + quote_ident(c.name), c.type, c.size);
                        t.column = true;
                        items.push_back(t);
                        names.push_back(c.name);
                        quals.push_back(src.alias);
                    }
                }
                if (!any) {
                    if (it.star_table.empty()) throw Error("SELECT * 需要 FROM 子句中至少有一个表。");
                    throw Error("找不到“" + it.star_table + ".*”中的表。");
                }
                continue;
            }
            TExpr t = expr(*it.expr, sc);
            items.push_back(t);
            if (!it.alias.empty()) names.push_back(it.alias);
            else if (t.column) names.push_back(t.name);
            else names.push_back("Expr" + std::to_string(expr_no++));
            quals.push_back(t.column ? t.qualifier : std::string());
        }
        unique_names(names, quals);
        TSelect out;
        std::string sql = s.distinct ? "SELECT DISTINCT " : "SELECT ";
        std::vector<std::pair<std::string, TExpr>> outputs;
        for (size_t i = 0; i < items.size(); ++i) {
            if (i) sql += ", ";
            std::string v = value_sql(items[i]);
            if (items[i].cls == Cls::Text && !items[i].column) v = "(" + v + kTextCollate + ")";
            sql += v + " AS " + quote_ident(names[i]);
            ColumnInfo c;
            c.name = names[i];
            c.type = items[i].cond ? JetType::Bit : items[i].type;
            if (c.type == JetType::AutoNumber) c.type = JetType::Long;
            c.size = items[i].cls == Cls::Null ? 255 : items[i].size;
            if (items[i].cls == Cls::Null) c.type = JetType::Text;
            if (c.type == JetType::Text && (c.size <= 0 || c.size > 255)) c.size = 255;
            out.cols.push_back(c);
            outputs.emplace_back(names[i], items[i]);
        }
        if (!from.empty()) sql += " FROM " + from;
        if (s.where) sql += " WHERE " + cond_sql(expr(*s.where, sc));
        if (!s.group_by.empty()) {
            sql += " GROUP BY ";
            for (size_t i = 0; i < s.group_by.size(); ++i) {
                if (i) sql += ", ";
                TExpr g = expr(*s.group_by[i], sc);
                sql += value_sql(g);
                if (g.cls == Cls::Text && !g.column) sql += kTextCollate;
            }
        }
        if (s.having) sql += " HAVING " + cond_sql(expr(*s.having, sc));
        if (!s.order_by.empty()) {
            Scope osc = sc;
            osc.outputs = &outputs;
            sql += " ORDER BY ";
            for (size_t i = 0; i < s.order_by.size(); ++i) {
                if (i) sql += ", ";
                TExpr o = expr(*s.order_by[i].expr, osc);
                // A bare number would be read by SQLite as a column position.
                std::string v = value_sql(o);
                if (s.order_by[i].expr->kind == ExprKind::Number) v = "(" + v + " + 0)";
                if (o.cls == Cls::Text && !o.column) v = "(" + v + kTextCollate + ")";
                sql += v;
                if (s.order_by[i].desc) sql += " DESC";
            }
        }
        if (s.top >= 0) sql += " LIMIT " + std::to_string(s.top);
        if (sql.size() > (size_t)400 * 1024 * 1024) throw Error("语句太长或太复杂。");
        out.sql = std::move(sql);
        return out;
    }

    // ---- statements
    long long changes() { return sqlite3_changes64(db); }

    std::string create_table_sql(const std::string& name, const std::vector<ColumnInfo>& cols) {
        std::string sql = "CREATE TABLE main." + quote_ident(name) + " (";
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i) sql += ", ";
            sql += quote_ident(cols[i].name) + " " + sqlite_column_decl(cols[i].type, cols[i].size);
        }
        return sql + ")";
    }

    void check_new_table_name(const std::string& name) {
        if (name.empty()) throw Error("表名不能为空。");
        if (internal_name(name)) throw Error("表名“" + name + "”是保留名称。");
        if (table_exists(name)) throw Error("表“" + name + "”已存在。");
    }

    void check_column_names(const std::vector<ColumnInfo>& cols) {
        std::set<std::string> seen;
        for (auto& c : cols) {
            if (c.name.empty()) throw Error("字段名不能为空。");
            if (!seen.insert(lower(c.name)).second) throw Error("字段“" + c.name + "”在表中定义了多次。");
        }
    }

    long long run_select_into(const Select& s) {
        const Target& tg = *s.into;
        TSelect q = select_sql(s, nullptr, true);
        if (tg.external || eng.folder_) {
            isam::ExternalRef ref = tg.external ? tg.ext : folder_ref(tg.name);
            std::vector<Column> cols;
            for (auto& c : q.cols) {
                Column k;
                k.name = c.name;
                k.type = c.type;
                k.size = c.size;
                cols.push_back(k);
            }
            auto driver = isam::find_driver(ref.connect);
            Stmt st(db, q.sql);
            auto writer = driver->create_target(ref, cols);
            long long n = 0;
            std::vector<Value> row(cols.size());
            while (st.step()) {
                for (size_t i = 0; i < cols.size(); ++i) row[i] = st.column((int)i);
                writer->write(row);
                ++n;
            }
            writer->commit();
            return n;
        }
        check_new_table_name(tg.name);
        check_column_names(q.cols);
        exec_sql(db, create_table_sql(tg.name, q.cols));
        catalog_add(tg.name);
        exec_sql(db, "INSERT INTO main." + quote_ident(tg.name) + " " + q.sql);
        return changes();
    }

    long long run_create_table(const CreateTable& ct) {
        check_new_table_name(ct.table);
        std::vector<ColumnInfo> cols;
        for (auto& c : ct.columns) cols.push_back({c.name, c.type.type, c.type.size});
        check_column_names(cols);
        std::string sql = "CREATE TABLE main." + quote_ident(ct.table) + " (";
        for (size_t i = 0; i < ct.columns.size(); ++i) {
            if (i) sql += ", ";
            sql += quote_ident(cols[i].name) + " " + sqlite_column_decl(cols[i].type, cols[i].size);
            if (ct.columns[i].not_null || ct.columns[i].primary_key) sql += " NOT NULL";
        }
        exec_sql(db, sql + ")");
        catalog_add(ct.table);
        std::vector<std::string> pk;
        for (auto& c : ct.columns)
            if (c.primary_key) pk.push_back(c.name);
        if (!pk.empty()) {
            CreateIndex ci;
            ci.unique = true;
            ci.name = "PrimaryKey";
            ci.table = ct.table;
            ci.columns = pk;
            run_create_index(ci);
        }
        return 0;
    }

    const ColumnInfo* find_column(const std::vector<ColumnInfo>& cols, const std::string& name) {
        for (auto& c : cols)
            if (names_equal(c.name, name)) return &c;
        return nullptr;
    }

    long long run_create_index(const CreateIndex& ci) {
        auto cols = columns_of(ci.table);
        std::string table = stored_name(ci.table);
        for (auto& ix : indexes_of(table))
            if (names_equal(ix.jet_name, ci.name)) throw Error("索引“" + ci.name + "”已存在。");
        std::string sql = std::string("CREATE ") + (ci.unique ? "UNIQUE " : "") + "INDEX main." +
                          quote_ident(table + kIndexSep + ci.name) + " ON " + quote_ident(table) + " (";
        for (size_t i = 0; i < ci.columns.size(); ++i) {
            const ColumnInfo* c = find_column(cols, ci.columns[i]);
            if (!c) throw Error("在表“" + table + "”中找不到字段“" + ci.columns[i] + "”。");
            if (c->type == JetType::Memo || c->type == JetType::LongBinary)
                throw Error("不能在备注或 OLE 对象字段“" + c->name + "”上建立索引。");
            if (i) sql += ", ";
            sql += quote_ident(c->name);
        }
        exec_sql(db, sql + ")");
        return 0;
    }

    long long run_drop_index(const DropIndex& di) {
        require_table(di.table);
        for (auto& ix : indexes_of(stored_name(di.table)))
            if (names_equal(ix.jet_name, di.name)) {
                exec_sql(db, "DROP INDEX main." + quote_ident(ix.sqlite_name));
                return 0;
            }
        throw Error("在表“" + di.table + "”中没有名为“" + di.name + "”的索引。");
    }

    long long run_drop_table(const DropTable& dt) {
        require_table(dt.table);
        std::string t = stored_name(dt.table);
        exec_sql(db, "DROP TABLE main." + quote_ident(t));
        catalog_remove(t);
        return 0;
    }

    void number_rows(const std::string& table, const std::string& col) {
        // Rows numbered 1, 2, 3 ... in row order. Without gaps in the row ids that is the row id itself.
        Stmt st(db, "SELECT count(*), coalesce(min(rowid), 1), coalesce(max(rowid), 0) FROM main." + quote_ident(table));
        st.step();
        long long n = st.integer(0), lo = st.integer(1), hi = st.integer(2);
        if (hi - lo + 1 == n) {
            exec_sql(db, "UPDATE main." + quote_ident(table) + " SET " + quote_ident(col) + " = rowid - " +
                             std::to_string(lo - 1));
            return;
        }
        exec_sql(db, "UPDATE main." + quote_ident(table) + " SET " + quote_ident(col) +
                         " = r.n FROM (SELECT rowid AS rid, row_number() OVER (ORDER BY rowid) AS n FROM main." +
                         quote_ident(table) + ") AS r WHERE " + quote_ident(table) + ".rowid = r.rid");
    }

    long long run_alter(const AlterTable& a) {
        auto cols = columns_of(a.table);
        std::string table = stored_name(a.table);
        const ColumnInfo* existing = find_column(cols, a.column.name);
        if (a.action == AlterTable::Add) {
            if (existing) throw Error("字段“" + a.column.name + "”已存在于表“" + table + "”中。");
            if (a.column.type.type == JetType::AutoNumber)
                for (auto& c : cols)
                    if (c.type == JetType::AutoNumber) throw Error("一个表只能有一个自动编号字段。");
            exec_sql(db, "ALTER TABLE main." + quote_ident(table) + " ADD COLUMN " + quote_ident(a.column.name) + " " +
                             sqlite_column_decl(a.column.type.type, a.column.type.size));
            if (a.column.type.type == JetType::AutoNumber) number_rows(table, a.column.name);
            return 0;
        }
        if (!existing) throw Error("在表“" + table + "”中找不到字段“" + a.column.name + "”。");
        if (a.action == AlterTable::Drop) {
            for (auto& ix : indexes_of(table))
                for (auto& c : ix.cols)
                    if (names_equal(c, existing->name))
                        throw Error("不能删除字段“" + existing->name + "”：它是索引“" + ix.jet_name + "”的一部分。");
            if (cols.size() == 1) throw Error("不能删除表中唯一的字段“" + existing->name + "”。");
            exec_sql(db, "ALTER TABLE main." + quote_ident(table) + " DROP COLUMN " + quote_ident(existing->name));
            return 0;
        }
        // Alter column: the table is rebuilt with the values converted; one value that does not convert
        // fails the statement and leaves the table as it was.
        JetType to = a.column.type.type;
        int size = a.column.type.size;
        if (to == JetType::AutoNumber) to = JetType::Long;
        if (existing->type == to && (existing->size == size || !(to == JetType::Text || to == JetType::Binary)))
            return 0;
        std::vector<ColumnInfo> ncols = cols;
        std::string sel;
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i) sel += ", ";
            if (names_equal(cols[i].name, existing->name)) {
                ncols[i].type = to;
                ncols[i].size = size;
                sel += "tarnelo_convert(" + quote_ident(cols[i].name) + ", " + std::to_string((int)to) + ", " +
                       std::to_string(size) + ", " + std::to_string((int)cols[i].type) + ")";
            } else {
                sel += quote_ident(cols[i].name);
            }
        }
        auto idx = indexes_of(table);
        std::string tmp = "_tarnelo_rebuild";
        exec_sql(db, "DROP TABLE IF EXISTS main." + quote_ident(tmp));
        exec_sql(db, create_table_sql(tmp, ncols));
        exec_sql(db, "INSERT INTO main." + quote_ident(tmp) + " SELECT " + sel + " FROM main." + quote_ident(table) +
                         " ORDER BY rowid");
        exec_sql(db, "DROP TABLE main." + quote_ident(table));
        exec_sql(db, "ALTER TABLE main." + quote_ident(tmp) + " RENAME TO " + quote_ident(table));
        for (auto& ix : idx) exec_sql(db, ix.sql);
        return 0;
    }

    // Value for a column of type `c`: converted unless it already has the column's kind.
    std::string stored(const TExpr& v, const ColumnInfo& c) {
        if (v.cls == Cls::Null) return "NULL";
        std::string s = value_sql(v);
        auto integral = [](JetType t) {
            return t == JetType::Long || t == JetType::Integer || t == JetType::Byte || t == JetType::AutoNumber;
        };
        JetType vt = v.cond ? JetType::Bit : v.type;
        bool same = vt == c.type && c.type != JetType::Text && c.type != JetType::Binary;
        if (c.type == JetType::Text && vt == JetType::Text && v.size <= c.size) same = true;
        if (c.type == JetType::Memo && is_text_type(vt)) same = true;
        if (c.type == JetType::Double && (integral(vt) || vt == JetType::Single)) same = true;
        if (c.type == JetType::Long && (vt == JetType::Integer || vt == JetType::Byte || vt == JetType::AutoNumber)) same = true;
        if (c.type == JetType::AutoNumber && integral(vt)) same = true;
        if (same) return s;
        return "tarnelo_convert(" + s + ", " + std::to_string((int)c.type) + ", " + std::to_string(c.size) + ", " +
               std::to_string(v.cls == Cls::Date ? (int)JetType::DateTime : -1) + ")";
    }

    long long run_insert(const Insert& ins) {
        if (ins.target.external) throw Error("不能向外部数据库表追加记录。");
        auto cols = columns_of(ins.target.name);
        std::string table = stored_name(ins.target.name);
        std::vector<const ColumnInfo*> targets;
        if (ins.columns.empty()) {
            for (auto& c : cols) targets.push_back(&c);
        } else {
            for (auto& n : ins.columns) {
                const ColumnInfo* c = find_column(cols, n);
                if (!c) throw Error("INSERT INTO 语句包含未知字段名“" + n + "”。");
                for (auto* t : targets)
                    if (t == c) throw Error("字段“" + n + "”在 INSERT INTO 中出现了两次。");
                targets.push_back(c);
            }
        }
        const ColumnInfo* counter = nullptr;
        for (auto& c : cols)
            if (c.type == JetType::AutoNumber && std::find(targets.begin(), targets.end(), &c) == targets.end())
                counter = &c;
        std::string head = "INSERT INTO main." + quote_ident(table) + " (";
        for (size_t i = 0; i < targets.size(); ++i) head += (i ? ", " : "") + quote_ident(targets[i]->name);
        if (counter) head += (targets.empty() ? "" : ", ") + quote_ident(counter->name);
        head += ") ";
        std::string next_id = counter ? "(SELECT coalesce(max(" + quote_ident(counter->name) + "), 0) FROM main." +
                                            quote_ident(table) + ")"
                                      : "";
        Scope sc;
        long long n = 0;
        if (!ins.select) {
            for (auto& row : ins.rows) {
                if (row.size() != targets.size()) throw Error("INSERT INTO 语句中值的个数与字段的个数不同。");
                std::string sql = head + "VALUES (";
                for (size_t i = 0; i < row.size(); ++i) {
                    if (i) sql += ", ";
                    sql += stored(expr(*row[i], sc), *targets[i]);
                }
                if (counter) sql += (row.empty() ? "" : ", ") + next_id + " + 1";
                exec_sql(db, sql + ")");
                n += changes();
            }
            return n;
        }
        TSelect q = select_sql(*ins.select, nullptr, true);
        if (q.cols.size() != targets.size()) throw Error("INSERT INTO 语句中值的个数与字段的个数不同。");
        std::string sel = "SELECT ";
        for (size_t i = 0; i < targets.size(); ++i) {
            if (i) sel += ", ";
            TExpr v = typed("q." + quote_ident(q.cols[i].name), q.cols[i].type, q.cols[i].size);
            sel += stored(v, *targets[i]);
        }
        if (counter) sel += (targets.empty() ? "" : ", ") + next_id + " + row_number() OVER ()";
        exec_sql(db, head + sel + " FROM (" + q.sql + ") AS q");
        return changes();
    }

    // Column of an assignment: the source it belongs to and its column.
    std::pair<size_t, const ColumnInfo*> target_column(const Expr& e, const Scope& sc) {
        if (e.kind != ExprKind::Column) throw Error("SET 之后应为字段名。");
        size_t found = SIZE_MAX;
        const ColumnInfo* col = nullptr;
        for (size_t i = 0; i < sc.sources.size(); ++i) {
            auto& s = sc.sources[i];
            if (!e.table.empty() && !names_equal(s.alias, e.table)) continue;
            for (auto& c : s.cols)
                if (names_equal(c.name, e.text)) {
                    if (col) throw Error("字段“" + e.text + "”可能引用了 SQL 语句中 FROM 子句列出的多个表。");
                    found = i;
                    col = &c;
                }
        }
        if (!col) throw Error("参数不足：无法识别的字段“" + e.text + "”。");
        if (sc.sources[found].table.empty()) throw Error("操作必须使用一个可更新的查询。");
        return {found, col};
    }

    long long run_update(const Update& u) {
        Scope sc;
        std::string from = from_sql(u.tables, sc);
        struct Set { size_t src; const ColumnInfo* col; TExpr value; };
        std::vector<Set> sets;
        for (auto& a : u.sets) {
            auto [src, col] = target_column(*a.column, sc);
            sets.push_back({src, col, expr(*a.value, sc)});
        }
        std::string where = u.where ? cond_sql(expr(*u.where, sc)) : "";
        bool single = u.tables.size() == 1 && u.tables[0]->kind == TableRef::Named;
        if (single) {
            const Source& s = sc.sources[0];
            std::string sql = "UPDATE main." + quote_ident(s.table) + " AS " + s.ref + " SET ";
            for (size_t i = 0; i < sets.size(); ++i) {
                if (i) sql += ", ";
                sql += quote_ident(sets[i].col->name) + " = " + stored(sets[i].value, *sets[i].col);
            }
            if (!where.empty()) sql += " WHERE " + where;
            exec_sql(db, sql);
            return changes();
        }
        // Several tables: the rows of the join that match, with the new values, are taken first; each
        // changed row of a table then takes the values of its last matching join row.
        std::set<size_t> targets;
        for (auto& s : sets) targets.insert(s.src);
        std::string tmp = "_tarnelo_update" + std::to_string(++temp_counter);
        std::string sel = "SELECT ";
        std::string order;
        for (size_t i = 0; i < sc.sources.size(); ++i) {
            if (i) { sel += ", "; order += ", "; }
            std::string r = sc.sources[i].table.empty() ? "NULL" : sc.sources[i].ref + ".rowid";
            sel += r + " AS r" + std::to_string(i);
            order += "r" + std::to_string(i);
        }
        for (size_t i = 0; i < sets.size(); ++i) sel += ", " + stored(sets[i].value, *sets[i].col) + " AS v" + std::to_string(i);
        sel += " FROM " + from;
        if (!where.empty()) sel += " WHERE " + where;
        exec_sql(db, "CREATE TEMP TABLE " + quote_ident(tmp) + " AS SELECT * FROM (" + sel + ") ORDER BY " + order);
        temps.push_back(tmp);
        long long n = 0;
        for (size_t t : targets) {
            const Source& s = sc.sources[t];
            std::string r = "r" + std::to_string(t);
            std::string sql = "UPDATE main." + quote_ident(s.table) + " SET ";
            std::string cols = r;
            bool first = true;
            for (size_t i = 0; i < sets.size(); ++i) {
                if (sets[i].src != t) continue;
                if (!first) sql += ", ";
                first = false;
                sql += quote_ident(sets[i].col->name) + " = x.v" + std::to_string(i);
                cols += ", v" + std::to_string(i);
            }
            sql += " FROM (SELECT " + cols + " FROM temp." + quote_ident(tmp) + " WHERE rowid IN (SELECT max(rowid) FROM temp." +
                   quote_ident(tmp) + " WHERE " + r + " IS NOT NULL GROUP BY " + r + ")) AS x WHERE " +
                   quote_ident(s.table) + ".rowid = x." + r;
            exec_sql(db, sql);
            n += changes();
        }
        return n;
    }

    long long run_delete(const Delete& d) {
        Scope sc;
        std::string from = from_sql(d.from, sc);
        size_t target = SIZE_MAX;
        if (d.target.empty()) {
            if (sc.sources.size() != 1) throw Error("请指定包含要删除记录的表。");
            target = 0;
        } else {
            for (size_t i = 0; i < sc.sources.size(); ++i)
                if (names_equal(sc.sources[i].alias, d.target)) target = i;
            if (target == SIZE_MAX) throw Error("请指定包含要删除记录的表：“" + d.target + "”不在 FROM 子句中。");
        }
        const Source& s = sc.sources[target];
        if (s.table.empty()) throw Error("不能从指定的表中删除。");
        std::string where = d.where ? cond_sql(expr(*d.where, sc)) : "";
        if (d.from.size() == 1 && d.from[0]->kind == TableRef::Named) {
            std::string sql = "DELETE FROM main." + quote_ident(s.table) + " AS " + s.ref;
            if (!where.empty()) sql += " WHERE " + where;
            exec_sql(db, sql);
            return changes();
        }
        std::string sql = "DELETE FROM main." + quote_ident(s.table) + " WHERE rowid IN (SELECT " + s.ref +
                          ".rowid FROM " + from + (where.empty() ? "" : " WHERE " + where) + ")";
        exec_sql(db, sql);
        return changes();
    }

    long long dispatch(const Statement& st) {
        switch (st.index()) {
        case 0: {
            auto& s = *std::get<0>(st);
            if (!s.into) throw Error("内部错误：查询应以记录集打开。");
            return run_select_into(s);
        }
        case 1: return run_create_table(std::get<1>(st));
        case 2: return run_create_index(std::get<2>(st));
        case 3: return run_drop_index(std::get<3>(st));
        case 4: return run_drop_table(std::get<4>(st));
        case 5: return run_alter(std::get<5>(st));
        case 6: return run_insert(std::get<6>(st));
        case 7: return run_update(std::get<7>(st));
        default: return run_delete(std::get<8>(st));
        }
    }

    long long execute(const Statement& st) {
        exec_sql(db, "SAVEPOINT tarnelo_statement");
        try {
            long long n = dispatch(st);
            drop_temps();
            exec_sql(db, "RELEASE tarnelo_statement");
            return n;
        } catch (...) {
            temps.clear();
            sqlite3_exec(db, "ROLLBACK TO tarnelo_statement; RELEASE tarnelo_statement", nullptr, nullptr, nullptr);
            throw;
        }
    }
};

// ---------------------------------------------------------------------------------------------------------

namespace {

class StmtCursor : public Cursor {
public:
    StmtCursor(sqlite3* db, const std::string& sql, std::vector<ColumnInfo> cols, std::vector<std::string> temps)
        : db_(db), st_(db, sql), cols_(std::move(cols)), temps_(std::move(temps)) {}
    ~StmtCursor() override {
        sqlite3_reset(st_.get());
        for (auto& t : temps_) sqlite3_exec(db_, ("DROP TABLE IF EXISTS temp." + quote_ident(t)).c_str(), nullptr, nullptr, nullptr);
    }
    const std::vector<ColumnInfo>& columns() const override { return cols_; }
    bool next(std::vector<Value>& row) override {
        if (done_) return false;
        if (!st_.step()) { done_ = true; return false; }
        row.resize(cols_.size());
        for (size_t i = 0; i < cols_.size(); ++i) row[i] = st_.column((int)i);
        return true;
    }

private:
    sqlite3* db_;
    Stmt st_;
    std::vector<ColumnInfo> cols_;
    std::vector<std::string> temps_;
    bool done_ = false;
};

class EmptyCursor : public Cursor {
public:
    const std::vector<ColumnInfo>& columns() const override { return cols_; }
    bool next(std::vector<Value>&) override { return false; }

private:
    std::vector<ColumnInfo> cols_;
};

sqlite3* open_db(const std::string& path, int flags) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string m = sqlite_error_text(db, rc);
        sqlite3_close_v2(db);
        throw Error(m);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    register_engine_functions(db);
    return db;
}

}  // namespace

std::unique_ptr<Engine> Engine::open_file(const std::string& path) {
    struct stat_guard {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw Error("找不到文件“" + path + "”。");
    std::fclose(f);
    std::unique_ptr<Engine> e(new Engine());
    e->db_ = open_db(path, SQLITE_OPEN_READWRITE);
    e->impl_ = std::make_unique<Impl>(*e);
    try {
        exec_sql(e->db_, "PRAGMA foreign_keys = OFF");
        exec_sql(e->db_, std::string("CREATE TABLE IF NOT EXISTS main.") + kCatalog +
                             " (name TEXT PRIMARY KEY COLLATE NOCASE, seq INTEGER)");
    } catch (const Error&) {
        throw Error("无法识别的数据库格式“" + path + "”。");
    }
    return e;
}

std::unique_ptr<Engine> Engine::open_folder(const isam::ConnectInfo& folder) {
    std::unique_ptr<Engine> e(new Engine());
    e->db_ = open_db(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    e->folder_ = folder;
    e->impl_ = std::make_unique<Impl>(*e);
    exec_sql(e->db_, std::string("CREATE TABLE main.") + kCatalog + " (name TEXT PRIMARY KEY COLLATE NOCASE, seq INTEGER)");
    return e;
}

Engine::~Engine() {
    impl_.reset();
    if (db_) sqlite3_close_v2(db_);
}

long long Engine::execute(std::string_view sql) {
    Statement st = parse_statement(sql);
    if (st.index() == 0 && !std::get<0>(st)->into) {
        // A select without INTO run as a statement: checked and run, rows dropped.
        auto c = query(sql);
        std::vector<Value> row;
        while (c->next(row)) {}
        return 0;
    }
    return impl_->execute(st);
}

std::unique_ptr<Cursor> Engine::query(std::string_view sql) {
    Statement st = parse_statement(sql);
    if (st.index() != 0 || std::get<0>(st)->into) {
        impl_->execute(st);
        return std::make_unique<EmptyCursor>();
    }
    try {
        TSelect q = impl_->select_sql(*std::get<0>(st), nullptr, true);
        auto temps = std::move(impl_->temps);
        impl_->temps.clear();
        return std::make_unique<StmtCursor>(db_, q.sql, q.cols, std::move(temps));
    } catch (...) {
        impl_->drop_temps();
        throw;
    }
}

std::unique_ptr<Cursor> Engine::open_table(const std::string& table) {
    if (folder_) return query("select * from [" + table + "]");
    auto cols = impl_->columns_of(table);
    std::vector<ColumnInfo> out = cols;
    for (auto& c : out)
        if (c.type == JetType::AutoNumber) c.type = JetType::AutoNumber;
    return std::make_unique<StmtCursor>(db_, "SELECT * FROM main." + quote_ident(impl_->stored_name(table)), out,
                                        std::vector<std::string>{});
}

std::string Engine::query_plan(std::string_view sql) {
    Statement st = parse_statement(sql);
    if (st.index() != 0) throw Error("只有查询有执行计划。");
    std::string plan;
    try {
        TSelect q = impl_->select_sql(*std::get<0>(st), nullptr, true);
        Stmt ex(db_, "EXPLAIN QUERY PLAN " + q.sql);
        while (ex.step()) plan += ex.text(3) + "\n";
    } catch (...) {
        impl_->drop_temps();
        throw;
    }
    impl_->drop_temps();
    return plan;
}

std::vector<std::string> Engine::tables() {
    std::vector<std::string> out;
    Stmt st(db_, std::string("SELECT m.name FROM main.sqlite_master m LEFT JOIN main.") + kCatalog +
                     " c ON c.name = m.name WHERE m.type = 'table' ORDER BY c.seq IS NULL, c.seq, m.rowid");
    while (st.step()) {
        std::string n = st.text(0);
        if (!internal_name(n)) out.push_back(n);
    }
    return out;
}

bool Engine::has_table(const std::string& table) { return impl_->table_exists(table); }

std::vector<ColumnInfo> Engine::table_columns(const std::string& table) { return impl_->columns_of(table); }

std::vector<std::string> Engine::table_indexes(const std::string& table) {
    std::vector<std::string> out;
    for (auto& ix : impl_->indexes_of(table)) out.push_back(ix.jet_name);
    return out;
}

}  // namespace tarnelo::engine::sql
