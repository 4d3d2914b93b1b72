// Statement forms that have a faster way than their plain translation: the one place where the engine looks at
// a bound statement's shape and picks another form for it, with the same rows as the plain form gives. The
// translator asks here at its two junctions (a select's core, an In over a select), the binder for the way an
// external source is read. A fast path that needs rows prepared before the statement runs (a set of a
// subquery's keys, as the list table of a long In list holds an In list's keys) makes them as the statement's
// temporaries through its context (statement_context.h).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/sql/ast.h"
#include "engine/sql/catalog.h"
#include "engine/sql/translator.h"

namespace tarnelo::engine::sql {

// SELECT * INTO t FROM one external table, nothing else: its rows go into t as they are read.
bool plain_copy(const Select& s);

// x NOT IN (SELECT y FROM ...) as a conjunct of a WHERE (where a Null is as good as False), its select plain and
// none of its tables named as one of the outer ones: written NOT EXISTS (SELECT 1 ... AND (y = x OR ...)),
// so that each outer row is one search instead of a list built anew.
bool not_in_as_exists(const Expr& in_select, const Scope& sc, const std::set<const Expr*>& where_conjuncts);
// The select of that NOT EXISTS: `rest` is the subquery's FROM and WHERE, y its one item, x the tested value.
std::string not_exists_select(const TExpr& y, const std::string& x, const std::string& rest, bool has_where);

// A DISTINCT select over plain columns of one working-database table and nothing else, no index holding all
// of them: the first row of every distinct set of values, found by grouping.
bool first_rows_form(const Select& s, const Scope& sc, const std::vector<TExpr>& items, const Catalog& catalog);
std::string first_rows_sql(const Scope& sc, const std::vector<TExpr>& items, const std::vector<std::string>& names,
                           const std::string& from);

}  // namespace tarnelo::engine::sql
