// Opening the engine, running a statement (parsed, dispatched by kind, atomic in its savepoint) and the cursors
// that read a select's rows.
#include "engine/sql/engine.h"

#include <sqlite3.h>

#include <cassert>
#include <chrono>
#include <ctime>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/sql/engine_functions.h"
#include "engine/sql/engine_impl.h"
#include "engine/sql/executor.h"
#include "engine/sql/parser.h"
#include "engine/sql/quoting.h"
#include "engine/sql/source_table.h"
#include "engine/sql/sqlite_util.h"
#include "platform/fs/fs.h"

namespace tarnelo::engine::sql {

// ---------------------------------------------------------------------------------------------------------

namespace {

class StmtCursor : public Cursor {
public:
    StmtCursor(sqlite3* db, const std::string& sql, std::vector<ColumnInfo> cols, std::vector<std::string> temps)
        : db_(db), st_(db, sql), cols_(std::move(cols)), temps_(std::move(temps)) {}
    ~StmtCursor() override {
        sqlite3_reset(st_.get());
        for (auto& t : temps_)
            sqlite3_exec(db_, ("DROP TABLE IF EXISTS temp." + quote_ident(t)).c_str(), nullptr, nullptr, nullptr);
    }
    const std::vector<ColumnInfo>& columns() const override { return cols_; }
    bool next(std::vector<Value>& row) override {
        if (done_) return false;
        if (!st_.step()) {
            done_ = true;
            return false;
        }
        row.resize(cols_.size());
        for (size_t i = 0; i < cols_.size(); ++i) row[i] = st_.column((int)i);
        return true;
    }

private:
    sqlite3* db_;
    Stmt st_;
    std::vector<ColumnInfo> cols_;
    std::vector<std::string> temps_;
    bool done_ = false;
};

class EmptyCursor : public Cursor {
public:
    const std::vector<ColumnInfo>& columns() const override { return cols_; }
    bool next(std::vector<Value>&) override { return false; }

private:
    std::vector<ColumnInfo> cols_;
};

// The working database is scratch, made anew at every reset: nothing is synced to disk. The rollback journal that
// keeps each statement atomic stays a file beside it, and temporary storage SQLite's cache with files behind it:
// held in memory, they would grow with every page a statement changes and every row a sort takes, however
// large the table. Pages are read through a memory map, up to a size that keeps the process's resident memory
// flat (mapped pages count towards it); sorts run on worker threads.
void scratch_settings(sqlite3* db) {
    exec_sql(db, "PRAGMA synchronous = OFF");
    exec_sql(db, "PRAGMA mmap_size = 67108864");
    exec_sql(db, "PRAGMA threads = 4");
    if (const char* extra = std::getenv("TARNELO_PRAGMAS")) exec_sql(db, extra);
}

sqlite3* open_db(const std::string& path, int flags) {
    // A connection is used by one thread at a time, so it takes no lock of its own on every call; SQLite's
    // memory statistics (a lock around every allocation) are not read.
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)configured;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string m = sqlite_error_text(db, rc);
        sqlite3_close_v2(db);
        throw Error(m);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    // SQLite's Bloom filter in front of an automatic index hashes a text by its length, as if equal texts were
    // of one length; under Jet's collation "a " equals "A", so a join without an index would lose such rows.
    constexpr int kBloomFilter = 0x00080000, kBloomPulldown = 0x00100000;  // SQLite's optimisation bits
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, db, kBloomFilter | kBloomPulldown);
    register_engine_functions(db);
    register_source_module(db);
    return db;
}

}  // namespace

std::unique_ptr<Engine> Engine::open_file(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw Error("找不到文件“" + path + "”。");
    std::fclose(f);
    std::unique_ptr<Engine> e(new Engine());
    e->db_ = open_db(path, SQLITE_OPEN_READWRITE);
    e->impl_ = std::make_unique<Impl>(*e);
    try {
        exec_sql(e->db_, "PRAGMA foreign_keys = OFF");
        scratch_settings(e->db_);
        create_catalog(e->db_, true);
    } catch (const Error&) {
        // A database that is busy, read-only or on a failing disk is said to be so, not to be of no format.
        const int rc = sqlite3_extended_errcode(e->db_) & 0xff;
        if (rc != SQLITE_NOTADB && rc != SQLITE_CORRUPT) throw;
        throw Error("无法识别的数据库格式“" + path + "”。");
    }
    return e;
}

