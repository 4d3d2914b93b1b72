// Binding the table references of a statement (binder.h). The walk visits them in the order the translator
// meets them, so that the read stage opens the files in that order too.
#include "engine/sql/binder.h"

#include <cassert>

#include "engine/sql/fast_paths.h"
#include "engine/sql/types.h"
#include "platform/text/ascii.h"

namespace tarnelo::engine::sql {

// Only the last '#' becomes '.', so "a#b#txt" names "a#b.txt"; a name with no '#' is used
// unchanged.
isam::ExternalRef folder_ref(const isam::ConnectInfo& folder, const std::string& name) {
    isam::ExternalRef r;
    r.connect = folder;
    r.object = name;
    auto p = r.object.rfind('#');
    if (p != std::string::npos) r.object[p] = '.';
    return r;
}

BoundStatement Binder::bind(const Select& s) {
    // out_ is reset on every bind, so one Binder can bind several statements; each bind moves its
    // result out.
    out_ = {};
    select(s, true);
    // SELECT * INTO t FROM one external table: its rows go into t as they are read.
    if (s.into && !s.into->external && !folder_ && plain_copy(s))
        out_.tables.at(s.from[0].get()).read = BoundTable::Read::IntoTarget;
    return std::move(out_);
}

BoundStatement Binder::bind(const Insert& ins) {
    out_ = {};
    // VALUES expressions are bound before the select, so their subqueries' files come first in
    // externals; the insert target itself is not bound.
    for (auto& row : ins.rows)
        for (auto& v : row) expr(v.get());
    if (ins.select) select(*ins.select, true);
    return std::move(out_);
}

BoundStatement Binder::bind(const Update& u) {
    out_ = {};
    std::vector<std::string> aliases;
    // Update tables skip from(), so they are always Copy; the shared aliases vector catches a
    // stored table named twice.
    for (auto& t : u.tables) table(*t, aliases, BoundTable::Read::Copy);
    for (auto& a : u.sets) expr(a.value.get());
    expr(u.where.get());
    return std::move(out_);
}

BoundStatement Binder::bind(const Delete& d) {
    out_ = {};
    std::vector<std::string> aliases;
    for (auto& t : d.from) table(*t, aliases, BoundTable::Read::Copy);
    expr(d.where.get());
    return std::move(out_);
}

// The order FROM, items, WHERE, GROUP BY, HAVING, unions, ORDER BY is the order the translator
// meets them in, and it fixes the order of externals.
void Binder::select(const Select& s, bool outermost) {
    from(s.from, outermost);
    for (auto& it : s.items) expr(it.expr.get());
    expr(s.where.get());
    for (auto& g : s.group_by) expr(g.get());
    expr(s.having.get());
    // The parts of a union stand where the union stands.
    for (auto& u : s.unions) select(*u.select, outermost);
    for (auto& o : s.order_by) expr(o.expr.get());
}

void Binder::from(const std::vector<std::unique_ptr<TableRef>>& from, bool outermost) {
    // The only table of an outermost FROM is scanned once by the statement.
    const bool once = outermost && from.size() == 1 &&
                      (from[0]->kind == TableRef::External || (from[0]->kind == TableRef::Named && folder_));
    // Each FROM list gets a fresh alias list, so a subquery may reuse an outer alias.
    std::vector<std::string> aliases;
    for (auto& t : from) table(*t, aliases, once ? BoundTable::Read::ScanOnce : BoundTable::Read::Copy);
}

void Binder::table(const TableRef& t, std::vector<std::string>& aliases, BoundTable::Read read) {
    switch (t.kind) {
    case TableRef::Named: {
        // On a folder connection a name becomes an external file, and its alias is recorded
        // without the duplicate check.
        if (folder_) {
            external(t, folder_ref(*folder_, t.name), t.alias.empty() ? t.name : t.alias, read);
            aliases.push_back(t.alias.empty() ? t.name : t.alias);
            return;
        }
        BoundTable b;
        b.table = catalog_.stored_name(t.name);
        b.cols = catalog_.columns_of(t.name, &b.rowid_counter);
        b.alias = t.alias.empty() ? t.name : t.alias;
        // The check is case-insensitive against every earlier alias of this FROM, external and
        // subquery ones included, so "FROM T, t" throws.
        for (auto& a : aliases)
            if (text::ascii_iequals(a, b.alias))
                throw Error("FROM 子句中的表“" + b.alias + "”出现了两次，请为其中一个取别名。");
        aliases.push_back(b.alias);
        out_.tables.emplace(&t, std::move(b));
        return;
    }
    case TableRef::External: {
        // Without an alias the object text stands as the qualifier, for example "S$".
        const std::string alias = t.alias.empty() ? t.ext.object : t.alias;
        external(t, t.ext, alias, read);
        aliases.push_back(alias);
        return;
    }
    case TableRef::Subquery:
        assert(t.sub);
        // A derived table is bound as non-outermost, so its own tables are Copy; its alias is
        // recorded only when one was given.
        select(*t.sub, false);
        if (!t.alias.empty()) aliases.push_back(t.alias);
        return;
    case TableRef::Join:
        assert(t.left && t.right && t.on);
        // Both sides of a join are Copy, whatever the enclosing FROM would allow, and ON is bound
        // after both sides.
        table(*t.left, aliases, BoundTable::Read::Copy);
        table(*t.right, aliases, BoundTable::Read::Copy);
        expr(t.on.get());
        return;
    }
}

void Binder::external(const TableRef& t, isam::ExternalRef ref, std::string alias, BoundTable::Read read) {
    BoundTable b;
    b.kind = BoundTable::External;
    b.ref = std::move(ref);
    b.alias = std::move(alias);
    b.read = read;
    out_.tables.emplace(&t, std::move(b));
    // externals keeps the order of binding, which the read stage follows when opening files.
    out_.externals.push_back(&t);
}

void Binder::expr(const Expr* e) {
    // Null is accepted so that optional clauses such as WHERE or HAVING can be passed straight in;
    // arguments are walked before a subquery.
    if (!e) return;
    for (auto& a : e->args) expr(a.get());
    if (e->sub) select(*e->sub, false);
}

}  // namespace tarnelo::engine::sql
