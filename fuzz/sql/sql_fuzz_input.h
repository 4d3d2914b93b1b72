// One fuzz input, shared by the libFuzzer target and the corpus replay test.
#pragma once

#include <sqlite3.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/ado/ado.h"
#include "engine/sql/engine.h"
#include "engine/sql/parser.h"
#include "platform/fs/fs.h"

namespace {

int fuzz_steps = 0;

// The working database lives in a private folder that goes when the process that made it ends.
std::string& fuzz_folder() {
    static std::string folder;
    return folder;
}
pid_t& fuzz_folder_owner() {
    static pid_t owner = 0;
    return owner;
}
void remove_fuzz_folder() {
    std::error_code ec;
    if (!fuzz_folder().empty() && fuzz_folder_owner() == ::getpid()) std::filesystem::remove_all(fuzz_folder(), ec);
}

tarnelo::engine::ado::Connection& fuzz_connection() {
    static tarnelo::engine::ado::Connection* con = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tarnelo_sql_fuzz_XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        fuzz_folder() = tmpl;
        fuzz_folder_owner() = ::getpid();
        std::atexit(remove_fuzz_folder);
        std::string path = tmpl + "/结果表.mdb";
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
        sqlite3_progress_handler(
            c->engine()->db(), 100000, [](void*) -> int { return ++fuzz_steps > 200; }, nullptr);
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
