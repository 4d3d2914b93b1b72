// quick_bench [rows[,rows...]] [repeats] [job,job...]: the quick page's jobs on two generated CSVs of `rows` rows
// (default 1,000,000 then 5,000,000) and 8 columns, beside the same job in DuckDB (its node package), an sqlite3
// shell script and a miller command. Every run is a whole process, timed from its start to its exit (Tarnelo's is
// this program run with --job: the window built and the page's buttons clicked as a user clicks them, from
// process start); each figure is the median of `repeats` runs (default 3), the tools of a job taken in turn, with
// the ratios and every process's peak resident memory.
//
// Data: a.csv keys K0..K(rows-1), b.csv keys from 0.7*rows on, so 30% of each are common; every seventh key of b
// is in lower case (the compare is case-blind); every tenth row of a repeats the row five before it whole.
#include "app/main_window.h"
#include "app/shell.h"
#include "bench/support/whole_process.h"
#include "platform/fs/fs.h"
#include "quick/dialogs.h"
#include "quick/wiring.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/test_application.h"
#include "workspace/wiring.h"

#include <QDialog>
#include <QPushButton>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace ctl = tarnelo::app::ctl;
namespace dlg = tarnelo::quick::dlg;
namespace sfs = std::filesystem;

namespace {

constexpr int kColumns = 8;

// ---- data

std::string row_a(long i) {
    std::ostringstream o;
    o << "K" << i << ",a" << (i % 1000) << ",g" << (i % 5000) << "," << (i * 37 % 100000) << ",2024-" << (1 + i % 12)
      << "-" << (1 + i % 28) << ",name " << (i % 3000) << " street " << (i % 97) << ",x" << (i % 10) << ","
      << (i % 1000) << "." << (i % 100);
    return o.str();
}

std::string row_b(long i, long off) {
    std::ostringstream o;
    o << (i % 7 == 3 ? "k" : "K") << (i + off) << ",b" << (i % 777) << ",h" << (i % 4000) << "," << (i * 11 % 50000)
      << ",2023-" << (1 + i % 12) << "-" << (1 + i % 28) << ",town " << (i % 2000) << ",y" << (i % 13) << ","
      << (i % 500) << ".5";
    return o.str();
}

void write_data(const sfs::path& dir, long rows) {
    sfs::create_directories(dir / "src");
    std::ofstream fa(dir / "src/a.csv"), fb(dir / "src/b.csv");
    const long off = rows * 7 / 10;
    for (long i = 0; i < rows; ++i) {
        fa << row_a(i % 10 == 9 ? i - 5 : i) << "\n";
        fb << row_b(i, off) << "\n";
    }
}

long count_lines(const sfs::path& file) {
    std::ifstream f(file, std::ios::binary);
    long n = 0;
    std::vector<char> buf(1 << 20);
    while (f.read(buf.data(), buf.size()) || f.gcount() > 0) {
        n += std::count(buf.data(), buf.data() + f.gcount(), '\n');
        if (!f) break;
    }
    return n;
}

// ---- the jobs

// Every tool does the job with the same meaning as the page: keys compared without regard to letter case and
// trailing blanks (the data has no trailing blanks, so sqlite3's `collate nocase` gives the same result; it is
// declared on the compared columns alone). Miller's join has no case folding: its result is marked as another.
struct Job {
    const char* name;
    const char* label;
    const char* output;           // result file of Tarnelo's run, empty for the import
    bool both;                    // reads b.csv too
    std::vector<int> nocase;      // sqlite3: the columns (1-based) declared `collate nocase`
    std::string sqlite;           // the sqlite3 script after the import, empty for none
    std::string duckdb;           // the DuckDB statements after the import, empty for none
    std::vector<std::string> mlr; // miller's arguments, empty for none
    bool mlr_same = true;         // miller gives the same result
};

std::string sqlite_import(const Job& j) {
    auto table = [&](const char* name) {
        std::string cols;
        for (int i = 1; i <= kColumns; ++i) {
            cols += std::string(i > 1 ? ", " : "") + "F" + std::to_string(i) + " text";
            if (std::find(j.nocase.begin(), j.nocase.end(), i) != j.nocase.end()) cols += " collate nocase";
        }
        return "create table " + std::string(name) + "(" + cols + ");\n.import src/" + name + ".csv " + name + "\n";
    };
    // The working database of the page is scratch too: nothing synced, no rollback journal kept.
    std::string s = "pragma synchronous = off;\npragma journal_mode = off;\n.mode csv\n" + table("a");
    if (j.both) s += table("b");
    return s + ".headers on\n";
}

std::string duckdb_import(bool both) {
    auto table = [](const char* name) {
        return std::string("create table ") + name + " as select * from read_csv('src/" + name +
               ".csv', header = false, all_varchar = true);\n";
    };
    return table("a") + (both ? table("b") : "");
}

// DuckDB's key of a column: the value without case and trailing blanks.
std::string dk(int column) { return "lower(rtrim(column" + std::to_string(column - 1) + "))"; }

std::string duckdb_copy(const std::string& select, const char* job) {
    return "copy (" + select + ") to 'd_" + job + ".csv' (header false);\n";
}

std::vector<Job> jobs() {
    const std::vector<std::string> mlr = {"mlr", "--csv", "--implicit-csv-header", "--headerless-csv-output"};
    auto with = [&](std::vector<std::string> more) {
        auto v = mlr;
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    std::string all_keys;
    for (int i = 1; i <= kColumns; ++i) all_keys += (i > 1 ? ", " : "") + dk(i);
    const std::string fold_f3 = "$k = tolower(rstrip($3))";
    return {
        {"import", "import", "", true, {}, "-- the import alone\n", "select 1;\n", {}},
        {"common", "common rows (取交集)", "common.csv", true, {1},
         ".once t_common.csv\nselect a.F1, a.F2, a.F3, a.F4, b.F2, b.F3 from a, b where a.F1 = b.F1;\n",
         duckdb_copy("select a.column0, a.column1, a.column2, a.column3, b.column1, b.column2 from a join b on " +
                         std::string("lower(rtrim(a.column0)) = lower(rtrim(b.column0))"),
                     "common"),
         with({"join", "-j", "1", "-f", "src/a.csv", "src/b.csv"}), false},
        {"minus", "A not in B (取表一不含表二)", "minus.csv", true, {1},
         // Without an index on b SQLite searches all of b for every row of a.
         "create index ib on b(F1);\n.once t_minus.csv\n"
         "select * from a where not exists (select 1 from b where b.F1 = a.F1);\n",
         duckdb_copy("select * from a where not exists (select 1 from b where lower(rtrim(b.column0)) = "
                     "lower(rtrim(a.column0)))",
                     "minus"),
         with({"join", "--np", "--ul", "-j", "1", "-f", "src/a.csv", "src/b.csv"}), false},
        {"dedupe", "dedupe by column", "dedupe.csv", false, {3},
         ".once t_dedupe.csv\nselect * from a where rowid in (select min(rowid) from a group by F3);\n",
         duckdb_copy("select * from a where rowid in (select min(rowid) from a group by " + dk(3) + ") order by rowid",
                     "dedupe"),
         with({"put", fold_f3, "then", "head", "-n", "1", "-g", "k", "then", "cut", "-x", "-f", "k", "src/a.csv"})},
        {"distinct", "whole-row dedupe (去完全重复)", "distinct.csv", false, {1, 2, 3, 4, 5, 6, 7, 8},
         ".once t_distinct.csv\nselect distinct * from a;\n",
         duckdb_copy("select * from a where rowid in (select min(rowid) from a group by " + all_keys +
                         ") order by rowid",
                     "distinct"),
         with({"put", "m = {}; for (k, v in $*) { m[k] = tolower(rstrip(v)) } $k = joinv(m, \"\\x1f\")", "then",
               "head", "-n", "1", "-g", "k", "then", "cut", "-x", "-f", "k", "src/a.csv"})},
        {"count", "group count", "count.csv", false, {3},
         ".once t_count.csv\nselect F3, count(*) as n from a group by F3;\n",
         duckdb_copy("select first(column2), count(*) from a group by " + dk(3), "count"),
         with({"put", fold_f3, "then", "count", "-g", "k", "src/a.csv"})},
        {"similar", "similar rows (相似数)", "similar.csv", true, {}, "", "", {}},
    };
}

// ---- Tarnelo's side: one job in this process, as a user clicks it

int run_tarnelo_job(const std::string& name, const sfs::path& dir) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tarnelo::test::test_application();
    const sfs::path work = dir / ("work_" + name);
    sfs::remove_all(work);
    sfs::create_directories(work);
    tarnelo::fs::set_program_folder_override(work.string());
    tarnelo::app::MainWindow w;
    tarnelo::workspace::wire_main_window(w);
    tarnelo::quick::wire_main_window(w);
    tarnelo::app::reset_workspace(w);
    tarnelo::test::ScriptedPrompter p;
    tarnelo::test::ScopedPrompter scoped(p);
    std::optional<Job> job;
    for (auto& j : jobs())
        if (name == j.name) job = j;
    if (!job) return 2;

    auto read = [&](const char* file) {
        p.answer_file((dir / "src" / file).string());
        w.get(ctl::按钮5)->click();
        w.get(ctl::cx列数8)->setText(QString::number(kColumns));
        w.get(ctl::按钮4)->click();
    };
    auto result = [&](std::initializer_list<const char*> cols) {
        w.get(ctl::列表框2)->clear_items();
        for (auto* c : cols) w.get(ctl::列表框2)->add_item(c);
    };
    auto pick_f3 = [&](QDialog& d) {
        auto* l = tarnelo::app::find_control(d, dlg::列表框1);
        l->set_current_index(2);
        l->item(2)->setSelected(true);
        tarnelo::app::find_control(d, dlg::确定按钮)->click();
    };
    const std::string out = (dir / job->output).string();
    if (*job->output) sfs::remove(out);

    const auto t0 = std::chrono::steady_clock::now();
    read("a.csv");
    if (job->both) read("b.csv");
    const std::string n = name;
    if (n == "common" || n == "minus" || n == "similar") {
        w.get(ctl::超级表格10)->set_cell_text(1, 0, "1_1.F1");
        w.get(ctl::超级表格10)->set_cell_text(1, 1, "2_1.F1");
        if (n == "minus")
            result({"1_1.F1", "1_1.F2", "1_1.F3", "1_1.F4", "1_1.F5", "1_1.F6", "1_1.F7", "1_1.F8"});
        else
            result({"1_1.F1", "1_1.F2", "1_1.F3", "1_1.F4", "2_1.F2", "2_1.F3"});
        p.answer_file(out);
        w.get(n == "common"  ? ctl::取交集
              : n == "minus" ? ctl::取表一不含表二
                             : ctl::取表一和表二的相似数按钮)
            ->click();
    } else if (n == "dedupe") {
        p.on_modal(pick_f3);
        p.answer_file(out);
        w.get(ctl::快捷删除指定列重复按钮)->click();
    } else if (n == "distinct") {
        p.answer_file(out);
        w.get(ctl::去完全重复)->click();
    } else if (n == "count") {
        p.on_modal(pick_f3);
        p.answer_file(out);
        w.get(ctl::快捷合并相同行统计笔数)->click();
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    for (auto& m : p.messages())
        if (m.find("完毕") == std::string::npos) std::fprintf(stderr, "message: %s\n", m.c_str());
    std::printf("%.4f %ld\n", secs, *job->output ? count_lines(out) : 0L);
    std::fflush(stdout);
    // The window and Qt are left to the process's end.
    std::_Exit(0);
}

// ---- the runs

using tarnelo::bench::Run;
using tarnelo::bench::Runs;

std::string err(const sfs::path& dir) { return (dir / "stderr.log").string(); }

Run tarnelo_run(const Job& j, const sfs::path& dir, const std::string& self) {
    const std::string out = (dir / "tarnelo_figures.txt").string();
    Run f = tarnelo::bench::spawn({self, "--job", j.name, dir.string()}, dir.string(), "", out, err(dir));
    std::ifstream in(out);
    f.ok = f.ok && static_cast<bool>(in >> f.inner >> f.lines);
    return f;
}

Run sqlite_run(const Job& j, const sfs::path& dir) {
    const sfs::path db = dir / "t.db", script = dir / "t.sql";
    sfs::remove(db);
    std::ofstream(script) << sqlite_import(j) << j.sqlite;
    Run f = tarnelo::bench::spawn({"sqlite3", db.string()}, dir.string(), script.string(),
                                  (dir / "sqlite_stdout.txt").string(), err(dir));
    const sfs::path result = dir / (std::string("t_") + j.name + ".csv");
    if (sfs::exists(result)) f.lines = count_lines(result);
    sfs::remove(db);
    return f;
}

Run duckdb_run(const Job& j, const sfs::path& dir, const sfs::path& duckdb_dir) {
    const sfs::path script = dir / "d.sql";
    std::ofstream(script) << duckdb_import(j.both) << j.duckdb;
    Run f = tarnelo::bench::spawn({"node", (duckdb_dir / "run_sql.mjs").string(), script.string()}, dir.string(), "",
                                  (dir / "duckdb_stdout.txt").string(), err(dir));
    const sfs::path result = dir / (std::string("d_") + j.name + ".csv");
    if (sfs::exists(result)) f.lines = count_lines(result);
    return f;
}

Run mlr_run(const Job& j, const sfs::path& dir) {
    const sfs::path result = dir / (std::string("m_") + j.name + ".csv");
    Run f = tarnelo::bench::spawn(j.mlr, dir.string(), "", result.string(), err(dir));
    f.lines = count_lines(result);
    return f;
}

std::string cell(const Runs& r, bool present) {
    if (!present) return "—";
    if (!r.ok()) return "failed";
    char b[32];
    std::snprintf(b, sizeof b, "%.2f s", r.median().secs);
    return b;
}

std::string ratio(const Runs& a, const Runs& b, bool present) {
    if (!present || !a.ok() || !b.ok() || b.median().secs <= 0) return "—";
    char s[32];
    std::snprintf(s, sizeof s, "%.2f×", a.median().secs / b.median().secs);
    return s;
}

std::string mb(const Runs& r, bool present) {
    if (!present || !r.ok()) return "—";
    char s[48];
    std::snprintf(s, sizeof s, "%.0f", r.median().peak_kb / 1024.0);
    return s;
}

std::string lines(const Runs& r, bool present) { return present && r.ok() ? std::to_string(r.median().lines) : "—"; }

// DuckDB through its node package, installed into its own folder on the first run; nothing when npm is missing.
bool duckdb_ready(const sfs::path& folder) {
    if (sfs::exists(folder / "node_modules/@duckdb/node-api")) return true;
    if (std::system("command -v npm > /dev/null 2>&1 && command -v node > /dev/null 2>&1") != 0) {
        std::printf("DuckDB: npm or node is missing, DuckDB is left out\n");
        return false;
    }
    std::printf("DuckDB: installing @duckdb/node-api into %s\n", folder.c_str());
    std::fflush(stdout);
    const std::string cmd = "cd '" + folder.string() +
                            "' && npm install --no-audit --no-fund --no-save --prefix . @duckdb/node-api > npm.log 2>&1";
    if (std::system(cmd.c_str()) != 0 || !sfs::exists(folder / "node_modules/@duckdb/node-api")) {
        std::printf("DuckDB: the install failed (see %s/npm.log), DuckDB is left out\n", folder.c_str());
        return false;
    }
    return true;
}

void run_rows(long rows, int repeats, std::vector<Job> list, const std::string& self, bool duckdb,
              const sfs::path& duckdb_dir) {
    const sfs::path dir = sfs::temp_directory_path() / ("tarnelo_quick_bench_" + std::to_string(::getpid()));
    write_data(dir, rows);
    const size_t n = list.size();
    std::vector<Runs> t(n), d(n), s(n), m(n);
    const double load0 = tarnelo::bench::load_average();
    // In turn: every tool of a job, then the next job, then the next round; so that slow phases of the machine
    // fall on all of them alike.
    for (int r = 0; r < repeats; ++r)
        for (size_t i = 0; i < n; ++i) {
            t[i].all.push_back(tarnelo_run(list[i], dir, self));
            if (duckdb && !list[i].duckdb.empty()) d[i].all.push_back(duckdb_run(list[i], dir, duckdb_dir));
            if (!list[i].sqlite.empty()) s[i].all.push_back(sqlite_run(list[i], dir));
            if (!list[i].mlr.empty()) m[i].all.push_back(mlr_run(list[i], dir));
        }
    std::printf(
        "\n%ld rows × %d columns per table; whole processes (file in, result file out), median of %d run%s taken "
        "in turn; peak = the process's peak resident memory (MB, mapped pages included); load average %.1f → "
        "%.1f; miller* = case-exact result (its join has no case folding)\n\n",
        rows, kColumns, repeats, repeats > 1 ? "s" : "", load0, tarnelo::bench::load_average());
    std::printf(
        "| job | Tarnelo | DuckDB | sqlite3 | miller | ÷ DuckDB | ÷ sqlite3 | ÷ miller | peak T/D/s/m | "
        "result lines T/D/s/m |\n|---|---|---|---|---|---|---|---|---|---|\n");
    for (size_t i = 0; i < n; ++i) {
        const Job& j = list[i];
        const bool hd = duckdb && !j.duckdb.empty(), hs = !j.sqlite.empty(), hm = !j.mlr.empty();
        std::printf("| %s | %s | %s | %s | %s%s | %s | %s | %s | %s/%s/%s/%s | %s/%s/%s/%s |\n", j.label,
                    cell(t[i], true).c_str(), cell(d[i], hd).c_str(), cell(s[i], hs).c_str(), cell(m[i], hm).c_str(),
                    hm && !j.mlr_same ? "*" : "", ratio(t[i], d[i], hd).c_str(), ratio(t[i], s[i], hs).c_str(),
                    ratio(t[i], m[i], hm).c_str(), mb(t[i], true).c_str(), mb(d[i], hd).c_str(), mb(s[i], hs).c_str(),
                    mb(m[i], hm).c_str(), lines(t[i], *j.output).c_str(), lines(d[i], hd && *j.output).c_str(),
                    lines(s[i], hs && *j.output).c_str(), lines(m[i], hm).c_str());
    }
    std::fflush(stdout);
    sfs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    // One job on data written before by --data DIR ROWS (for profiling).
    if (argc == 4 && std::string(argv[1]) == "--job") return run_tarnelo_job(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "--data") {
        write_data(argv[2], std::atol(argv[3]));
        return 0;
    }
    // quick_bench [rows[,rows...]] [repeats] [job,job...]
    const std::vector<long> row_counts = tarnelo::bench::sizes(argc > 1 ? argv[1] : "1000000,5000000");
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string self = sfs::read_symlink("/proc/self/exe").string();
    const sfs::path duckdb_dir = TARNELO_BENCH_DUCKDB_DIR;
    const bool duckdb = duckdb_ready(duckdb_dir);
    auto list = jobs();
    if (argc > 3) {
        const std::string chosen = "," + std::string(argv[3]) + ",";
        std::vector<Job> some;
        for (auto& j : list)
            if (chosen.find("," + std::string(j.name) + ",") != std::string::npos) some.push_back(j);
        list = some;
    }
    for (long rows : row_counts) run_rows(rows, repeats, list, self, duckdb, duckdb_dir);
    return 0;
}
