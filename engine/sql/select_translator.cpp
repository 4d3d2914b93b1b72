// A select to SQLite SQL: its output columns with Jet's names and types, WHERE, GROUP BY, HAVING, ORDER BY
// (which may name the outputs), TOP n [PERCENT] with the rows that tie with the last one, UNION [ALL].
#include <algorithm>
#include <cassert>
#include <functional>
#include <set>
#include <utility>

#include "engine/sql/engine_impl.h"

namespace tarnelo::engine::sql {

namespace {

// Output names: a name already used in the list gets its table + "_" + name, then a number.
void unique_names(std::vector<std::string>& names, const std::vector<std::string>& qualifiers) {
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

// Names of the translator's own columns: a leading unit separator keeps them apart from every name a user writes.
std::string hidden(const std::string& n) { return quote_ident("\x1f" + n); }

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

bool Engine::Impl::first_rows_form(const Select& s, const Scope& sc, const std::vector<TExpr>& items) {
    if (!s.distinct || s.from.size() != 1 || s.from[0]->kind != TableRef::Named || sc.sources.size() != 1 ||
        sc.sources[0].table.empty() || s.where || !s.group_by.empty() || s.having || !s.order_by.empty() ||
        s.top >= 0 || !s.unions.empty() || items.empty())
        return false;
    const Source& src = sc.sources[0];
    if (!rowid_usable(src.cols)) return false;
    std::set<std::string> names;
    for (auto& it : items) {
        if (!it.column || !names_equal(it.qualifier, src.alias)) return false;
        names.insert(lower(it.name));
    }
    // An index that holds every column may give the rows in its own order; that form stays as it is.
    for (auto& ix : indexes_of(src.table)) {
        size_t held = 0;
        for (auto& c : ix.cols) held += names.count(lower(c));
        if (held == names.size()) return false;
    }
    return true;
}

TSelect Engine::Impl::select_sql(const Select& s, const Scope* parent) {
    // A subquery inside an aggregate's argument may hold aggregates of its own.
    bool outer_aggregate = in_aggregate;
    in_aggregate = false;
    struct Restore {
        bool& f;
        bool v;
        ~Restore() { f = v; }
    } restore{in_aggregate, outer_aggregate};
    TSelect out = s.unions.empty() ? select_core(s, parent, true) : union_sql(s, parent);
    if (out.sql.size() > (size_t)400 * 1024 * 1024) throw Error("语句太长或太复杂。");
    return out;
}

TSelect Engine::Impl::select_core(const Select& s, const Scope* parent, bool ordered) {
    // Asked for by the NOT IN around this select: the row test of NOT EXISTS instead of the values.
    const std::string exists_value = std::move(not_in_value);
    not_in_value.clear();
    Scope sc;
    sc.parent = parent;
    // A select that may run through hash tables builds no pending index unless it does not.
    const bool may_hash = may_take_hash_path(s, parent);
    const size_t hashed_before = hash_paths_made(*hash_paths);
    deferred_index_tables.clear();
    defer_indexes = may_hash;
    std::string from;
    try {
        from = from_sql(s.from, sc);
    } catch (...) {
        defer_indexes = false;
        throw;
    }
    defer_indexes = false;
    const std::vector<std::string> deferred = std::exchange(deferred_index_tables, {});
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
                    TExpr t = typed(column_sql(src, c), c.type, c.size);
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
        if (!it.alias.empty())
            names.push_back(it.alias);
        else if (t.column)
            names.push_back(t.name);
        else
            names.push_back("Expr" + std::to_string(expr_no++));
        quals.push_back(t.column ? t.qualifier : std::string());
    }
    unique_names(names, quals);
    TSelect out;
    std::string list;
    std::vector<std::pair<std::string, TExpr>> outputs;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) list += ", ";
        list += key_sql(items[i]) + " AS " + quote_ident(names[i]);
        ColumnInfo c;
        c.name = names[i];
        c.type = items[i].cond ? JetType::Bit : items[i].type;
        if (c.type == JetType::AutoNumber) c.type = JetType::Long;
        c.size = items[i].cls == Cls::Null ? 255 : items[i].size;
        if (items[i].cls == Cls::Null) c.type = JetType::Text;
        if (c.type == JetType::Text && (c.size <= 0 || c.size > 255)) c.size = 255;
        out.cols.push_back(c);
        out.untyped.push_back(items[i].cls == Cls::Null);
        outputs.emplace_back(names[i], items[i]);
    }
    std::string rest;
    if (!from.empty()) rest += " FROM " + from;
    if (s.where) {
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
        split(*s.where);
        for (auto* c : conjuncts) where_conjuncts.insert(c);
        std::string w = cond_sql(expr(*s.where, sc));
        for (auto* c : conjuncts) where_conjuncts.erase(c);
        rest += " WHERE " + w;
        if (auto hashed = hashed_join(s, sc, w)) rest = std::move(*hashed);
    }
    if (may_hash && hash_paths_made(*hash_paths) == hashed_before)
        for (auto& t : deferred) build_pending_indexes(t);
    if (!exists_value.empty()) {
        // x NOT IN (SELECT y ...) as a WHERE condition: no row of the select has y = x or y Null, and none is
        // there at all when x is Null; each row of the outer query is then one search, not a list built anew.
        const TExpr& y = items[0];
        const std::string cond = "(" + value_sql(y) + " = " + exists_value + " OR " + value_sql(y) + " IS NULL OR " +
                                 exists_value + " IS NULL)";
        out.sql = "SELECT 1" + (s.where ? rest + " AND " + cond : rest + " WHERE " + cond);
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
    if (auto hashed = hashed_distinct(s, sc, from, items, names)) {
        out.sql = std::move(*hashed);
        return out;
    }
    if (first_rows_form(s, sc, items)) {
        // The first row of every distinct set of values, found by grouping (a sort on worker threads) instead
        // of a look-up per row, and given in row order as DISTINCT gives it.
        const std::string rowid = sc.sources[0].ref + ".rowid";
        std::string keys;
        for (size_t i = 0; i < items.size(); ++i) keys += (i ? ", " : "") + key_sql(items[i]);
        std::string plain;
        for (size_t i = 0; i < items.size(); ++i)
            plain += (i ? ", " : "") + value_sql(items[i]) + " AS " + quote_ident(names[i]);
        out.sql = "SELECT " + plain + " FROM " + from + " WHERE " + rowid + " IN (SELECT min(" + rowid + ") FROM " +
                  from + " GROUP BY " + keys + ") ORDER BY " + rowid;
        return out;
    }
    std::string select = s.distinct ? "SELECT DISTINCT " : "SELECT ";
    bool order = ordered && !s.order_by.empty();
    // The ORDER BY keys, naming the outputs or (inline) giving the outputs' expressions.
    auto keys = [&](bool inline_outputs) {
        Scope osc = sc;
        osc.outputs = &outputs;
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
        return out;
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
    for (size_t i = 0; i < names.size(); ++i) visible += (i ? ", " : "") + quote_ident(names[i]);
    out.sql = "SELECT " + visible + " FROM (SELECT *, " + window + " FROM (" + select + list + rest + ")) WHERE " +
              hidden("rank") + " <= " + limit + (order ? " ORDER BY " + hidden("rank") : "");
    return out;
}

TSelect Engine::Impl::union_sql(const Select& s, const Scope* parent) {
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
