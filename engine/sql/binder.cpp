// Name binding and Jet typing: the sources of a FROM clause gathered into a scope, column names bound to a
// source (inner scopes first), and the Jet types of operands with the rules for mixing them.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

#include "engine/functions/jet_functions.h"
#include "engine/isam/driver.h"
#include "engine/sql/engine_impl.h"
#include "engine/sql/parser.h"
#include "engine/sql/row_pipeline.h"
#include "engine/sql/source_table.h"
#include "engine/sql/sqlite_util.h"

namespace tarnelo::engine::sql {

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
    if (e.cond) return "(-(" + e.sql + "))";
    return e.sql;
}

std::string cond_sql(const TExpr& e) {
    if (e.cond) return e.sql;
    if (e.cls == Cls::Null) return "NULL";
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
    return "jet_text(" + value_sql(e) + ", " + (e.cls == Cls::Date ? "1" : "0") + ")";
}

TExpr number_literal(const std::string& text) {
    assert(!text.empty());
    std::string t = text;
    if (t[0] == '.') t = "0" + t;
    bool integral = t.find_first_of(".eE") == std::string::npos;
    if (integral && t.size() < 19) {
        long long v = std::stoll(t);
        TExpr r = typed(std::to_string(v), v >= -2147483648LL && v <= 2147483647LL ? JetType::Long : JetType::Double);
        if (r.type == JetType::Double) r.sql = real_literal((double)v);
        return r;
    }
    double d = std::strtod(t.c_str(), nullptr);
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
    if (e.cls == Cls::Text && !e.column) return "(" + value_sql(e) + kTextCollate + ")";
    return value_sql(e);
}

std::string sort_key_sql(const TExpr& e) { return key_sql(e); }

const ColumnInfo* find_column(const std::vector<ColumnInfo>& cols, const std::string& name) {
    for (auto& c : cols)
        if (names_equal(c.name, name)) return &c;
    return nullptr;
}

bool rowid_usable(const std::vector<ColumnInfo>& cols) {
    for (auto& c : cols)
        if (names_equal(c.name, "rowid") || names_equal(c.name, "oid") || names_equal(c.name, "_rowid_")) return false;
    return true;
}

// ---- sources

isam::ExternalRef Engine::Impl::folder_ref(const std::string& name) {
    assert(eng.folder_);
    isam::ExternalRef r;
    r.connect = *eng.folder_;
    r.object = name;
    auto p = r.object.rfind('#');
    if (p != std::string::npos) r.object[p] = '.';
    return r;
}

long long Engine::Impl::insert_rows(std::unique_ptr<isam::RowReader> reader, const std::string& table, size_t n) {
    // Rows go in several to a statement, which saves SQLite the start and end of one run per row.
    const size_t per_insert = std::max<size_t>(1, std::min<size_t>(64, 4096 / std::max<size_t>(n, 1)));
    auto insert_of = [&](size_t rows) {
        std::string one = "(";
        for (size_t i = 0; i < n; ++i) one += i ? ", ?" : "?";
        one += ")";
        std::string sql = "INSERT INTO " + table + " VALUES ";
        for (size_t r = 0; r < rows; ++r) sql += (r ? ", " : "") + one;
        return sql;
    };
    Stmt many(db, insert_of(per_insert));
    std::unique_ptr<Stmt> single;
    // The source is parsed on a worker thread while its rows are stored here.
    PrefetchReader source(std::move(reader));
    std::vector<std::vector<Value>> rows(per_insert);
    const Value null;
    long long count = 0;
    for (;;) {
        size_t got = 0;
        while (got < per_insert && source.next(rows[got])) ++got;
        if (got == per_insert) {
            for (size_t r = 0; r < got; ++r)
                for (size_t i = 0; i < n; ++i)
                    many.bind_view((int)(r * n + i + 1), i < rows[r].size() ? rows[r][i] : null);
            many.step();
            many.rewind();
        } else {
            if (got && !single) single = std::make_unique<Stmt>(db, insert_of(1));
            for (size_t r = 0; r < got; ++r) {
                for (size_t i = 0; i < n; ++i) single->bind_view((int)i + 1, i < rows[r].size() ? rows[r][i] : null);
                single->step();
                single->rewind();
            }
        }
        count += got;
        if (got < per_insert) break;
    }
    return count;
}

