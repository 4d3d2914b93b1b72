// Jet's text collation beside SQLite's NOCASE on the compare statements' work: two 1M-row tables with 30 % common
// keys, their indexes, the join of 取交集, the not-in of 取表一中不含表二数 and a group by. Keys of ASCII only
// ("K123456") and of Chinese with letters ("客户K123456号").
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>

#include "engine/functions/jet_functions.h"

namespace {

// Times table-building statements in in-memory SQLite with keys declared either NOCASE or JETTEXT,
// after the Jet functions are registered. For each benchmark, make_tables fills a and b with kRows
// rows each; run builds the indexes once (unless the index build is itself the statement being
// timed) and then times the statement, dropping its result table r untimed before every iteration.
// COLLATION_BENCH registers each statement for four cases: ASCII or Chinese keys, under either
// collation.
constexpr int kRows = 1000000;

// Any SQLite error is turned into a runtime_error carrying SQLite's message, after the message
// buffer is freed.
void exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    if (err) {
        std::string e = err;
        sqlite3_free(err);
        throw std::runtime_error(e);
    }
}

// Tables a and b keyed by texts made from the row numbers, in the given collation.
sqlite3* make_tables(const std::string& collation, const std::string& prefix, const std::string& suffix) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    tarnelo::engine::functions::register_jet_functions(db);
    // key is a SQL expression template: with prefix "客户K" and suffix "号", keyed("i") gives '客户K'
    // || i || '号', which for row 5 is 客户K5号.
    const std::string key = "'" + prefix + "' || %s || '" + suffix + "'";
    auto keyed = [&](const std::string& n) {
        std::string k = key;
        k.replace(k.find("%s"), 2, n);
        return k;
    };
    exec(db, "create table a(k text collate " + collation + ", v)");
    exec(db, "create table b(k text collate " + collation + ", w)");
    // A recursive CTE yielding i = 0 … kRows-1, shared by both inserts.
    const std::string rows =
        "with recursive c(i) as (select 0 union all select i + 1 from c where i < " + std::to_string(kRows - 1) + ") ";
    exec(db, rows + "insert into a select " + keyed("i") + ", i % 1000 from c");
    // b's keys are shifted by 700000, so b holds 700000 … 1699999 and shares exactly 300000 keys
    // (700000 … 999999) with a, the 30 % overlap.
    const std::string shifted = "(i + " + std::to_string(kRows * 7 / 10) + ")";
    exec(db, rows + "insert into b select " + keyed(shifted) + ", i % 777 from c");
    return db;
}

void run(benchmark::State& state, const char* collation, const char* prefix, const char* suffix,
         const char* statement) {
    sqlite3* db = make_tables(collation, prefix, suffix);
    // The index benchmark is recognised by its text; for every other statement the indexes exist
    // before timing starts.
    const bool builds_index = std::string(statement).find("create index") != std::string::npos;
    if (!builds_index) exec(db, "create index ia on a(k); create index ib on b(k)");
    for (auto _ : state) {
        state.PauseTiming();
        // Each timed statement creates table r, so without this drop a second iteration would fail
        // with r already existing; likewise the index benchmark needs its indexes dropped before
        // recreating them.
        exec(db, "drop table if exists r");
        if (builds_index) exec(db, "drop index if exists ia; drop index if exists ib");
        state.ResumeTiming();
        exec(db, statement);
    }
    sqlite3_close(db);
}

const char* const kIndex = "create index ia on a(k); create index ib on b(k)";
const char* const kJoin = "create table r as select a.k, a.v, b.w from a, b where a.k = b.k";
const char* const kNotIn = "create table r as select a.k, a.v from a where a.k not in (select k from b)";
const char* const kGroup = "create table r as select k, count(*) from a group by k";

void BM_Index(benchmark::State& s, const char* c, const char* p, const char* x) { run(s, c, p, x, kIndex); }
void BM_Join(benchmark::State& s, const char* c, const char* p, const char* x) { run(s, c, p, x, kJoin); }
void BM_NotIn(benchmark::State& s, const char* c, const char* p, const char* x) { run(s, c, p, x, kNotIn); }
void BM_Group(benchmark::State& s, const char* c, const char* p, const char* x) { run(s, c, p, x, kGroup); }

}  // namespace

// Iterations(3) fixes three timed runs per case, since each case first builds two million-row
// tables.
#define COLLATION_BENCH(fn)                                                                                       \
    BENCHMARK_CAPTURE(fn, ascii_nocase, "NOCASE", "K", "")->Unit(benchmark::kMillisecond)->Iterations(3);         \
    BENCHMARK_CAPTURE(fn, ascii_jet, "JETTEXT", "K", "")->Unit(benchmark::kMillisecond)->Iterations(3);           \
    BENCHMARK_CAPTURE(fn, chinese_nocase, "NOCASE", "客户K", "号")->Unit(benchmark::kMillisecond)->Iterations(3); \
    BENCHMARK_CAPTURE(fn, chinese_jet, "JETTEXT", "客户K", "号")->Unit(benchmark::kMillisecond)->Iterations(3);

COLLATION_BENCH(BM_Index)
COLLATION_BENCH(BM_Join)
COLLATION_BENCH(BM_NotIn)
COLLATION_BENCH(BM_Group)

BENCHMARK_MAIN();
