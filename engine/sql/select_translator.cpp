// A select to SQLite SQL: its output columns with Jet's names and types, WHERE, GROUP BY, HAVING, ORDER BY
// (which may name the outputs), TOP n [PERCENT] with the rows that tie with the last one, UNION [ALL].
#include <algorithm>
#include <cassert>
#include <functional>
#include <set>
#include <utility>

#include "engine/sql/fast_paths.h"
#include "engine/sql/translator.h"
#include "platform/text/ascii.h"

namespace tarnelo::engine::sql {

namespace {

// Output names: a name already used in the list gets its table + "_" + name, then a number.
void unique_names(std::vector<std::string>& names, const std::vector<std::string>& qualifiers) {
    std::set<std::string> used;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string n = names[i];
        if (used.count(text::ascii_lower(n)) && !qualifiers[i].empty()) n = qualifiers[i] + "_" + names[i];
        if (used.count(text::ascii_lower(n))) {
            std::string base = n;
            for (int k = 1; used.count(text::ascii_lower(n)); ++k) n = base + std::to_string(k);
        }
        used.insert(text::ascii_lower(n));
        names[i] = n;
    }
}

// Names of the translator's own columns: the engine's mark keeps them apart from every name a user writes.
std::string hidden(const std::string& n) { return quote_ident(kEngineMark + n); }

// An ORDER BY key as written; a bare number would be read by SQLite as a column position.
std::string order_key(const TExpr& e, const Expr& written) {
    std::string v = sort_key_sql(e);
    return written.kind == ExprKind::Number ? "(" + v + " + 0)" : v;
}

// The column of a union that holds a column of each of two parts.
ColumnInfo widened(const ColumnInfo& a, const ColumnInfo& b) {
    ColumnInfo r = a;
    Cls ca = cls_of(a.type), cb = cls_of(b.type);
    if (a.type == b.type) {
        r.size = std::max(a.size, b.size);
    } else if (ca == Cls::Text && cb == Cls::Text) {
        r.type = a.type == JetType::Memo || b.type == JetType::Memo ? JetType::Memo : JetType::Text;
        r.size = r.type == JetType::Memo ? 0 : std::max(a.size, b.size);
    } else if ((ca == Cls::Num || ca == Cls::Bool) && (cb == Cls::Num || cb == Cls::Bool)) {
        const ColumnInfo& w = numeric_rank(a.type) >= numeric_rank(b.type) ? a : b;
        r.type = w.type;
        bool mixed_currency = (a.type == JetType::Currency || b.type == JetType::Currency) && numeric_rank(w.type) > 4;
        if (mixed_currency || w.type == JetType::Decimal) r.type = JetType::Double;
    } else if ((ca == Cls::Date || ca == Cls::Num) && (cb == Cls::Date || cb == Cls::Num)) {
        r.type = JetType::Double;
    } else if (ca == Cls::Bin && cb == Cls::Bin) {
        r.type = JetType::LongBinary;
    } else {
        // Text with anything else: the other values as their text.
        r.type = a.type == JetType::Memo || b.type == JetType::Memo ? JetType::Memo : JetType::Text;
    }
    if (r.type == JetType::Text)
        r.size = r.size > 0 && r.size <= 255 ? r.size : 255;
    else if (r.type != JetType::Binary)
        r.size = (int)ado_defined_size(r.type, 0);
    if (r.type == JetType::Memo || r.type == JetType::LongBinary) r.size = 0;
    return r;
}

}  // namespace

TSelect Translator::select_sql(const Select& s, const Scope* parent) {
    // A subquery inside an aggregate's argument may hold aggregates of its own.
    bool outer_aggregate = ctx_.in_aggregate;
    ctx_.in_aggregate = false;
    struct Restore {
        bool& f;
        bool v;
        ~Restore() { f = v; }
    } restore{ctx_.in_aggregate, outer_aggregate};
    TSelect out = s.unions.empty() ? select_core(s, parent, true) : union_sql(s, parent);
    if (out.sql.size() > (size_t)400 * 1024 * 1024) throw Error("语句太长或太复杂。");
    return out;
}

// The items of a select list with their output names, * and t.* expanded.
struct Translator::Items {
    std::vector<TExpr> exprs;
    std::vector<std::string> names;
    std::string list;                                    // the select list's SQL
    std::vector<std::pair<std::string, TExpr>> outputs;  // for ORDER BY
};

