// Reading and writing a 60,000-row x 10-column .xls sheet (the format holds at most 65,536 rows a sheet),
// side by side with xlwt and xlrd, in one run. Each step runs in a child process so that its peak memory
// is its own.
//   isam_xls_bench [rows]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/isam/driver.h"
#include "platform/fs/fs.h"

using namespace tarnelo;

namespace {

// Writes one sheet of rows (default 60000) x 10 columns through the Excel 8.0 driver and, through
// an embedded Python script, with xlwt; each file is then read by the driver and by xlrd. Driver
// steps run in in_child, whose child sends back wall seconds through a pipe while the parent takes
// CPU time and peak memory from wait4. Python steps print their own wall time, CPU time and peak,
// which python_step parses. Each of our rows is printed with the CPU ratio of the Python step to
// ours.
std::vector<engine::Column> columns() {
    using engine::JetType;
    return {{"id", JetType::Long},       {"name", JetType::Text},      {"city", JetType::Text},
            {"amount", JetType::Double}, {"price", JetType::Currency}, {"day", JetType::DateTime},
            {"flag", JetType::Bit},      {"note", JetType::Text},      {"score", JetType::Double},
            {"code", JetType::Text}};
}

// Values follow columns() in order; row 3, for example, is 3, "name3", "城市3", 3.75, 0.03, 40003.0,
// -1, "note text 3", 3/7.0, "C23757": flag is -1 for odd rows and 0 for even, and day is a serial
// number.
std::vector<engine::Value> row_of(int i) {
    return {std::int64_t{i},
            std::string("name") + std::to_string(i),
            std::string("城市") + std::to_string(i % 100),
            i * 1.25,
            (i % 1000) * 0.01,
            40000.0 + i % 3650,
            std::int64_t{i % 2 ? -1 : 0},
            std::string("note text ") + std::to_string(i % 5000),
            i / 7.0,
            std::string("C") + std::to_string(i * 7919 % 100000)};
}

struct Result {
    double seconds = 0;  // wall clock
    double cpu = 0;      // user + system, steadier on a busy machine
    // Kilobytes, from wait4 or from the Python script's own ru_maxrss.
    long peak_kb = 0;
};

// Runs f in a child process; the child writes its seconds into a pipe, the parent takes its peak memory.
Result in_child(const std::function<double()>& f) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // s stays -1 if f throws and is still written, so the parent prints -1 for a failed step.
        double s = -1;
        try {
            s = f();
        } catch (const std::exception& e) { std::fprintf(stderr, "failed: %s\n", e.what()); }
        if (write(fds[1], &s, sizeof s) != sizeof s) _exit(2);
        _exit(0);
    }
    close(fds[1]);
    Result r;
    // If the child dies before writing, the read comes up short and seconds becomes -1.
    if (read(fds[0], &r.seconds, sizeof r.seconds) != sizeof r.seconds) r.seconds = -1;
    close(fds[0]);
    int status;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    r.peak_kb = ru.ru_maxrss;
    // User plus system time of the child alone, in seconds, from the rusage wait4 filled.
    r.cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
    return r;
}

// Seconds on the steady clock; only differences between two calls mean anything.
double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Writes name the sheet "bench", and reads ask for "bench$".
isam::ExternalRef ref(const std::string& file, const std::string& object) {
    return {isam::parse_connect("Excel 8.0;DATABASE=" + file), object};
}

// The script takes mode, path and row count: write mode builds a header and the same rows as
// row_of with xlwt, giving day a date format; read mode opens the file with xlrd and walks every
// row. Either way it prints wall seconds, CPU seconds and ru_maxrss on one line.
const char* kPython = R"(
import sys, time, datetime, resource
mode, path, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
t, c0 = time.perf_counter(), time.process_time()
if mode == 'write':
    import xlwt
    wb = xlwt.Workbook(encoding='utf-8')
    s = wb.add_sheet('bench')
    date = xlwt.easyxf(num_format_str='yyyy-mm-dd')
    for c, h in enumerate(['id','name','city','amount','price','day','flag','note','score','code']):
        s.write(0, c, h)
    for i in range(n):
        r = s.row(i + 1)
        r.write(0, i); r.write(1, 'name%d' % i); r.write(2, '城市%d' % (i % 100)); r.write(3, i * 1.25)
        r.write(4, (i % 1000) * 0.01); r.write(5, 40000.0 + i % 3650, date); r.write(6, i % 2 == 1)
        r.write(7, 'note text %d' % (i % 5000)); r.write(8, i / 7.0); r.write(9, 'C%d' % (i * 7919 % 100000))
    wb.save(path)
