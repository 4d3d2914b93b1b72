// The scopes of a statement: the sources of each FROM clause (bound by binder.h, read by external_reader.h)
// gathered into a scope, and column names bound to a source, inner scopes first.
#include <cassert>

#include "engine/sql/fast_paths.h"
#include "engine/sql/translator.h"
#include "platform/text/ascii.h"

namespace tarnelo::engine::sql {

std::string column_sql(const Source& s, const ColumnInfo& c) { return stored_column_sql(s.ref, s.rowid_counter, c); }

// Appends a Source to sc.sources for each table it reaches, in text order (the left side of a join
// before the right), and returns that table's FROM text.
std::string Translator::table_ref(const TableRef& t, Scope& sc) {
    switch (t.kind) {
    case TableRef::Named:
    case TableRef::External: {
        const BoundTable& b = bound_[t];
        Source s;
        s.alias = b.alias;
        s.ref = quote_ident(s.alias);
        s.cols = b.cols;
        // An external source is read from its temporary table and gets no table name, so
        // target_column rejects it as not updatable.
        if (b.kind == BoundTable::External) {
            sc.sources.push_back(s);
            // The temporary table under the source's name.
            return "temp." + quote_ident(b.temp) + " AS " + s.ref;
        }
        s.table = b.table;
        s.rowid_counter = b.rowid_counter;
        sc.sources.push_back(s);
        // A plain table's pending indexes are either built before it is read or queued in
        // ctx_.deferred_index_tables.
        if (ctx_.defer_indexes)
            ctx_.deferred_index_tables.push_back(s.table);
        else
            build_pending_indexes(ctx_.db, catalog_, s.table);
        return "main." + quote_ident(s.table) + " AS " + s.ref;
    }
    case TableRef::Subquery: {
        assert(t.sub);
        // The derived table is translated in the parent scope, so it sees outer scopes but not its
        // siblings in this FROM. Without an alias it gets a fresh name from new_name("Query").
        TSelect sub = select_sql(*t.sub, sc.parent);
        Source s;
        s.alias = t.alias.empty() ? ctx_.new_name("Query") : t.alias;
        s.ref = quote_ident(s.alias);
        s.cols = sub.cols;
        sc.sources.push_back(s);
        return "(" + sub.sql + ") AS " + s.ref;
    }
    case TableRef::Join: {
        assert(t.left && t.right && t.on);
        std::string l = table_ref(*t.left, sc);
        std::string r = table_ref(*t.right, sc);
        // Both sides' sources enter sc before ON is translated, so ON can name columns of either
        // side, and also of earlier items in the same FROM list.
        TExpr on = expr(*t.on, sc);
        // Any join type other than Left or Right is written as a plain JOIN.
        const char* kw = t.join == JoinType::Left    ? " LEFT JOIN "
                         : t.join == JoinType::Right ? " RIGHT JOIN "
                                                     : " JOIN ";
        return "(" + l + kw + r + " ON " + cond_sql(on) + ")";
    }
    }
    return {};
}

std::string Translator::from_sql(const std::vector<std::unique_ptr<TableRef>>& from, Scope& sc) {
    std::string out;
    for (size_t i = 0; i < from.size(); ++i) {
        if (i) out += ", ";
        out += table_ref(*from[i], sc);
    }
    return out;
}

// ---- names

TExpr Translator::column(const Expr& e, const Scope& sc) {
    assert(e.kind == ExprKind::Column);
    // Scopes are searched from the innermost outward, and the first scope with a match wins, so
    // inner names shadow outer ones. Within one scope, a second match is an ambiguity error. A
    // qualifier limits the search to the source with that alias.
    for (const Scope* s = &sc; s; s = s->parent) {
        const Source* found = nullptr;
        const ColumnInfo* col = nullptr;
        for (auto& src : s->sources) {
            if (!e.table.empty() && !text::ascii_iequals(src.alias, e.table)) continue;
            for (auto& c : src.cols)
                if (text::ascii_iequals(c.name, e.text)) {
                    if (found) throw Error("字段“" + e.text + "”可能引用了 SQL 语句中 FROM 子句列出的多个表。");
                    found = &src;
                    col = &c;
                }
        }
        if (found) {
            // Marks the source as read.
            found->used = true;
            TExpr t = typed(column_sql(*found, *col), col->type, col->size);
            t.column = true;
            t.qualifier = found->alias;
            t.name = col->name;
            return t;
        }
        // An unqualified name that matches no source may name one of the scope's outputs. With
        // inline_outputs, the output's expression itself is returned; otherwise the result refers
        // to the output's quoted name with cond cleared.
        if (e.table.empty() && s->outputs) {
            for (auto& o : *s->outputs)
                if (text::ascii_iequals(o.first, e.text)) {
                    if (s->inline_outputs) return o.second;
                    TExpr t = o.second;
                    t.sql = quote_ident(o.first);
                    t.cond = false;
                    return t;
                }
        }
    }
    // Outside every scope: the error shows a qualified name as "[t].[c]".
    std::string shown = e.table.empty() ? e.text : "[" + e.table + "].[" + e.text + "]";
    throw Error("参数不足：无法识别的字段或参数“" + shown + "”。");
}

// Searches only the current scope, not its parents. Returns the index into sc.sources and the
// column. A source with no table, such as an external one or a subquery, is refused as not
// updatable.
std::pair<size_t, const ColumnInfo*> Translator::target_column(const Expr& e, const Scope& sc) {
    if (e.kind != ExprKind::Column) throw Error("SET 之后应为字段名。");
    // SIZE_MAX stays only while col is null, and the check that follows makes that case throw.
    size_t found = SIZE_MAX;
    const ColumnInfo* col = nullptr;
    for (size_t i = 0; i < sc.sources.size(); ++i) {
        auto& s = sc.sources[i];
        if (!e.table.empty() && !text::ascii_iequals(s.alias, e.table)) continue;
        for (auto& c : s.cols)
            if (text::ascii_iequals(c.name, e.text)) {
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

}  // namespace tarnelo::engine::sql
