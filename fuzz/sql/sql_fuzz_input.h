// One fuzz input, shared by the libFuzzer target and the corpus replay test.
#pragma once

#include <sqlite3.h>

#include <cstdlib>
#include <string>

#include "engine/ado/ado.h"
#include "engine/sql/engine.h"
#include "engine/sql/parser.h"
#include "platform/fs/fs.h"

namespace {

int fuzz_steps = 0;

tarnelo::engine::ado::Connection& fuzz_connection() {
    static tarnelo::engine::ado::Connection* con = [] {
        std::string path = tarnelo::fs::temp_file_name("tarnelo_sql_fuzz") + ".mdb";
        tarnelo::engine::ado::create_work_database(path, false);
        auto* c = new tarnelo::engine::ado::Connection();
        if (!c->open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path)) std::abort();
        const char* setup[] = {
            "create table 1_1 (F1 varchar(20), F2 Long, F3 DateTime, F4 Double, F5 bit, F6 Memo)",
            "create table 2_1 (F1 varchar, F2 Currency)",
            "insert into 1_1 values ('a', 1, #6/8/2009#, 1.5, True, 'memo')",
            "insert into 1_1 values ('B', 2, Null, -2, False, Null)",
            "insert into 2_1 values ('A', 3.25)",
            "create index idx1 on 1_1(F1)",
        };
        for (auto* s : setup)
            if (!c->execute(s)) std::abort();
        // Statements run long only by the size of their work: stop any that runs too long.
        sqlite3_progress_handler(c->engine()->db(), 100000, [](void*) -> int { return ++fuzz_steps > 200; }, nullptr);
        return c;
    }();
    return *con;
}

void run_fuzz_input(const std::string& text) {
    auto& con = fuzz_connection();
    sqlite3* db = con.engine()->db();
    fuzz_steps = 0;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    tarnelo::engine::ado::Recordset rs;
    if (rs.open(con, text, tarnelo::engine::ado::Source::Text)) {
        for (int n = 0; !rs.eof() && n < 1000; ++n) rs.move_next();
    }
    rs.close();
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace
