// jet_like over a 1M-row table, beside SQLite's own LIKE (ASCII case-insensitive too) on the same rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "engine/functions/jet_functions.h"

namespace {

// Compares jet_like with SQLite's native LIKE and GLOB on one shared in-memory table of kRows
// texts. shared_db builds the table on first use, and every benchmark after that reuses it. Each
// benchmark runs a count(*) with its WHERE clause, reports the match count as a counter, and
// counts kRows items per iteration, so items per second means rows scanned per second.
constexpr int kRows = 1000000;

sqlite3* shared_db() {
    // A function-local static, so the table is built once per process, by whichever benchmark runs
    // first.
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        tarnelo::engine::functions::register_jet_functions(d);
        sqlite3_exec(d, "create table t(v text)", nullptr, nullptr, nullptr);
        // All inserts run in one transaction, so the rows are not committed one by one.
        sqlite3_exec(d, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(d, "insert into t values(?)", -1, &ins, nullptr);
        const char* cities[] = {"北京市海淀区", "上海市浦东新区", "Guangzhou Tianhe", "Shenzhen Nanshan", "杭州西湖"};
        char buf[128];
        for (int i = 0; i < kRows; ++i) {
            // Row 7, for example, reads "Guangzhou Tianhe 路7号 Room-00007": cities cycle by i % 5,
            // the street number is i % 997.
            std::snprintf(buf, sizeof buf, "%s 路%d号 Room-%05d", cities[i % 5], i % 997, i);
            // SQLITE_TRANSIENT makes SQLite copy the text, as buf is overwritten on the next row.
            sqlite3_bind_text(ins, 1, buf, -1, SQLITE_TRANSIENT);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(d, "commit", nullptr, nullptr, nullptr);
        return d;
    }();
    return db;
}

long long count(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    long long n = -1;
    // n stays -1 when the statement returns no row.
    if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

void run(benchmark::State& state, const std::string& where) {
    sqlite3* db = shared_db();
    const std::string sql = "select count(*) from t where " + where;
    long long n = 0;
    for (auto _ : state) n = count(db, sql);
    state.counters["matches"] = static_cast<double>(n);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_JetLikeContains(benchmark::State& s) { run(s, "jet_like(v, '%海淀%')"); }
void BM_NativeLikeContains(benchmark::State& s) { run(s, "v like '%海淀%'"); }
// SQLite's native LIKE folds ASCII case by default, so the lowercase 'guangzhou%' matches rows
// starting "Guangzhou".
void BM_JetLikePrefix(benchmark::State& s) { run(s, "jet_like(v, 'guangzhou%')"); }
void BM_NativeLikePrefix(benchmark::State& s) { run(s, "v like 'guangzhou%'"); }
void BM_JetLikeGeneral(benchmark::State& s) { run(s, "jet_like(v, '%路#[0-5]号%room-_____')"); }
void BM_NativeGlobGeneral(benchmark::State& s) { run(s, "v glob '*路[0-9][0-5]号*Room-\?\?\?\?\?'"); }
// [!北上] is a negated character set, so this counts rows whose first character is neither 北 nor 上.
void BM_JetLikeNegatedSet(benchmark::State& s) { run(s, "jet_like(v, '[!北上]%')"); }

}  // namespace

BENCHMARK(BM_JetLikeContains)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeLikeContains)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JetLikePrefix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeLikePrefix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JetLikeGeneral)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeGlobGeneral)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JetLikeNegatedSet)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
