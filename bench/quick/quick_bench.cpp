// quick_bench [rows] [repeats] [job,job...]: the quick page's jobs end to end (CSV files in, result CSV out) on two generated
// CSVs of `rows` rows (default 1000000) and 8 columns, beside the same job as an sqlite3 shell script and as a
// miller command. Every run is a process of its own; the best of `repeats` runs (default 1) of each is shown, with
// the ratios and the peak memory. The three tools of one job run one after the other, so that the ratios of one
// run are measured under the same load.
//
// Data: a.csv keys K0..K(rows-1), b.csv keys from 0.7*rows on, so 30% of each are common; every seventh key of b
// is in lower case (the compare is case-blind); every tenth row of a repeats the row five before it whole.
#include "app/main_window.h"
#include "app/shell.h"
#include "platform/fs/fs.h"
#include "quick/dialogs.h"
#include "quick/wiring.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/test_application.h"
#include "workspace/wiring.h"

#include <QDialog>
#include <QPushButton>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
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

// Resident memory not backed by a file (mapped database pages are the page cache's, not the process's), in KB.
long anon_kb() {
    std::ifstream f("/proc/self/statm");
    long size = 0, resident = 0, shared = 0;
    f >> size >> resident >> shared;
    return (resident - shared) * (sysconf(_SC_PAGESIZE) / 1024);
}

