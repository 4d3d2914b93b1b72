// The faster forms of statements (fast_paths.h).
#include "engine/sql/fast_paths.h"
#include "platform/text/ascii.h"

namespace tarnelo::engine::sql {

bool plain_copy(const Select& s) {
    return s.items.size() == 1 && !s.items[0].expr && s.items[0].star_table.empty() && s.from.size() == 1 &&
           s.from[0]->kind == TableRef::External && !s.where && s.group_by.empty() && !s.having && s.order_by.empty() &&
           s.unions.empty() && !s.distinct && s.top < 0;
}

bool not_in_as_exists(const Expr& e, const Scope& sc, const std::set<const Expr*>& where_conjuncts) {
    const Select& q = *e.sub;
    // The value is then named inside the select: none of its tables may take a name of the outer ones.
    bool names_apart = true;
    for (auto& t : q.from) {
        const std::string n = !t->alias.empty() ? t->alias : t->kind == TableRef::Named ? t->name : t->ext.object;
        for (const Scope* o = &sc; o; o = o->parent)
            for (auto& src : o->sources)
                names_apart = names_apart && t->kind != TableRef::Join && !text::ascii_iequals(n, src.alias);
    }
    return e.negated && names_apart && where_conjuncts.count(&e) && q.items.size() == 1 && q.items[0].expr &&
           q.items[0].expr->kind == ExprKind::Column && q.group_by.empty() && !q.having && q.unions.empty() &&
           q.top < 0 && !q.into;
}

std::string not_exists_select(const TExpr& y, const std::string& x, const std::string& rest, bool has_where) {
    // No row of the select has y = x or y Null, and none is there at all when x is Null.
    const std::string cond = "(" + value_sql(y) + " = " + x + " OR " + value_sql(y) + " IS NULL OR " + x + " IS NULL)";
    return "SELECT 1" + (has_where ? rest + " AND " + cond : rest + " WHERE " + cond);
}

bool first_rows_form(const Select& s, const Scope& sc, const std::vector<TExpr>& items, const Catalog& catalog) {
    if (!s.distinct || s.from.size() != 1 || s.from[0]->kind != TableRef::Named || sc.sources.size() != 1 ||
        sc.sources[0].table.empty() || s.where || !s.group_by.empty() || s.having || !s.order_by.empty() ||
        s.top >= 0 || !s.unions.empty() || items.empty())
        return false;
    const Source& src = sc.sources[0];
    if (!rowid_usable(src.cols)) return false;
    std::set<std::string> names;
    for (auto& it : items) {
        if (!it.column || !text::ascii_iequals(it.qualifier, src.alias)) return false;
        names.insert(text::ascii_lower(it.name));
    }
    // An index that holds every column may give the rows in its own order; that form stays as it is.
    for (auto& ix : catalog.indexes_of(src.table)) {
        size_t held = 0;
        for (auto& c : ix.cols) held += names.count(text::ascii_lower(c));
        if (held == names.size()) return false;
    }
    return true;
}

std::string first_rows_sql(const Scope& sc, const std::vector<TExpr>& items, const std::vector<std::string>& names,
                           const std::string& from) {
    // Grouping is a sort on worker threads instead of a look-up per row; the rows come in row order as DISTINCT
    // gives them.
    const std::string rowid = sc.sources[0].ref + ".rowid";
    std::string keys;
    for (size_t i = 0; i < items.size(); ++i) keys += (i ? ", " : "") + key_sql(items[i]);
    std::string plain;
    for (size_t i = 0; i < items.size(); ++i)
        plain += (i ? ", " : "") + value_sql(items[i]) + " AS " + quote_ident(names[i]);
    return "SELECT " + plain + " FROM " + from + " WHERE " + rowid + " IN (SELECT min(" + rowid + ") FROM " + from +
           " GROUP BY " + keys + ") ORDER BY " + rowid;
}

}  // namespace tarnelo::engine::sql