else:
    import xlrd
    b = xlrd.open_workbook(path, on_demand=True)
    s = b.sheet_by_index(0)
    total = 0
    for r in range(s.nrows):
        total += len(s.row_values(r))
print(time.perf_counter() - t, time.process_time() - c0, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
)";

Result python_step(const std::string& script, const std::string& mode, const std::string& path, int rows) {
    // The path is single-quoted in the shell command; the script path and row count are not.
    std::string cmd = "/usr/bin/python3 " + script + " " + mode + " '" + path + "' " + std::to_string(rows);
    FILE* p = popen(cmd.c_str(), "r");
    // Seconds -1, CPU -1 and peak 0 stand when popen fails or the output does not give three
    // numbers; line() then leaves the ratio blank, since it needs CPU above 0.
    Result r{-1, -1, 0};
    if (p) {
        if (std::fscanf(p, "%lf %lf %ld", &r.seconds, &r.cpu, &r.peak_kb) != 3) r.seconds = -1;
        pclose(p);
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 60000;
    isam::install_builtin_drivers();
    std::string dir = fs::temp_file_name("xls_bench");
    std::filesystem::create_directories(dir);
    std::string ours = dir + "/ours.xls", theirs = dir + "/xlwt.xls", script = dir + "/bench.py";
    fs::write_file(script, kPython);

    Result w = in_child([&] {
        double t = now();
        // The driver is found from the connect string, and the sheet is written by create_target,
        // write and commit in that order.
        auto target = isam::find_driver(ref(ours, "bench").connect)->create_target(ref(ours, "bench"), columns());
        for (int i = 0; i < rows; ++i) target->write(row_of(i));
        target->commit();
        return now() - t;
    });
    Result pw = python_step(script, "write", theirs, rows);
    auto read_with_us = [&](const std::string& file) {
        return in_child([&] {
            double t = now();
            auto reader = isam::find_driver(ref(file, "bench$").connect)->open_source(ref(file, "bench$"));
            std::vector<engine::Value> row;
            long n = 0;
            while (reader->next(row)) ++n;
            // A wrong count throws inside the child, so the step shows -1 seconds and the message
            // goes to stderr.
            if (n != rows) throw engine::Error("row count " + std::to_string(n));
            return now() - t;
        });
    };
    Result r_ours = read_with_us(ours), r_xlwt = read_with_us(theirs);
    Result pr_ours = python_step(script, "read", ours, rows), pr_xlwt = python_step(script, "read", theirs, rows);

    std::printf(".xls, one sheet of %d rows x 10 columns (the format's limit is 65,536 rows a sheet)\n", rows);
    std::printf("file sizes: ours %lld bytes, xlwt %lld bytes\n", static_cast<long long>(fs::file_size(ours)),
                static_cast<long long>(fs::file_size(theirs)));
    std::printf("%-34s %9s %9s %9s %12s\n", "step", "wall s", "cpu s", "cpu ratio", "peak MB");
    // The ratio is base CPU over ours, e.g. 6.0 s for xlrd against 1.5 s for us prints "4.0x";
    // Python rows pass none, whose CPU of 0 leaves the ratio blank.
    auto line = [](const char* what, const Result& r, const Result& base) {
        char ratio[32] = "";
        if (base.cpu > 0 && r.cpu > 0) std::snprintf(ratio, sizeof ratio, "%.1fx", base.cpu / r.cpu);
        std::printf("%-34s %9.3f %9.3f %9s %12.1f\n", what, r.seconds, r.cpu, ratio, r.peak_kb / 1024.0);
    };
    Result none{};
    line("write: tarnelo", w, pw);
    line("write: xlwt", pw, none);
    line("read our file: tarnelo (2 passes)", r_ours, pr_ours);
    line("read our file: xlrd", pr_ours, none);
    line("read xlwt file: tarnelo (2 passes)", r_xlwt, pr_xlwt);
    line("read xlwt file: xlrd", pr_xlwt, none);
    std::filesystem::remove_all(dir);
    return 0;
}
