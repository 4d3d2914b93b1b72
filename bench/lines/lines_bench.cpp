// lines_bench [lines[,lines...]] [repeats] [operation]: the line operations on a generated file A of `lines` lines
// (default 1,000,000 then 5,000,000; 70% of them distinct, each holding Chinese text and a comma) and a file B of
// half as many, 70% of them in A. Each operation runs on the one-click page (files picked through the scripted
// prompter) and on the copy-paste page (both texts pasted into the boxes first), beside `LC_ALL=C sort -u` and
// the hash one-liners of gawk and mawk on the same files. Every run is a whole process, timed from its start to
// its exit (Tarnelo's is this program run with --one-click or --copy-paste: the window built and the button
// clicked, from process start), the median of `repeats` runs (default 3) taken in turn, with its peak resident
// memory.
#include "app/main_window.h"
#include "bench/support/whole_process.h"
#include "lines/wiring.h"
#include "platform/fs/fs.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/test_application.h"

#include <QPushButton>


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace ctl = tarnelo::app::ctl;
namespace sfs = std::filesystem;

using Button = tarnelo::app::Control<QPushButton>;

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

long count_lines(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    long n = 0;
    std::string s;
    while (std::getline(f, s)) ++n;
    return n;
}

struct Op {
    const char* name;
    Button one_click_button;
    int files;           // 1: A alone, 2: A then B
    const char* suffix;  // of the one-click result beside A
    Button copy_paste_button;
    const char* awk;     // the awk program over B then A, empty for none
    bool cat_b;          // the awk output followed by B (the merge)
};

const Op kOps[] = {
    {"distinct", ctl::简易去重复, 1, "去重复", ctl::t_剔除表A重复行, "", false},
    {"A minus B", ctl::简易取A中不含B数, 2, "A中不含B", ctl::t_取A减交集, "NR==FNR{b[$0];next} !($0 in b)", false},
    {"A and B", ctl::简易取交集, 2, "取相同", ctl::t_取交集, "NR==FNR{b[$0];next} ($0 in b)", false},
    {"merge", ctl::简易合并AB, 2, "合并AB", ctl::t_取并集, "NR==FNR{b[$0];next} !($0 in b)", true},
};

const Op* find_op(const std::string& name) {
    for (const Op& op : kOps)
        if (name == op.name) return &op;
    return nullptr;
}

// ---- Tarnelo's side: one click in this process, from its start

int run_page(bool one_click, const Op& op, const std::string& d) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tarnelo::test::test_application();
    tarnelo::fs::set_program_folder_override(d + "/prog");
    tarnelo::app::MainWindow w;
    tarnelo::lines::wire_main_window(w);
    tarnelo::test::ScriptedPrompter p;
    tarnelo::test::ScopedPrompter scoped(p);
    const std::string a = d + "/A.txt", b = d + "/B.txt";
    const double t0 = now();
    std::string out;
    if (one_click) {
        p.answer_file(a);
        if (op.files == 2) p.answer_file(b);
        w.get(op.one_click_button)->click();
        out = d + "/A" + op.suffix + ".txt";
    } else {
        std::string ta, tb;
        tarnelo::fs::read_file(a, ta);
        tarnelo::fs::read_file(b, tb);
        w.get(ctl::t_编辑框1)->set_text(ta);
        w.get(ctl::t_编辑框2)->set_text(tb);
        w.get(op.copy_paste_button)->click();
        const bool dedupe = op.copy_paste_button.name == ctl::t_剔除表A重复行.name;
        out = d + "/pasted.txt";
        tarnelo::fs::write_file(out, (dedupe ? w.get(ctl::t_编辑框1) : w.get(ctl::t_编辑框3))->text());
    }
    const double t = now() - t0;
    for (const auto& m : p.messages())
        if (m.find("毫秒") == std::string::npos) std::fprintf(stderr, "message: %s\n", m.c_str());
    std::printf("%.4f %ld\n", t, count_lines(out));
    std::fflush(stdout);
    std::_Exit(0);
}

// ---- the runs

using tarnelo::bench::Run;
using tarnelo::bench::Runs;

Run tarnelo_run(bool one_click, const Op& op, const std::string& d, const std::string& self) {
    const std::string out = d + "/figures.txt";
    Run f = tarnelo::bench::spawn({self, one_click ? "--one-click" : "--copy-paste", op.name, d}, "", "", out, "");
    std::ifstream in(out);
    f.ok = f.ok && static_cast<bool>(in >> f.inner >> f.lines);
    return f;
}