std::unique_ptr<Engine> Engine::open_folder(const isam::ConnectInfo& folder) {
    std::unique_ptr<Engine> e(new Engine());
    e->db_ = open_db(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // The folder's tables are copies for one statement: kept in memory with the rest of the scratch database,
    // in large pages (a million lines of a text file make a million rows).
    exec_sql(e->db_, "PRAGMA temp_store = MEMORY");
    exec_sql(e->db_, "PRAGMA temp.page_size = 65536");
    e->folder_ = folder;
    e->impl_ = std::make_unique<Impl>(*e);
    create_catalog(e->db_, false);
    return e;
}

void Engine::create_file(const std::string& path, std::uint32_t application_id) {
    fs::AtomicFile out(path);
    if (!out.ok()) throw Error("无法在“" + fs::folder_of(path) + "”中建立数据库文件。");
    sqlite3* db = open_db(out.temp_path(), SQLITE_OPEN_READWRITE);
    try {
        exec_sql(db, "PRAGMA application_id = " + std::to_string(static_cast<std::int32_t>(application_id)));
        create_catalog(db, false);
    } catch (const Error&) {
        sqlite3_close_v2(db);
        throw;
    }
    if (sqlite3_close_v2(db) != SQLITE_OK || !out.commit()) throw Error("无法写入数据库文件“" + path + "”。");
}

Engine::~Engine() {
    impl_.reset();
    if (db_) sqlite3_close_v2(db_);
}

long long Engine::execute(std::string_view sql, Caller caller) {
    // With TARNELO_TRACE set, each statement's times go to stderr (for profiling).
    struct Trace {
        static double cpu() {
            timespec ts;
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
            return ts.tv_sec + ts.tv_nsec * 1e-9;
        }
        static double all() {
            timespec ts;
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
            return ts.tv_sec + ts.tv_nsec * 1e-9;
        }
        std::string_view sql;
        std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
        double c0 = cpu(), a0 = all();
        ~Trace() {
            if (std::getenv("TARNELO_TRACE"))
                std::fprintf(stderr, "%8.3f s wall %8.3f s thread %8.3f s process  %.*s\n",
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), cpu() - c0,
                             all() - a0, (int)std::min<size_t>(sql.size(), 60), sql.data());
        }
    } trace{sql};
    Statement st = parse_statement(sql);
    if (row_select(st)) {
        // A select without INTO run as a statement: checked and run, rows dropped. Only a statement that
        // changes the database runs the program's way; a bare select is the user's.
        auto c = query(sql);
        std::vector<Value> row;
        while (c->next(row)) {}
        return 0;
    }
    StatementContext ctx(db_, impl_->names, caller == Caller::Program);
    ctx.hash_paths = impl_->hash_paths.get();
    return Executor(impl_->catalog, ctx, folder_).run(st);
}

std::unique_ptr<Cursor> Engine::query(std::string_view sql) {
    Statement st = parse_statement(sql);
    StatementContext ctx(db_, impl_->names, false);
    Executor executor(impl_->catalog, ctx, folder_);
    const Select* s = row_select(st);
    if (!s) {
        executor.run(st);
        return std::make_unique<EmptyCursor>();
    }
    // Outside a savepoint: what the statement made before it failed goes with its context.
    TSelect q = executor.translate_select(*s);
    auto cursor = std::make_unique<StmtCursor>(db_, q.sql, q.cols, ctx.take_temps());
    ctx.drop_temps();
    return cursor;
}

std::unique_ptr<Cursor> Engine::open_table(const std::string& table) {
    if (folder_) return query("select * from " + bracketed(table));
    auto cols = impl_->catalog.columns_of(table);
    return std::make_unique<StmtCursor>(db_, impl_->catalog.table_select_sql(table), std::move(cols),
                                        std::vector<std::string>{});
}

std::string Engine::query_plan(std::string_view sql) {
    Statement st = parse_statement(sql);
    auto* s = std::get_if<std::unique_ptr<Select>>(&st);
    if (!s) throw Error("只有查询有执行计划。");
    std::string plan;
    // The statement's temporaries go with its context.
    StatementContext ctx(db_, impl_->names, false);
    ctx.hash_paths = impl_->hash_paths.get();
    TSelect q = Executor(impl_->catalog, ctx, folder_).translate_select(**s);
    Stmt ex(db_, "EXPLAIN QUERY PLAN " + q.sql);
    while (ex.step()) plan += ex.text(3) + "\n";
    return plan;
}

}  // namespace tarnelo::engine::sql