Translator::Items Translator::select_items(const Select& s, const Scope& sc) {
    Items out;
    std::vector<std::string> quals;
    int expr_no = 1000;
    for (auto& it : s.items) {
        if (!it.expr) {
            bool any = false;
            for (auto& src : sc.sources) {
                if (!it.star_table.empty() && !text::ascii_iequals(src.alias, it.star_table)) continue;
                any = true;
                for (auto& c : src.cols) {
                    TExpr t = typed(column_sql(src, c), c.type, c.size);
                    t.column = true;
                    out.exprs.push_back(t);
                    out.names.push_back(c.name);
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
        out.exprs.push_back(t);
        if (!it.alias.empty())
            out.names.push_back(it.alias);
        else if (t.column)
            out.names.push_back(t.name);
        else
            out.names.push_back("Expr" + std::to_string(expr_no++));
        quals.push_back(t.column ? t.qualifier : std::string());
    }
    unique_names(out.names, quals);
    for (size_t i = 0; i < out.exprs.size(); ++i) {
        if (i) out.list += ", ";
        out.list += key_sql(out.exprs[i]) + " AS " + quote_ident(out.names[i]);
        out.outputs.emplace_back(out.names[i], out.exprs[i]);
    }
    return out;
}

// The column a select gives for an item: a condition is Yes/No, a bare Null text.
static ColumnInfo output_column(const std::string& name, const TExpr& e) {
    ColumnInfo c;
    c.name = name;
    c.type = e.cond ? JetType::Bit : e.type;
    if (c.type == JetType::AutoNumber) c.type = JetType::Long;
    c.size = e.cls == Cls::Null ? 255 : e.size;
    if (e.cls == Cls::Null) c.type = JetType::Text;
    if (c.type == JetType::Text && (c.size <= 0 || c.size > 255)) c.size = 255;
    return c;
}

std::string Translator::where_sql(const Expr& where, const Scope& sc) {
    // The conjuncts of WHERE are where a Null is as good as False.
    std::vector<const Expr*> conjuncts;
    std::function<void(const Expr&)> split = [&](const Expr& x) {
        if (x.kind == ExprKind::Binary && x.text == "and") {
            split(*x.args[0]);
            split(*x.args[1]);
        } else {
            conjuncts.push_back(&x);
        }
    };
    split(where);
    for (auto* c : conjuncts) ctx_.where_conjuncts.insert(c);
    std::string w = cond_sql(expr(where, sc));
    for (auto* c : conjuncts) ctx_.where_conjuncts.erase(c);
    return w;
}

TSelect Translator::select_core(const Select& s, const Scope* parent, bool ordered) {
    // Asked for by the NOT IN around this select: the row test of NOT EXISTS instead of the values.
    const std::string exists_value = std::move(ctx_.not_in_value);
    ctx_.not_in_value.clear();
    Scope sc;
    sc.parent = parent;
    // A select that may run through hash tables builds its tables' pending indexes only if it does not.
    const bool may_hash = may_take_hash_path(s, parent, ctx_);
    const size_t hashed_before = ctx_.hash_paths ? hash_paths_made(*ctx_.hash_paths) : 0;
    ctx_.deferred_index_tables.clear();
    ctx_.defer_indexes = may_hash;
    std::string from;
    try {
        from = from_sql(s.from, sc);
    } catch (...) {
        ctx_.defer_indexes = false;
        throw;
    }
    ctx_.defer_indexes = false;
    const std::vector<std::string> deferred = std::exchange(ctx_.deferred_index_tables, {});
    const Items items = select_items(s, sc);
    TSelect out;
    for (size_t i = 0; i < items.exprs.size(); ++i) {
        out.cols.push_back(output_column(items.names[i], items.exprs[i]));
        out.untyped.push_back(items.exprs[i].cls == Cls::Null);
    }
    std::string rest;
    if (!from.empty()) rest += " FROM " + from;
    if (s.where) {
        const std::string w = where_sql(*s.where, sc);
        rest += " WHERE " + w;
        if (auto hashed = hashed_join(s, sc, w, ctx_)) rest = std::move(*hashed);
    }
    if (may_hash && hash_paths_made(*ctx_.hash_paths) == hashed_before)
        for (auto& t : deferred) build_pending_indexes(ctx_.db, catalog_, t);
    if (!exists_value.empty()) {
        out.sql = not_exists_select(items.exprs[0], exists_value, rest, s.where != nullptr);
        return out;
    }
    if (!s.group_by.empty()) {
        rest += " GROUP BY ";
        for (size_t i = 0; i < s.group_by.size(); ++i) {
            if (i) rest += ", ";
            rest += key_sql(expr(*s.group_by[i], sc));
        }
    }
    if (s.having) rest += " HAVING " + cond_sql(expr(*s.having, sc));
    if (auto hashed = hashed_distinct(s, sc, from, items.exprs, items.names, catalog_, ctx_)) {
        out.sql = std::move(*hashed);
        return out;
    }
    if (first_rows_form(s, sc, items.exprs, catalog_)) {
        out.sql = first_rows_sql(sc, items.exprs, items.names, from);
        return out;
    }
    order_and_top(s, sc, items, rest, ordered, out);
    return out;
}

void Translator::order_and_top(const Select& s, const Scope& sc, const Items& items, const std::string& rest,
                               bool ordered, TSelect& out) {
    std::string select = s.distinct ? "SELECT DISTINCT " : "SELECT ";
    std::string list = items.list;
    bool order = ordered && !s.order_by.empty();
    // The ORDER BY keys, naming the outputs or (inline) giving the outputs' expressions.
    auto keys = [&](bool inline_outputs) {
        Scope osc = sc;
        osc.outputs = &items.outputs;
        osc.inline_outputs = inline_outputs;
        std::vector<std::string> out_keys;
        for (auto& o : s.order_by) out_keys.push_back(order_key(expr(*o.expr, osc), *o.expr));
        return out_keys;
    };
    auto direction = [&](size_t i) { return s.order_by[i].desc ? " DESC" : ""; };
    if (s.top < 0 || (!order && !s.top_percent)) {
        out.sql = select + list + rest;
        if (order) {
            auto k = keys(false);
            out.sql += " ORDER BY ";
            for (size_t i = 0; i < k.size(); ++i) out.sql += (i ? ", " : "") + k[i] + direction(i);
        }
        if (s.top >= 0) out.sql += " LIMIT " + std::to_string(s.top);
        return;
    }
    // TOP with ORDER BY keeps the rows that tie with the last one: the rows ranked by the keys (carried as
    // hidden columns), those of rank n or better kept. TOP n PERCENT keeps ceil(rows * n / 100) that way.
    std::string window = "row_number() OVER ()";
    if (order) {
        auto k = keys(true);
        window = "rank() OVER (ORDER BY ";
        for (size_t i = 0; i < k.size(); ++i) {
            list += ", " + k[i] + " AS " + hidden("k" + std::to_string(i));
            window += (i ? ", " : "") + hidden("k" + std::to_string(i)) + direction(i);
        }
        window += ")";
    }
    std::string limit = std::to_string(s.top);
    if (s.top_percent) {
        window += " AS " + hidden("rank") + ", count(*) OVER () AS " + hidden("count");
        limit = "(" + hidden("count") + " * " + std::to_string(std::min(s.top, 100LL)) + " + 99) / 100";
    } else {
        window += " AS " + hidden("rank");
    }
    std::string visible;
    for (size_t i = 0; i < items.names.size(); ++i) visible += (i ? ", " : "") + quote_ident(items.names[i]);
    out.sql = "SELECT " + visible + " FROM (SELECT *, " + window + " FROM (" + select + list + rest + ")) WHERE " +
              hidden("rank") + " <= " + limit + (order ? " ORDER BY " + hidden("rank") : "");
}

TSelect Translator::union_sql(const Select& s, const Scope* parent) {
    std::vector<TSelect> parts;
    parts.push_back(select_core(s, parent, false));
    bool distinct = false;
    for (auto& u : s.unions) {
        assert(u.select && u.select->unions.empty() && u.select->order_by.empty());
        parts.push_back(select_core(*u.select, parent, false));
        if (parts.back().cols.size() != parts[0].cols.size()) throw Error("联合查询的两个选定表或查询中的列数不匹配。");
        distinct = distinct || !u.all;
    }
    TSelect out = parts[0];
    for (size_t k = 1; k < parts.size(); ++k)
        for (size_t j = 0; j < out.cols.size(); ++j) {
            const ColumnInfo& c = parts[k].cols[j];
            if (parts[k].untyped[j]) continue;
            if (out.untyped[j])
                out.cols[j] = {out.cols[j].name, c.type, c.size};
            else
                out.cols[j] = widened(out.cols[j], c);
            out.untyped[j] = false;
        }
    // Each part under the union's column types; the first names the columns and, when rows are made distinct,
    // gives the keys their comparison.
    std::string sql;
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) sql += s.unions[k - 1].all ? " UNION ALL " : " UNION ";
        sql += "SELECT ";
        for (size_t j = 0; j < out.cols.size(); ++j) {
            const ColumnInfo& from = parts[k].cols[j];
            TExpr v = typed(quote_ident(from.name), from.type, from.size);
            if (parts[k].untyped[j]) v.cls = Cls::Null;
            if (is_text_type(out.cols[j].type) && v.cls != Cls::Text) v = typed(text_operand(v), out.cols[j].type);
            if (j) sql += ", ";
            sql += k == 0 && distinct ? key_sql(v) : value_sql(v);
            if (k == 0) sql += " AS " + quote_ident(out.cols[j].name);
        }
        sql += " FROM (" + parts[k].sql + ")";
    }
    if (s.order_by.empty()) {
        out.sql = std::move(sql);
        return out;
    }
    // ORDER BY names the columns of the union.
    Scope sc;
    sc.parent = parent;
    Source u;
    u.ref = hidden("union");
    u.cols = out.cols;
    sc.sources.push_back(u);
    out.sql = "SELECT * FROM (" + sql + ") AS " + u.ref + " ORDER BY ";
    for (size_t i = 0; i < s.order_by.size(); ++i) {
        const Expr& k = *s.order_by[i].expr;
        out.sql += (i ? ", " : "") + order_key(expr(k, sc), k) + (s.order_by[i].desc ? " DESC" : "");
    }
    return out;
}

}  // namespace tarnelo::engine::sql
