// The engine beside plain SQLite on 1M-row tables, in one run: each Jet statement as the operations build it,
// then the same work written directly in SQLite on the same database. Prints seconds and the ratio.
//   sql_bench [rows]     (default 1000000)
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/ado/ado.h"
#include "engine/sql/engine.h"
#include "platform/fs/fs.h"

using namespace tarnelo::engine;

namespace {

// Wall time of one call on the steady clock, so a clock adjustment during a job does not skew the
// figure.
double seconds(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Any SQLite error prints the first 200 characters of the statement and ends the whole run with
// status 1. Later jobs depend on what earlier ones built, so going on would time broken work.
void raw(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n  in %s\n", err, sql.substr(0, 200).c_str());
        std::exit(1);
    }
}

// Same rule for the engine path, using the connection's own message.
void jet(ado::Connection& con, const std::string& sql) {
    if (!con.execute(sql)) {
        std::fprintf(stderr, "engine: %s\n  in %s\n", con.last_error().c_str(), sql.substr(0, 200).c_str());
        std::exit(1);
    }
}

// Counts the jobs whose engine time exceeded 1.3 times the direct SQLite time.
int failures = 0;

void report(const char* what, double t_jet, double t_raw) {
    // A direct time of zero gives a ratio of 0, which is never counted as a failure. Example: 2.6
    // s against 2.0 s gives 1.30 and passes, while 2.7 s gives 1.35 and is counted.
    double ratio = t_raw > 0 ? t_jet / t_raw : 0;
    std::printf("%-34s engine %8.3f s   sqlite %8.3f s   ratio %5.2f%s\n", what, t_jet, t_raw, ratio,
                ratio > 1.3 ? "   (over 1.3)" : "");
    if (ratio > 1.3) ++failures;
}

}  // namespace

