// lines_bench [lines [operation [one-click]]]: the line operations on a generated file A of `lines` lines (default 1,000,000; 70% of
// them distinct, each holding Chinese text and a comma) and a file B of half as many, 70% of them in A. Each
// operation runs on the one-click page (files picked through the scripted prompter) and on the copy-paste page
// (both texts pasted into the boxes first), beside `sort -u` and awk hash one-liners on the same files, all in
// one run. Every run is a child process, so that its elapsed time and peak memory are its own.
#include "app/main_window.h"
#include "lines/wiring.h"
#include "platform/fs/fs.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/test_application.h"

#include <QPushButton>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace ctl = tarnelo::app::ctl;
namespace sfs = std::filesystem;

struct Run {
    double seconds = 0;  // what the child reported: the click alone, or the whole command
    double paste = 0;    // copy-paste only: putting both texts into the boxes
    long peak_mb = 0;
    long lines = 0;  // lines of the result
};

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

long count_lines(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    long n = 0;
    std::string s;
    while (std::getline(f, s)) ++n;
    return n;
}

// Runs body in a child; body returns {seconds, paste} and writes them back through a pipe.
Run in_child(const std::function<std::pair<double, double>()>& body) {
    int fd[2];
    if (::pipe(fd) != 0) std::abort();
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fd[0]);
        auto r = body();
        double out[2] = {r.first, r.second};
        std::fflush(stdout);
        if (::write(fd[1], out, sizeof out) != sizeof out) std::_Exit(2);
        std::_Exit(0);
    }
    ::close(fd[1]);
    double in[2] = {0, 0};
    if (::read(fd[0], in, sizeof in) != sizeof in) std::fprintf(stderr, "child reported nothing\n");
    ::close(fd[0]);
    int status = 0;
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    return Run{in[0], in[1], ru.ru_maxrss / 1024, 0};
}

Run shell(const std::string& cmd) {
    return in_child([&] {
        const double t0 = now();
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
        return std::pair{now() - t0, 0.0};
    });
}

using Button = tarnelo::app::Control<QPushButton>;

// The page in a fresh child: the window, the prompter answering with the given files, one click.
Run one_click(const Button& button, const std::vector<std::string>& answers, const std::string& prog) {
    return in_child([&] {
        tarnelo::test::test_application();
        tarnelo::fs::set_program_folder_override(prog);
        tarnelo::app::MainWindow w;
        tarnelo::lines::wire_main_window(w);
        tarnelo::test::ScriptedPrompter p;
        tarnelo::test::ScopedPrompter scoped(p);
        for (const auto& a : answers) p.answer_file(a);
        const double t0 = now();
        w.get(button)->click();
        const double t = now() - t0;
        for (const auto& m : p.messages()) std::printf("    message: %s\n", m.c_str());
        return std::pair{t, 0.0};
    });
}

std::string read_all(const std::string& path) {
    std::string s;
    tarnelo::fs::read_file(path, s);
    return s;
}

// Both texts pasted into 表A and 表B, one click; the result box's text written out for counting.
Run copy_paste(const Button& button, const std::string& a, const std::string& b, const std::string& prog,
               const std::string& out) {
    return in_child([&] {
        tarnelo::test::test_application();
        tarnelo::fs::set_program_folder_override(prog);
        tarnelo::app::MainWindow w;
        tarnelo::lines::wire_main_window(w);
        tarnelo::test::ScriptedPrompter p;
        tarnelo::test::ScopedPrompter scoped(p);
        const std::string ta = read_all(a), tb = read_all(b);
        const double t0 = now();
        w.get(ctl::t_编辑框1)->set_text(ta);
        w.get(ctl::t_编辑框2)->set_text(tb);
        const double paste = now() - t0;
        const double t1 = now();
        w.get(button)->click();
        const double t = now() - t1;
        const bool dedupe = button.name == ctl::t_剔除表A重复行.name;
        tarnelo::fs::write_file(out, (dedupe ? w.get(ctl::t_编辑框1) : w.get(ctl::t_编辑框3))->text());
        for (const auto& m : p.messages()) std::printf("    message: %s\n", m.c_str());
        return std::pair{t, paste};
    });
}

