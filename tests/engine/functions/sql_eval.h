// Evaluates one SQL expression on an in-memory database with the Jet functions registered, as a tagged text:
// "NULL", "i:3", "r:1.5" (%.17g trimmed), "t:abc", or "E:message" when the statement fails.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "engine/functions/jet_functions.h"

class SqlEval {
public:
    // Each instance opens its own in-memory database, so tables made through exec last only as
    // long as the object. The Jet functions are registered before any query.
    SqlEval() {
        sqlite3_open(":memory:", &db_);
        tarnelo::engine::functions::register_jet_functions(db_);
    }
    ~SqlEval() { sqlite3_close(db_); }
    // Copies are deleted because two copies would both close the same handle in their destructors.
    SqlEval(const SqlEval&) = delete;
    SqlEval& operator=(const SqlEval&) = delete;

    sqlite3* db() const { return db_; }

    // Prefixes "select ", turning an expression case such as "jet_like('a', NULL)" into a full
    // statement.
    std::string operator()(const std::string& expr) { return query("select " + expr); }

    // Prepares the SQL, steps once and tags only the first column of the first row. Later rows and
    // columns are ignored. A prepare failure returns "E:" with SQLite's message. A statement that
    // yields no row returns an empty string.
    std::string query(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            return "E:" + std::string(sqlite3_errmsg(db_));
        std::string out;
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            switch (sqlite3_column_type(st, 0)) {
            case SQLITE_NULL: out = "NULL"; break;
            case SQLITE_INTEGER: out = "i:" + std::to_string(sqlite3_column_int64(st, 0)); break;
            case SQLITE_FLOAT: {
                char buf[64];
                // With %.15g, 1.5 prints as "r:1.5".
                std::snprintf(buf, sizeof buf, "%.15g", sqlite3_column_double(st, 0));
                out = std::string("r:") + buf;
                break;
            }
            default:
                // Text and blob values both land here. The byte count, read after the text, sizes
                // the string, so embedded zero bytes are kept.
                out = "t:" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                         sqlite3_column_bytes(st, 0));
            }
        } else if (rc != SQLITE_DONE) {
            // An error raised while stepping, rather than while preparing, is reported here with
            // the same "E:" tag.
            out = "E:" + std::string(sqlite3_errmsg(db_));
        }
        // Reached on every path once prepare succeeded, so the statement is always released.
        sqlite3_finalize(st);
        return out;
    }

    // Runs one or more semicolon-separated statements. The first failure becomes a
    // std::runtime_error carrying SQLite's message, and SQLite's buffer is freed before the throw.
    void exec(const std::string& sql) {
        char* err = nullptr;
        sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
        if (err) {
            std::string e = err;
            sqlite3_free(err);
            throw std::runtime_error(e);
        }
    }

private:
    sqlite3* db_ = nullptr;
};

struct ExprCase {
    const char* expr;
    const char* expected;
};

inline void check_cases(SqlEval& eval, std::initializer_list<ExprCase> cases) {
    // Each expression is streamed with its failure, so a mismatch names its case.
    for (const auto& c : cases) EXPECT_EQ(eval(c.expr), c.expected) << c.expr;
}