// One job after another on the same two tables, each Jet statement beside its direct SQLite form. Longer than a
// function should be, on purpose: later jobs depend on what earlier ones left (indexes, the ID column), so the
// sequence reads top to bottom as it runs.
int main(int argc, char** argv) {
    // A non-numeric argument makes atol return 0, and the tables are then filled with a single
    // row, because the recursive CTE's anchor always yields i = 1.
    long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    std::string dir = tarnelo::fs::temp_file_name("tarnelo_sql_bench");
    // The shell creates the directory, with the path in single quotes so spaces in it survive.
    std::system(("mkdir -p '" + dir + "'").c_str());
    std::string path = dir + "/结果表.mdb";
    // False selects the Jet kind of working database, matching the Jet provider string opened
    // below.
    tarnelo::engine::ado::create_work_database(path, false);

    ado::Connection con;
    if (!con.open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=False")) {
        std::fprintf(stderr, "%s\n", con.last_error().c_str());
        return 1;
    }
    // The direct statements run on the engine's own SQLite handle, so both sides work on one
    // database file.
    sqlite3* db = con.engine()->db();
    std::string n = std::to_string(rows);
    // Two loaded tables whose key columns share half their values, with letter case differing.
    jet(con, "create table 1_1 (k varchar(20), v Long, s varchar(40))");
    jet(con, "create table 2_1 (k varchar(20), w Double)");
    // Keys are 'key' || (i*7919 % n). Because 7919 shares no factor with 1000000, this visits
    // every residue once, so table 1 holds each key0 … key999999 exactly once, in shuffled order.
    raw(db, "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " + n +
                ") INSERT INTO \"1_1\" SELECT 'key' || (i * 7919 % " + n + "), i, 'text ' || i FROM c");
    // i*2 + i%2 gives 3, 4, 7, 8, 11, 12 for i = 1 to 6, so table 2's keys run up to about 2n and
    // only those below n meet table 1.
    raw(db, "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " + n +
                ") INSERT INTO \"2_1\" SELECT 'KEY' || (i * 2 + (i % 2)), i * 0.5 FROM c");
    // The same tables for the direct statements.
    raw(db,
        "CREATE TABLE a (k TEXT COLLATE NOCASE, v INTEGER, s TEXT COLLATE NOCASE); INSERT INTO a SELECT * FROM \"1_1\"");
    // COLLATE NOCASE makes the direct tables compare 'KEY3' equal to 'key3', so they match the
    // same rows as the engine's statements.
    raw(db, "CREATE TABLE b (k TEXT COLLATE NOCASE, w REAL); INSERT INTO b SELECT * FROM \"2_1\"");

    report("select * into (copy)", seconds([&] { jet(con, "select * into 复制1_1 from 1_1"); }), seconds([&] {
               raw(db,
                   "CREATE TABLE a_copy (k TEXT COLLATE NOCASE, v INTEGER, s TEXT COLLATE NOCASE); "
                   "INSERT INTO a_copy SELECT * FROM a");
           }));

    // The indexes stay for every later job, so the join and the two minus statements below are
    // timed with keys indexed.
    report("create index idx1, idx2", seconds([&] {
               jet(con, "create index idx1 on 1_1(k)");
               jet(con, "create index idx2 on 2_1(k)");
           }),
           seconds([&] { raw(db, "CREATE INDEX ia ON a(k); CREATE INDEX ib ON b(k)"); }));

    report(
        "common rows (join)", seconds([&] {
            jet(con, "select [1_1].k,[1_1].v,[2_1].w into 表一表二共有数 from 1_1,2_1 where ([1_1].k=[2_1].k)");
        }),
        seconds([&] {
            raw(db,
                "CREATE TABLE common (k TEXT COLLATE NOCASE, v INTEGER, w REAL); INSERT INTO common SELECT a.k, a.v, "
                "b.w FROM a, b WHERE a.k = b.k");
        }));

    report(
        "table 1 minus table 2", seconds([&] {
            jet(con,
                "select [1_1].k,[1_1].v into 表一中不含表二数 from 1_1 where ([1_1].k not in ( select [2_1].k from 2_1 "
                "where ([1_1].k=[2_1].k)))");
        }),
        seconds([&] {
            raw(db,
                "CREATE TABLE minus1 (k TEXT COLLATE NOCASE, v INTEGER); INSERT INTO minus1 SELECT a.k, a.v FROM a "
                "WHERE a.k NOT IN (SELECT b.k FROM b WHERE a.k = b.k)");
        }));

    report(
        "table 2 minus table 1", seconds([&] {
            jet(con,
                "select [2_1].k,[2_1].w into 表二中不含表一数 from 2_1 where ([2_1].k not in ( select [1_1].k from 1_1 "
                "where ([1_1].k=[2_1].k)))");
        }),
        seconds([&] {
            raw(db,
                "CREATE TABLE minus2 (k TEXT COLLATE NOCASE, w REAL); INSERT INTO minus2 SELECT b.k, b.w FROM b "
                "WHERE b.k NOT IN (SELECT a.k FROM a WHERE a.k = b.k)");
        }));

    report("dedupe by column (group by min)", seconds([&] {
               // The engine adds an identity column to number rows for min(ID) per key; the direct
               // form copies rowid into a plain column instead.
               jet(con, "alter table 1_1 add id int identity(1,1)");
               jet(con, "select min(ID) as ID into 临时1 from 1_1 group by k");
               jet(con, "select * into 去所选重复结果 from 1_1 where ID in(select ID from 临时1)");
               jet(con, "alter table 去所选重复结果 drop column id");
               // Both sides drop the id column again, so the list job below sees the tables as
               // they were before.
               jet(con, "alter table 1_1 drop column id");
           }),
           seconds([&] {
               raw(db, "ALTER TABLE a ADD COLUMN id INTEGER");
               raw(db, "UPDATE a SET id = rowid");
               raw(db, "CREATE TABLE t1 (id INTEGER); INSERT INTO t1 SELECT min(id) FROM a GROUP BY k");
               raw(db,
                   "CREATE TABLE dedup (k TEXT COLLATE NOCASE, v INTEGER, s TEXT COLLATE NOCASE, id INTEGER); "
                   "INSERT INTO dedup SELECT * FROM a WHERE id IN (SELECT id FROM t1)");
               raw(db, "ALTER TABLE dedup DROP COLUMN id");
               raw(db, "ALTER TABLE a DROP COLUMN id");
           }));

    std::string list;
    list.reserve(rows * 14);
    // Builds 'key0',\r\n'key3',\r\n'key6' … with one item per row. Every third key of table 1 is
    // listed, so about two thirds of its rows pass the NOT IN. The reserve is a rough estimate of
    // about 14 bytes per item.
    for (long i = 0; i < rows; ++i) list += (i ? ",\r\n'key" : "'key") + std::to_string(i * 3) + "'";
    report("1M-item not in list",
           seconds([&] { jet(con, "select [1_1].k into 不在列表中 from 1_1 where [1_1].k not in (" + list + ")"); }),
           seconds([&] {
               raw(db,
                   "CREATE TABLE notin (k TEXT COLLATE NOCASE); INSERT INTO notin SELECT k FROM a WHERE k NOT IN (" +
                       list + ")");
           }));

    // Shows the engine's plan for the table-1-minus-table-2 query without running it.
    std::printf("\nplan of the minus statement:\n%s",
                con.engine()
                    ->query_plan("select [1_1].k from 1_1 where ([1_1].k not in ( select [2_1].k from 2_1 where "
                                 "([1_1].k=[2_1].k)))")
                    .c_str());
    con.close();
    std::system(("rm -rf '" + dir + "'").c_str());
    // Status 3 means at least one job went over the ratio; errors have already ended the run with
    // status 1.
    return failures ? 3 : 0;
}