Run tool_run(const std::string& cmd, const std::string& result) {
    Run f = tarnelo::bench::spawn({"sh", "-c", cmd}, "", "", "/dev/null", "");
    f.lines = count_lines(result);
    return f;
}

std::string cell(const Runs& r) {
    if (!r.ok()) return r.all.empty() ? "—" : "failed";
    const Run m = r.median();
    char b[64];
    std::snprintf(b, sizeof b, "%.2f s %ld MB %ld lines", m.secs, m.peak_kb / 1024, m.lines);
    return b;
}

std::string ratio(const Runs& a, const Runs& b) {
    if (!a.ok() || !b.ok()) return "—";
    char s[32];
    std::snprintf(s, sizeof s, "%.2f×", a.median().secs / b.median().secs);
    return s;
}

void run_lines(long n, int repeats, const std::string& only, const std::string& self) {
    const sfs::path dir = sfs::temp_directory_path() / ("tarnelo_lines_bench_" + std::to_string(::getpid()));
    sfs::create_directories(dir / "prog");
    const std::string d = dir.string(), a = d + "/A.txt", b = d + "/B.txt";
    {
        // A: n lines over 0.7n values; B: n/2 lines, the values 0.35n .. 0.85n, so that 70% of B is in A
        std::ofstream fa(a, std::ios::binary), fb(b, std::ios::binary);
        const long distinct = n * 7 / 10;
        for (long i = 0; i < n; ++i) fa << "客户K" << (i * 7919) % distinct << ",北京市\r\n";
        for (long j = 0; j < n / 2; ++j) fb << "客户K" << distinct / 2 + j << ",北京市\r\n";
    }
    const double load0 = tarnelo::bench::load_average();
    struct Row {
        const Op* op;
        Runs click, paste, sort, gawk, mawk;
    };
    std::vector<Row> rows;
    for (const Op& op : kOps)
        if (only.empty() || only == op.name) rows.push_back({&op, {}, {}, {}, {}, {}});
    for (int r = 0; r < repeats; ++r)
        for (Row& row : rows) {
            const Op& op = *row.op;
            row.click.all.push_back(tarnelo_run(true, op, d, self));
            row.paste.all.push_back(tarnelo_run(false, op, d, self));
            const std::string t = d + "/t.txt";
            if (!*op.awk) {
                row.sort.all.push_back(tool_run("LC_ALL=C sort -u '" + a + "' > '" + t + "'", t));
                continue;
            }
            for (const char* awk : {"gawk", "mawk"}) {
                std::string cmd = std::string(awk) + " '" + op.awk + "' '" + b + "' '" + a + "'";
                if (op.cat_b) cmd = "{ " + cmd + "; cat '" + b + "'; }";
                (std::strcmp(awk, "gawk") == 0 ? row.gawk : row.mawk).all.push_back(tool_run(cmd + " > '" + t + "'", t));
            }
        }
    std::printf(
        "\nA: %ld lines, %.1f MB; B: %ld lines, %.1f MB; whole processes, median of %d run%s taken in turn, peak "
        "resident memory; load average %.1f → %.1f\n\n",
        n, sfs::file_size(a) / 1e6, n / 2, sfs::file_size(b) / 1e6, repeats, repeats > 1 ? "s" : "", load0,
        tarnelo::bench::load_average());
    std::printf(
        "| operation | one-click | copy-paste | LC_ALL=C sort -u | gawk | mawk | one-click ÷ sort -u | "
        "one-click ÷ gawk | copy-paste ÷ gawk |\n|---|---|---|---|---|---|---|---|---|\n");
    for (const Row& row : rows)
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", row.op->name, cell(row.click).c_str(),
                    cell(row.paste).c_str(), cell(row.sort).c_str(), cell(row.gawk).c_str(), cell(row.mawk).c_str(),
                    ratio(row.click, row.sort).c_str(), ratio(row.click, row.gawk).c_str(),
                    ratio(row.paste, row.gawk).c_str());
    std::fflush(stdout);
    sfs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && (std::string(argv[1]) == "--one-click" || std::string(argv[1]) == "--copy-paste")) {
        const Op* op = find_op(argv[2]);
        return op ? run_page(std::string(argv[1]) == "--one-click", *op, argv[3]) : 2;
    }
    const std::vector<long> counts = tarnelo::bench::sizes(argc > 1 ? argv[1] : "1000000,5000000");
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string only = argc > 3 ? argv[3] : "";
    const std::string self = sfs::read_symlink("/proc/self/exe").string();
    for (long n : counts) run_lines(n, repeats, only, self);
    return 0;
}
