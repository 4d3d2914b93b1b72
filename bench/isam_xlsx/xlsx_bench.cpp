// Reads and writes a sheet of N rows x 10 columns with our Excel 12.0 driver and with openpyxl (write-only
// and read-only modes, the fastest it offers), in one run. Each measurement runs in its own child process,
// so its peak memory is its own.
//   isam_xlsx_bench [rows=200000]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "engine/isam/xlsx/xlsx_driver.h"

using namespace tarnelo;
using Clock = std::chrono::steady_clock;

namespace {

// Writes and reads sheets of N rows x 10 columns with the Excel 12.0 driver, at rows/10 and at
// rows, and runs openpyxl's write-only writer and read-only reader on the same data; our driver
// also reads openpyxl's file. Every measurement goes through in_child, which times the work inside
// a forked child, sends the seconds back through a pipe and takes the peak memory from wait4;
// python() writes a script to a file and runs the interpreter from such a child. The results print
// as seconds and peak RSS per step, then write and read speed-ups.
struct Result {
    double seconds = 0;
    long max_rss_kb = 0;
};

std::vector<isam::Column> columns() {
    using T = engine::JetType;
    return {{"id", T::Long}, {"amount", T::Double}, {"name", T::Text}, {"city", T::Text},  {"when", T::DateTime},
            {"ok", T::Bit},  {"rate", T::Double},   {"note", T::Text}, {"count", T::Long}, {"code", T::Text}};
}

// Row 3, for example, is 3, 3.75, "名字3", "北京", the 2009-06-08 serial + 3, 0, 3/7.0, "some longer
// note text for row 3", 3, "C21"; ok is 0 only when i is a multiple of 3, as i % 3 != 0 is False
// in the Python writer.
std::vector<isam::Value> row_of(long i) {
    return {std::int64_t(i),
            i * 1.25,
            "名字" + std::to_string(i),
            std::string(i % 2 ? "北京" : "Shanghai"),
            engine::date_serial(2009, 6, 8) + (i % 1000),
            std::int64_t(i % 3 ? -1 : 0),
            (i % 97) / 7.0,
            "some longer note text for row " + std::to_string(i),
            std::int64_t(i % 1000),
            "C" + std::to_string(i * 7 % 100000)};
}

// Runs `work` in a child; its elapsed time comes back through a pipe, its peak memory from wait4.
Result in_child(const std::function<void()>& work) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The clock starts inside the child, so the fork itself is not timed.
        auto t0 = Clock::now();
        try {
            work();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "failed: %s\n", e.what());
            // A failed step exits without writing, so the parent's read comes up short and seconds
            // becomes -1.
            _exit(1);
        }
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (write(fds[1], &s, sizeof s) != sizeof s) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    Result r;
    if (read(fds[0], &r.seconds, sizeof r.seconds) != sizeof r.seconds) r.seconds = -1;
    close(fds[0]);
    int status;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    r.max_rss_kb = ru.ru_maxrss;
    return r;
}

Result python(const std::string& script, const std::vector<std::string>& args) {
    std::string file = "/tmp/tarnelo-xlsx-bench-" + std::to_string(getpid()) + ".py";
    std::ofstream(file) << script;
    return in_child([&] {
        std::vector<char*> argv;
        std::string py = "/usr/bin/python3";
        argv.push_back(py.data());
        argv.push_back(file.data());
        // execv wants non-const char pointers, so the arguments are copied into strings whose
        // buffers can be passed.
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        // A second fork inside the measured child: the time covers interpreter start-up as well as
        // the script.
        pid_t pid = fork();
        if (pid == 0) {
            execv(argv[0], argv.data());
            // 127 if execv fails, which the check below turns into a thrown failure.
            _exit(127);
        }
        int status;
        waitpid(pid, &status, 0);
        // Any abnormal or nonzero exit, including a failed assert in the script, throws, so the
        // step reports -1 seconds.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("python failed");
    });
}

