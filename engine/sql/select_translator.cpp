// A select to SQLite SQL: its output columns with Jet's names and types, WHERE, GROUP BY, HAVING, ORDER BY
// (which may name the outputs) and TOP.
#include <set>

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

}  // namespace

TSelect Engine::Impl::select_sql(const Select& s, const Scope* parent) {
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
        sql += (s.distinct ? key_sql(items[i]) : value_sql(items[i])) + " AS " + quote_ident(names[i]);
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
            sql += key_sql(expr(*s.group_by[i], sc));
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
            sql += v;
            if (s.order_by[i].desc) sql += " DESC";
        }
    }
    if (s.top >= 0) sql += " LIMIT " + std::to_string(s.top);
    if (sql.size() > (size_t)400 * 1024 * 1024) throw Error("语句太长或太复杂。");
    out.sql = std::move(sql);
    return out;
}

}  // namespace tarnelo::engine::sql
