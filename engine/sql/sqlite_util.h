// Small RAII helpers over the SQLite C API, with errors turned into engine::Error.
#pragma once

#include <sqlite3.h>

#include <string>

#include "engine/core/value.h"

namespace tarnelo::engine::sql {

// The Chinese text for an SQLite failure.
std::string sqlite_error_text(sqlite3* db, int rc);

void exec_sql(sqlite3* db, const std::string& sql);

class Stmt {
public:
    Stmt(sqlite3* db, const std::string& sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    sqlite3_stmt* get() { return st_; }
    // true while a row is ready; throws on error.
    bool step();
    void reset();
    // Ready to run again with the same or new bindings.
    void rewind() { sqlite3_reset(st_); }
    void bind(int i, const Value& v);
    // Binds without a copy: v must stay as it is until the statement has run.
    void bind_view(int i, const Value& v);
    void bind_text(int i, const std::string& s);
    Value column(int i);
    // The same into v, reusing the text storage v holds.
    void column_into(int i, Value& v);
    std::string text(int i);
    long long integer(int i) { return sqlite3_column_int64(st_, i); }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

Value value_from_sqlite(sqlite3_value* v);

}  // namespace tarnelo::engine::sql