// argv[1] is the output file and argv[2] the row count; the header and rows mirror columns() and
// row_of.
const char* kPyWrite = R"PY(
import sys, datetime, openpyxl
n = int(sys.argv[2])
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("R")
ws.append(["id", "amount", "name", "city", "when", "ok", "rate", "note", "count", "code"])
base = datetime.datetime(2009, 6, 8)
for i in range(n):
    ws.append([i, i * 1.25, "名字%d" % i, "北京" if i % 2 else "Shanghai", base + datetime.timedelta(days=i % 1000),
               i % 3 != 0, (i % 97) / 7.0, "some longer note text for row %d" % i, i % 1000, "C%d" % (i * 7 % 100000)])
wb.save(sys.argv[1])
)PY";

// iter_rows also yields the header, so the expected count is rows + 1.
const char* kPyRead = R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
n = 0
for row in wb["R"].iter_rows(values_only=True):
    n += 1
assert n == int(sys.argv[2]) + 1, n
)PY";

}  // namespace

int main(int argc, char** argv) {
    long rows = argc > 1 ? std::atol(argv[1]) : 200000;
    std::string dir = "/tmp/tarnelo-xlsx-bench-" + std::to_string(getpid());
    std::string mk = "mkdir -p " + dir;
    if (std::system(mk.c_str()) != 0) return 1;
    auto driver = isam::xlsx::make_driver();

    auto our_write = [&](long n, const std::string& file) {
        // n and file are captured by value; driver was made in the parent before the fork, so the
        // child uses its own copy.
        return in_child([&, n, file] {
            auto w = driver->create_target({isam::parse_connect("Excel 12.0;DATABASE=" + file), "R"}, columns());
            for (long i = 0; i < n; ++i) w->write(row_of(i));
            w->commit();
        });
    };
    auto our_read = [&](long n, const std::string& file) {
        return in_child([&, n, file] {
            // The sheet written as "R" is read back under the name "R$".
            auto r = driver->open_source({isam::parse_connect("Excel 12.0;DATABASE=" + file), "R$"});
            std::vector<isam::Value> row;
            long got = 0;
            while (r->next(row)) ++got;
            if (got != n) throw std::runtime_error("rows read: " + std::to_string(got));
        });
    };

    std::string ours = dir + "/ours.xlsx", small = dir + "/small.xlsx", theirs = dir + "/openpyxl.xlsx";
    // The rows/10 runs come before the full-size runs.
    Result w_small = our_write(rows / 10, small);
    Result r_small = our_read(rows / 10, small);
    Result w = our_write(rows, ours);
    Result r = our_read(rows, ours);
    Result pw = python(kPyWrite, {theirs, std::to_string(rows)});
    // openpyxl reads our file, so the read speed-up compares two readers of the same file.
    Result pr = python(kPyRead, {ours, std::to_string(rows)});
    Result r_theirs = our_read(rows, theirs);

    std::printf("%ld rows x 10 columns\n", rows);
    std::printf("%-44s %10s %12s\n", "", "seconds", "peak RSS MB");
    auto line = [](const char* what, const Result& x) {
        std::printf("%-44s %10.2f %12.1f\n", what, x.seconds, x.max_rss_kb / 1024.0);
    };
    line("tarnelo write (rows/10)", w_small);
    line("tarnelo write", w);
    line("openpyxl write-only", pw);
    line("tarnelo read, two passes (rows/10)", r_small);
    line("tarnelo read, two passes", r);
    line("tarnelo read of openpyxl's file", r_theirs);
    line("openpyxl read-only (tarnelo's file)", pr);
    // Speed-up is Python seconds over ours, e.g. a 20 s openpyxl write against 4 s of ours prints
    // 5.0x; a failed step's -1 seconds makes the figure meaningless.
    std::printf("speed-up: write %.1fx, read %.1fx\n", pw.seconds / w.seconds, pr.seconds / r.seconds);
    std::string rm = "rm -rf " + dir;
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