long kb_field(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

// ---- the jobs

struct Job {
    const char* name;
    const char* label;
    const char* output;            // result file of Tarnelo's run, empty for the import
    bool both;                     // reads b.csv too
    std::string sqlite;            // the sqlite3 script after the import, empty for none
    std::vector<std::string> mlr;  // miller's arguments, empty for none
};

std::string sqlite_import(bool both) {
    std::string cols;
    for (int i = 1; i <= kColumns; ++i)
        cols += std::string(i > 1 ? ", " : "") + "F" + std::to_string(i) + " text collate nocase";
    std::string s = ".mode csv\ncreate table a(" + cols + ");\n.import src/a.csv a\n";
    if (both) s += "create table b(" + cols + ");\n.import src/b.csv b\n";
    return s + ".headers on\n";
}

std::vector<Job> jobs() {
    const std::vector<std::string> mlr = {"mlr", "--csv", "--implicit-csv-header"};
    auto with = [&](std::vector<std::string> more) {
        auto v = mlr;
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    return {
        {"import", "import", "", true, "-- the import alone\n", {}},
        {"common", "common rows (取交集)", "common.csv", true,
         "create index ia on a(F1);\ncreate index ib on b(F1);\n.once t_common.csv\n"
         "select a.F1, a.F2, a.F3, a.F4, b.F2, b.F3 from a, b where a.F1 = b.F1;\n",
         with({"join", "-j", "1", "-f", "src/a.csv", "src/b.csv"})},
        {"minus", "A not in B", "minus.csv", true,
         "create index ib on b(F1);\n.once t_minus.csv\n"
         "select * from a where not exists (select 1 from b where b.F1 = a.F1);\n",
         with({"join", "--np", "--ul", "-j", "1", "-f", "src/a.csv", "src/b.csv"})},
        {"dedupe", "dedupe by column", "dedupe.csv", false,
         ".once t_dedupe.csv\nselect * from a where rowid in (select min(rowid) from a group by F3);\n",
         with({"head", "-n", "1", "-g", "3", "src/a.csv"})},
        {"distinct", "whole-row dedupe (去完全重复)", "distinct.csv", false,
         ".once t_distinct.csv\nselect distinct * from a;\n", with({"uniq", "-a", "src/a.csv"})},
        {"count", "group count", "count.csv", false,
         ".once t_count.csv\nselect F3, count(*) as n from a group by F3;\n", with({"count", "-g", "3", "src/a.csv"})},
        {"similar", "similar rows (相似数)", "similar.csv", true, "", {}},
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

    // The peak from here on is the job's.
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long base_kb = kb_field("VmRSS:"), base_anon = anon_kb();
    std::atomic<long> peak_anon{base_anon};
    std::atomic<bool> done{false};
    std::thread sampler([&] {
        while (!done) {
            long a = anon_kb();
            if (a > peak_anon) peak_anon = a;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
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
    const long peak_kb = kb_field("VmHWM:");
    done = true;
    sampler.join();
    for (auto& m : p.messages())
        if (m.find("完毕") == std::string::npos) std::fprintf(stderr, "message: %s\n", m.c_str());
    std::printf("%.4f %ld %ld %ld\n", secs, std::max(0L, peak_kb - base_kb), std::max(0L, peak_anon - base_anon),
                *job->output ? count_lines(out) : 0L);
    std::fflush(stdout);
    // The window and Qt are left to the process's end.
    std::_Exit(0);
}

// ---- the runs

struct Figures {
    double secs = 0;
    long peak_kb = 0;  // of the job (Tarnelo: above what the process held before it)
    long anon_kb = 0;  // Tarnelo: the same without the mapped file pages
    long lines = 0;
    bool ok = false;
};

// Runs argv in dir with stdin and stdout redirected, and gives its wall time and peak memory.
bool spawn(const std::vector<std::string>& argv, const sfs::path& dir, const std::string& in, const std::string& out,
           double& secs, long& maxrss_kb) {
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        int fi = open(in.empty() ? "/dev/null" : in.c_str(), O_RDONLY);
        int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int fe = open((dir / "stderr.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fi < 0 || fo < 0 || fe < 0) _exit(127);
        dup2(fi, 0);
        dup2(fo, 1);
        dup2(fe, 2);
        std::vector<char*> a;
        for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execvp(a[0], a.data());
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    maxrss_kb = ru.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Figures tarnelo_run(const Job& j, const sfs::path& dir, const std::string& self) {
    Figures f;
    double wall;
    long rss;
    const std::string out = (dir / "tarnelo_figures.txt").string();
    if (!spawn({self, "--job", j.name, dir.string()}, dir, "", out, wall, rss)) return f;
    std::ifstream in(out);
    f.ok = static_cast<bool>(in >> f.secs >> f.peak_kb >> f.anon_kb >> f.lines);
    return f;
}

Figures sqlite_run(const Job& j, const sfs::path& dir) {
    Figures f;
    const sfs::path db = dir / "t.db", script = dir / "t.sql";
    sfs::remove(db);
    std::ofstream(script) << sqlite_import(j.both) << j.sqlite;
    f.ok =
        spawn({"sqlite3", db.string()}, dir, script.string(), (dir / "sqlite_stdout.txt").string(), f.secs, f.peak_kb);
    const sfs::path result = dir / (std::string("t_") + j.name + ".csv");
    if (sfs::exists(result)) f.lines = count_lines(result);
    sfs::remove(db);
    return f;
}

Figures mlr_run(const Job& j, const sfs::path& dir) {
    Figures f;
    const sfs::path result = dir / (std::string("m_") + j.name + ".csv");
    f.ok = spawn(j.mlr, dir, "", result.string(), f.secs, f.peak_kb);
    f.lines = count_lines(result);
    return f;
}

void keep_best(Figures& best, const Figures& f) {
    if (!f.ok) return;
    if (!best.ok || f.secs < best.secs) {
        long peak = std::max(best.peak_kb, f.peak_kb), anon = std::max(best.anon_kb, f.anon_kb);
        best = f;
        best.peak_kb = peak;
        best.anon_kb = anon;
    } else {
        best.peak_kb = std::max(best.peak_kb, f.peak_kb);
        best.anon_kb = std::max(best.anon_kb, f.anon_kb);
    }
}

std::string cell(const Figures& f, bool present) {
    if (!present) return "—";
    if (!f.ok) return "failed";
    char b[32];
    std::snprintf(b, sizeof b, "%.2f s", f.secs);
    return b;
}

std::string ratio(const Figures& a, const Figures& b, bool present) {
    if (!present || !a.ok || !b.ok || b.secs <= 0) return "—";
    char s[32];
    std::snprintf(s, sizeof s, "%.2f×", a.secs / b.secs);
    return s;
}

std::string mb(const Figures& f, bool present, bool anon = false) {
    if (!present || !f.ok) return "—";
    char s[48];
    if (anon)
        std::snprintf(s, sizeof s, "%.0f MB (%.0f MB)", f.peak_kb / 1024.0, f.anon_kb / 1024.0);
    else
        std::snprintf(s, sizeof s, "%.0f MB", f.peak_kb / 1024.0);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    // One job on data written before by --data DIR ROWS (for profiling).
    if (argc == 4 && std::string(argv[1]) == "--job") return run_tarnelo_job(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "--data") {
        write_data(argv[2], std::atol(argv[3]));
        return 0;
    }
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const std::string self = sfs::read_symlink("/proc/self/exe").string();
    const sfs::path dir = sfs::temp_directory_path() / ("tarnelo_quick_bench_" + std::to_string(::getpid()));
    write_data(dir, rows);

    auto list = jobs();
    if (argc > 3) {
        const std::string chosen = "," + std::string(argv[3]) + ",";
        std::vector<Job> some;
        for (auto& j : list)
            if (chosen.find("," + std::string(j.name) + ",") != std::string::npos || std::string(j.name) == "common")
                some.push_back(j);
        list = some;
    }
    std::vector<Figures> t(list.size()), s(list.size()), m(list.size());
    for (int r = 0; r < repeats; ++r)
        for (size_t i = 0; i < list.size(); ++i) {
            keep_best(t[i], tarnelo_run(list[i], dir, self));
            if (!list[i].sqlite.empty()) keep_best(s[i], sqlite_run(list[i], dir));
            if (!list[i].mlr.empty()) keep_best(m[i], mlr_run(list[i], dir));
        }

    std::printf(
        "%ld rows × %d columns per table, best of %d run%s; Tarnelo's peak memory is the job's, above what "
        "its process held before it (in brackets: without mapped file pages)\n\n",
        rows, kColumns, repeats, repeats > 1 ? "s" : "");
    std::printf(
        "| job | Tarnelo | sqlite3 script | miller | ÷ sqlite3 | ÷ miller | Tarnelo peak | sqlite3 peak | "
        "miller peak | result lines (T/s/m) |\n|---|---|---|---|---|---|---|---|---|---|\n");
    size_t common = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const bool hs = !list[i].sqlite.empty(), hm = !list[i].mlr.empty();
        if (std::string(list[i].name) == "common") common = i;
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %ld/%s/%s |\n", list[i].label,
                    cell(t[i], true).c_str(), cell(s[i], hs).c_str(), cell(m[i], hm).c_str(),
                    ratio(t[i], s[i], hs).c_str(), ratio(t[i], m[i], hm).c_str(), mb(t[i], true, true).c_str(),
                    mb(s[i], hs).c_str(), mb(m[i], hm).c_str(), t[i].lines,
                    hs && *list[i].output ? std::to_string(s[i].lines).c_str() : "—",
                    hm ? std::to_string(m[i].lines).c_str() : "—");
    }
    if (std::string(list.back().name) == "similar")
        std::printf("\nsimilar rows ÷ common rows (Tarnelo): %s\n", ratio(t.back(), t[common], true).c_str());
    sfs::remove_all(dir);
    return 0;
}
