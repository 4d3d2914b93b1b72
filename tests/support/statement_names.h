// The names a statement of our dialect refers to, as the engine's parser reads them: tables, qualified and bare
// columns, aliases and external databases. Tests check with it that a name or a path put into a statement
// names exactly itself.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/sql/parser.h"

namespace tarnelo::test {

struct StatementNames {
    std::vector<std::string> tables;                             // FROM and UPDATE tables, DDL tables, INTO
    std::vector<std::pair<std::string, std::string>> columns;    // (table or "", column) wherever one stands
    std::vector<std::string> aliases;                            // of select items and tables
    std::vector<std::pair<std::string, std::string>> externals;  // (DATABASE, object), sources and targets
};

namespace detail {
using namespace engine::sql;
inline void walk(const Select& s, StatementNames& out);
inline void walk(const Expr& e, StatementNames& out) {
    if (e.kind == ExprKind::Column) out.columns.emplace_back(e.table, e.text);
    for (const auto& a : e.args) walk(*a, out);
    if (e.sub) walk(*e.sub, out);
}
inline void walk(const TableRef& t, StatementNames& out) {
    if (t.kind == TableRef::Named) out.tables.push_back(t.name);
    if (t.kind == TableRef::External) out.externals.emplace_back(t.ext.connect.database(), t.ext.object);
    if (t.sub) walk(*t.sub, out);
    if (t.left) walk(*t.left, out);
    if (t.right) walk(*t.right, out);
    if (t.on) walk(*t.on, out);
    if (!t.alias.empty()) out.aliases.push_back(t.alias);
}
inline void walk(const Select& s, StatementNames& out) {
    for (const auto& i : s.items) {
        if (i.expr) walk(*i.expr, out);
        if (!i.alias.empty()) out.aliases.push_back(i.alias);
    }
    if (s.into) {
        if (s.into->external)
            out.externals.emplace_back(s.into->ext.connect.database(), s.into->ext.object);
        else
            out.tables.push_back(s.into->name);
    }
    for (const auto& f : s.from) walk(*f, out);
    if (s.where) walk(*s.where, out);
    for (const auto& g : s.group_by) walk(*g, out);
    if (s.having) walk(*s.having, out);
    for (const auto& o : s.order_by) walk(*o.expr, out);
}
}  // namespace detail

// Throws engine::Error when the text is no statement.
inline StatementNames statement_names(std::string_view sql) {
    using namespace engine::sql;
    StatementNames out;
    Statement st = parse_statement(sql);
    if (auto* s = std::get_if<std::unique_ptr<Select>>(&st)) {
        detail::walk(**s, out);
    } else if (auto* a = std::get_if<AlterTable>(&st)) {
        out.tables.push_back(a->table);
        out.columns.emplace_back("", a->column.name);
    } else if (auto* c = std::get_if<CreateIndex>(&st)) {
        out.tables.push_back(c->table);
        for (const auto& n : c->columns) out.columns.emplace_back("", n);
    } else if (auto* d = std::get_if<DropTable>(&st)) {
        out.tables.push_back(d->table);
    } else if (auto* u = std::get_if<Update>(&st)) {
        for (const auto& t : u->tables) detail::walk(*t, out);
        for (const auto& set : u->sets) {
            detail::walk(*set.column, out);
            detail::walk(*set.value, out);
        }
        if (u->where) detail::walk(*u->where, out);
    }
    return out;
}

}  // namespace tarnelo::test
