// Inside the Jet-SQL engine: a connection and the stages each statement goes through, one unit each
// (docs/architecture.md, "The Jet-SQL engine's stages"):
//   parser.cpp, parser_expr.cpp, lexer.cpp  parse: text to the statement's AST (ast.h)
//   binder.cpp           bind: the table references to the catalog's tables or the external sources; no I/O
//   external_reader.cpp  read: the external sources the bound statement names, into temporary tables
//   translator.h         translate: to SQLite SQL with Jet's types (scope, expr, call, select translators)
//   fast_paths.cpp       the statement forms with a faster way than their plain translation
//   executor.cpp         execute: savepoint, dispatch, DDL (ddl.cpp) and DML (dml.cpp)
//   statement_context.h  the state of one statement, from its binding to its end
//   catalog.cpp          the working database's tables, columns and indexes
//   engine.cpp           opening a connection, the statement entry points, cursors
#pragma once

#include <sqlite3.h>

#include <memory>

#include "engine/sql/catalog.h"
#include "engine/sql/engine.h"
#include "engine/sql/fast_paths.h"

namespace tarnelo::engine::sql {

struct Engine::Impl {
    explicit Impl(Engine& e) : catalog(e.db_), hash_paths(make_hash_paths(e.db_)) {}

    Catalog catalog;
    // The hash tables of the running statement and the SQL functions that probe them (fast_paths.h).
    std::shared_ptr<HashPaths> hash_paths;
    // The numbers of the temporary objects' names, across statements (a cursor keeps its statement's tables).
    int names = 0;
};

}  // namespace tarnelo::engine::sql
