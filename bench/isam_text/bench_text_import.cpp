// A generated CSV of N rows x 5 columns read through the text driver, and imported into SQLite through it,
// beside the sqlite3 shell's ".import" of the same file. Each run is a child process, so that its peak memory
// is its own.  Usage: bench_isam_text [rows=1000000]
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/isam/text/text_driver.h"
#include "engine/sql/engine.h"
#include "platform/fs/fs.h"

using namespace tarnelo;
using namespace tarnelo::isam;

namespace {

// Writes a CSV at a tenth of the requested rows and at the full count, then times five ways of
// handling each file, each in forked children: reading rows through the text driver, inserting
// those rows into SQLite with one prepared statement, the engine's SELECT INTO with types guessed,
// the same with a schema.ini that types every column as text, and the sqlite3 shell's .import.
// in_child runs each work function three times and keeps the fastest run; report prints its time
// and peak memory, and marks it failed when the child's exit status is not 0. Each work function
// exits 0 only when it got the expected row count.
std::string make_csv(const std::string& path, long rows) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("id,name,amount,day,code\r\n", f);
    // Row 3, for example, is 3,"客户 3, ""A""",3.03,2020/4/4,K00023757: the quoted name holds a
    // comma and doubled quotes, so the reader must unquote it to 客户 3, "A".
    for (long i = 0; i < rows; ++i)
        std::fprintf(f, "%ld,\"客户 %ld, \"\"A\"\"\",%ld.%02ld,2020/%ld/%ld,K%08ld\r\n", i, i % 9973, i % 100000,
                     i % 100, i % 12 + 1, i % 28 + 1, (i * 7919) % 100000000);
    std::fclose(f);
    return path;
}

long read_through_driver(const std::string& folder, const std::string& name) {
    auto driver = text::make_text_driver();
    // The folder, with a trailing slash, is the DATABASE and the file name is the table.
    auto r = driver->open_source(ExternalRef{parse_connect("Text;FMT=Delimited;DATABASE=" + folder + "/"), name});
    std::vector<Value> row;
    long n = 0;
    while (r->next(row)) ++n;
    return n;
}