std::string Engine::Impl::load_external(const isam::ExternalRef& ref, const std::string& alias, Scope& sc) {
    const bool stream = std::exchange(scanned_once, false);
    auto driver = isam::find_driver(ref.connect);
    auto reader = driver->open_source(ref);
    const auto& cols = reader->columns();
    if (cols.empty()) throw Error("外部表“" + ref.object + "”中没有列。");
    // A Jet table holds at most 255 fields, and each name once.
    if (cols.size() > 255)
        throw Error("外部表“" + ref.object + "”有 " + std::to_string(cols.size()) +
                    " 列，超过了 255 列：Jet 的表最多 255 个字段（" + ref.connect.database() + "）。");
    for (size_t i = 0; i < cols.size(); ++i)
        for (size_t k = 0; k < i; ++k)
            if (names_equal(cols[i].name, cols[k].name))
                throw Error("外部表“" + ref.object + "”中有两列都名为“" + cols[i].name + "”（" +
                            ref.connect.database() + "）。");
    std::string tname = "_tarnelo_ext" + std::to_string(++temp_counter);
    Source s;
    for (auto& c : cols) s.cols.push_back({c.name, c.type, c.size});
    // A text file scanned once is read straight by the statement; a text column of it gives texts only, as
    // the copy would hold them.
    const bool straight = stream && !defer_external && driver->name() == "text" &&
                          std::all_of(cols.begin(), cols.end(), [](const Column& c) {
                              return c.type == JetType::Text || c.type == JetType::Memo;
                          });
    if (straight) {
        std::vector<Column> declared = cols;
        create_source_table(
            db, tname, {std::move(declared), std::move(reader), [driver, ref] { return driver->open_source(ref); }});
        temps.push_back(tname);
    } else {
        std::string create = "CREATE TEMP TABLE " + quote_ident(tname) + " (";
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i) create += ", ";
            create += quote_ident(cols[i].name) + " " + sqlite_column_decl(cols[i].type, cols[i].size);
        }
        exec_sql(db, create + ")");
        temps.push_back(tname);
        if (defer_external && !deferred_rows)
            deferred_rows = std::move(reader);
        else
            insert_rows(std::move(reader), "temp." + quote_ident(tname), s.cols.size());
    }
    s.alias = alias.empty() ? ref.object : alias;
    s.ref = quote_ident(s.alias);
    sc.sources.push_back(s);
    // The temporary table under the source's name.
    return "temp." + quote_ident(tname) + " AS " + s.ref;
}

std::string Engine::Impl::table_ref(const TableRef& t, Scope& sc) {
    switch (t.kind) {
    case TableRef::Named: {
        if (eng.folder_) return load_external(folder_ref(t.name), t.alias.empty() ? t.name : t.alias, sc);
        Source s;
        s.table = stored_name(t.name);
        s.cols = columns_of(t.name, &s.rowid_counter);
        s.alias = t.alias.empty() ? t.name : t.alias;
        s.ref = quote_ident(s.alias);
        for (auto& o : sc.sources)
            if (names_equal(o.alias, s.alias))
                throw Error("FROM 子句中的表“" + s.alias + "”出现了两次，请为其中一个取别名。");
        sc.sources.push_back(s);
        if (defer_indexes)
            deferred_index_tables.push_back(s.table);
        else
            build_pending_indexes(s.table);
        return "main." + quote_ident(s.table) + " AS " + s.ref;
    }
    case TableRef::External: return load_external(t.ext, t.alias, sc);
    case TableRef::Subquery: {
        assert(t.sub);
        ++derived_depth;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{derived_depth};
        TSelect sub = select_sql(*t.sub, sc.parent);
        Source s;
        s.alias = t.alias.empty() ? "Query" + std::to_string(++temp_counter) : t.alias;
        s.ref = quote_ident(s.alias);
        s.cols = sub.cols;
        sc.sources.push_back(s);
        return "(" + sub.sql + ") AS " + s.ref;
    }
    case TableRef::Join: {
        assert(t.left && t.right && t.on);
        std::string l = table_ref(*t.left, sc);
        std::string r = table_ref(*t.right, sc);
        TExpr on = expr(*t.on, sc);
        const char* kw = t.join == JoinType::Left    ? " LEFT JOIN "
                         : t.join == JoinType::Right ? " RIGHT JOIN "
                                                     : " JOIN ";
        return "(" + l + kw + r + " ON " + cond_sql(on) + ")";
    }
    }
    return {};
}

std::string Engine::Impl::from_sql(const std::vector<std::unique_ptr<TableRef>>& from, Scope& sc) {
    // The only table of an outermost FROM is scanned once by the statement.
    scanned_once = sc.parent == nullptr && derived_depth == 0 && from.size() == 1 &&
                   (from[0]->kind == TableRef::External || (from[0]->kind == TableRef::Named && eng.folder_));
    std::string out;
    for (size_t i = 0; i < from.size(); ++i) {
        if (i) out += ", ";
        out += table_ref(*from[i], sc);
    }
    return out;
}

// ---- names

TExpr Engine::Impl::column(const Expr& e, const Scope& sc) {
    assert(e.kind == ExprKind::Column);
    for (const Scope* s = &sc; s; s = s->parent) {
        const Source* found = nullptr;
        const ColumnInfo* col = nullptr;
        for (auto& src : s->sources) {
            if (!e.table.empty() && !names_equal(src.alias, e.table)) continue;
            for (auto& c : src.cols)
                if (names_equal(c.name, e.text)) {
                    if (found) throw Error("字段“" + e.text + "”可能引用了 SQL 语句中 FROM 子句列出的多个表。");
                    found = &src;
                    col = &c;
                }
        }
        if (found) {
            found->used = true;
            TExpr t = typed(column_sql(*found, *col), col->type, col->size);
            t.column = true;
            t.qualifier = found->alias;
            t.name = col->name;
            return t;
        }
        if (e.table.empty() && s->outputs) {
            for (auto& o : *s->outputs)
                if (names_equal(o.first, e.text)) {
                    if (s->inline_outputs) return o.second;
                    TExpr t = o.second;
                    t.sql = quote_ident(o.first);
                    t.cond = false;
                    return t;
                }
        }
    }
    std::string shown = e.table.empty() ? e.text : "[" + e.table + "].[" + e.text + "]";
    throw Error("参数不足：无法识别的字段或参数“" + shown + "”。");
}

std::pair<size_t, const ColumnInfo*> Engine::Impl::target_column(const Expr& e, const Scope& sc) {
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
    sc.sources[found].used = true;
    return {found, col};
}

void Engine::Impl::check_comparable(TExpr& a, TExpr& b, const Expr& ea, const Expr& eb) {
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

}  // namespace tarnelo::engine::sql