void report(const char* what, const Run& click, const Run& paste, const Run& tool, const char* tool_name) {
    std::printf(
        "%-14s one-click %6.2fs %5ld MB %8ld lines | copy-paste %6.2fs (+%5.2fs paste) %5ld MB %8ld lines | "
        "%-8s %6.2fs %5ld MB %8ld lines | one-click/tool %.2f\n",
        what, click.seconds, click.peak_mb, click.lines, paste.seconds, paste.paste, paste.peak_mb, paste.lines,
        tool_name, tool.seconds, tool.peak_mb, tool.lines, click.seconds / tool.seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const sfs::path dir = sfs::temp_directory_path() / ("tarnelo_lines_bench_" + std::to_string(::getpid()));
    sfs::create_directories(dir / "prog");
    const std::string d = dir.string(), prog = (dir / "prog").string();
    const std::string a = d + "/A.txt", b = d + "/B.txt";
    {
        // A: n lines over 0.7n values; B: n/2 lines, the values 0.35n .. 0.85n, so that 70% of B is in A
        std::ofstream fa(a, std::ios::binary), fb(b, std::ios::binary);
        const long distinct = n * 7 / 10;
        for (long i = 0; i < n; ++i) fa << "客户K" << (i * 7919) % distinct << ",北京市\r\n";
        for (long j = 0; j < n / 2; ++j) fb << "客户K" << distinct / 2 + j << ",北京市\r\n";
    }
    std::printf("A: %ld lines, %.1f MB; B: %ld lines, %.1f MB\n", n, sfs::file_size(a) / 1e6, n / 2,
                sfs::file_size(b) / 1e6);

    struct Op {
        const char* name;
        Button one_click_button;
        std::vector<std::string> answers;
        std::string result;
        Button copy_paste_button;
        std::string tool;
        const char* tool_name;
    };
    const std::string awk_b = "awk 'NR==FNR{b[$0];next} ";
    const Op ops[] = {
        {"distinct",
         ctl::简易去重复,
         {a},
         d + "/A去重复.txt",
         ctl::t_剔除表A重复行,
         "sort -u " + a + " > " + d + "/t1.txt",
         "sort -u"},
        {"A minus B",
         ctl::简易取A中不含B数,
         {a, b},
         d + "/AA中不含B.txt",
         ctl::t_取A减交集,
         awk_b + "!($0 in b)' " + b + " " + a + " > " + d + "/t2.txt",
         "awk"},
        {"A and B",
         ctl::简易取交集,
         {a, b},
         d + "/A取相同.txt",
         ctl::t_取交集,
         awk_b + "($0 in b)' " + b + " " + a + " > " + d + "/t3.txt",
         "awk"},
        {"merge",
         ctl::简易合并AB,
         {a, b},
         d + "/A合并AB.txt",
         ctl::t_取并集,
         "{ " + awk_b + "!($0 in b)' " + b + " " + a + "; cat " + b + "; } > " + d + "/t4.txt",
         "awk+cat"},
    };
    int k = 1;
    const std::string only = argc > 2 ? argv[2] : "";                             // e.g. "merge": that operation alone
    const bool one_click_only = argc > 3 && std::string(argv[3]) == "one-click";  // for profiling
    for (const Op& op : ops) {
        if (!only.empty() && only != op.name) {
            ++k;
            continue;
        }
        std::printf("%s\n", op.name);
        Run click = one_click(op.one_click_button, op.answers, prog);
        click.lines = count_lines(op.result);
        if (one_click_only) {
            std::printf("%-14s one-click %6.2fs %5ld MB %8ld lines\n", op.name, click.seconds, click.peak_mb,
                        click.lines);
            ++k;
            continue;
        }
        const std::string pasted = d + "/pasted.txt";
        Run paste = copy_paste(op.copy_paste_button, a, b, prog, pasted);
        paste.lines = count_lines(pasted);
        Run tool = shell(op.tool);
        tool.lines = count_lines(d + "/t" + std::to_string(k++) + ".txt");
        report(op.name, click, paste, tool, op.tool_name);
    }
    sfs::remove_all(dir);
    return 0;
}