// What an import does with the rows: one prepared insert per row inside one transaction.
long import_through_driver(const std::string& folder, const std::string& name, const std::string& db_path) {
    auto driver = text::make_text_driver();
    auto r = driver->open_source(ExternalRef{parse_connect("Text;FMT=Delimited;DATABASE=" + folder + "/"), name});
    fs::remove_file(db_path);
    sqlite3* db = nullptr;
    sqlite3_open(db_path.c_str(), &db);
    sqlite3_exec(db, "create table t(id integer, name text, amount real, day real, code text)", nullptr, nullptr,
                 nullptr);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "insert into t values(?,?,?,?,?)", -1, &st, nullptr);
    std::vector<Value> row;
    long n = 0;
    while (r->next(row)) {
        for (size_t i = 0; i < row.size(); ++i) {
            const Value& v = row[i];
            int k = static_cast<int>(i) + 1;
            // Each value is bound by the alternative it holds; any other alternative becomes NULL.
            if (auto x = std::get_if<std::int64_t>(&v))
                sqlite3_bind_int64(st, k, *x);
            else if (auto d = std::get_if<double>(&v))
                sqlite3_bind_double(st, k, *d);
            else if (auto s = std::get_if<std::string>(&v))
                sqlite3_bind_text(st, k, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
            else
                sqlite3_bind_null(st, k);
        }
        sqlite3_step(st);
        sqlite3_reset(st);
        ++n;
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return n;
}

// The import statement the program runs, into a working database, with or without the text import schema.
long import_by_statement(const std::string& folder, const std::string& name, const std::string& db_path, bool schema) {
    // The text driver is registered inside the child, so the engine can resolve the bracketed Text
    // source.
    isam::register_driver(text::make_text_driver());
    // The schema section turns off the header row and makes all five columns text, so the header
    // line is imported as a data row and the count is rows + 1, which the caller checks.
    if (schema)
        fs::write_file(
            folder + "/schema.ini",
            "[" + name +
                "]\r\nColNameHeader=False\r\nCharacterSet=ANSI\r\n"
                "Format=CSVDelimited\r\nCol1=F1 text\r\nCol2=F2 text\r\nCol3=F3 text\r\nCol4=F4 text\r\nCol5=F5 text\r\n");
    else
        fs::remove_file(folder + "/schema.ini");
    // The database file is created fresh by SQLite before the engine opens it, so every run starts
    // from an empty file.
    fs::remove_file(db_path);
    sqlite3* db = nullptr;
    sqlite3_open(db_path.c_str(), &db);
    sqlite3_exec(db, "vacuum", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    auto e = engine::sql::Engine::open_file(db_path);
    e->execute("SELECT * INTO 1_1 FROM [Text;FMT=Delimited;DATABASE=" + folder + "/].[" + name + "]");
    auto c = e->query("select count(*) from 1_1");
    std::vector<Value> row;
    c->next(row);
    // schema.ini is removed again, so it does not affect the runs that follow.
    fs::remove_file(folder + "/schema.ini");
    return static_cast<long>(std::get<std::int64_t>(row[0]));
}

struct Result {
    double seconds;
    long peak_kb;
    int status;
};

// Declared ahead because in_child calls it before its definition.
Result once(const std::function<int()>& work);

// The best of three runs: the machine is shared, and the least disturbed run tells the cost.
Result in_child(const std::function<int()>& work) {
    // Three runs; the fastest one's seconds, peak memory and status are all kept together.
    Result best = once(work);
    for (int i = 0; i < 2; ++i) {
        Result r = once(work);
        if (r.seconds < best.seconds) best = r;
    }
    return best;
}

Result once(const std::function<int()>& work) {
    // The clock runs in the parent, so the time includes forking and waiting for the child.
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        // rc stays 1 if work throws, so an exception reports as a failure.
        int rc = 1;
        try {
            rc = work();
        } catch (const std::exception& e) { std::fprintf(stderr, "%s\n", e.what()); }
        // _Exit skips exit handlers and stdio flushing, so text buffered in the parent before the
        // fork is not written again by the child.
        std::_Exit(rc);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // ru_maxrss is in kilobytes on Linux; report divides it by 1024.
    return {s, ru.ru_maxrss, status};
}

void report(const char* what, long rows, const Result& r) {
    std::printf("%-34s rows=%-8ld time=%7.3f s  peak=%7.1f MB%s\n", what, rows, r.seconds, r.peak_kb / 1024.0,
                r.status == 0 ? "" : "  (failed)");
}

}  // namespace

int main(int argc, char** argv) {
    // Default of 1,000,000 rows; the first pass below uses a tenth of it.
    long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    std::string t = "/tmp/bench_isam_text_XXXXXX";
    // mkdtemp fills in the XXXXXX in place, which is why the buffer is a writable string.
    std::string dir = ::mkdtemp(t.data());
    for (long n : {rows / 10, rows}) {
        std::string name = "data" + std::to_string(n) + ".csv";
        make_csv(dir + "/" + name, n);
        std::printf("file %s: %.1f MB\n", name.c_str(), fs::file_size(dir + "/" + name) / 1048576.0);
        report("text driver: read rows", n, in_child([&] { return read_through_driver(dir, name) == n ? 0 : 1; }));
        std::string db1 = dir + "/ours" + std::to_string(n) + ".db";
        report("text driver -> sqlite insert", n,
               in_child([&] { return import_through_driver(dir, name, db1) == n ? 0 : 1; }));
        std::string db3 = dir + "/engine" + std::to_string(n) + ".db";
        report("SELECT INTO, types guessed", n,
               in_child([&] { return import_by_statement(dir, name, db3 + "a", false) == n ? 0 : 1; }));
        report("SELECT INTO, text import schema", n,
               in_child([&] { return import_by_statement(dir, name, db3 + "b", true) == n + 1 ? 0 : 1; }));
        std::string db2 = dir + "/shell" + std::to_string(n) + ".db";
        report("sqlite3 .import", n, in_child([&] {
                   fs::remove_file(db2);
                   // execlp replaces the child with the shell, whose own exit status becomes the
                   // run's status; 127 is returned only if the exec fails.
                   execlp("sqlite3", "sqlite3", db2.c_str(), ".mode csv",
                          (".import " + dir + "/" + name + " t").c_str(), static_cast<char*>(nullptr));
                   return 127;
               }));
    }
    // Removes the temporary folder with every CSV and database in it.
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
