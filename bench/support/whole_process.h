// What the benches share: a tool run as a whole process, timed from its start to its exit with its peak
// resident memory, and the median of several such runs.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarnelo::bench {

struct Run {
    double secs = 0;   // the whole process
    double inner = 0;  // what the process itself reports (Tarnelo: the clicks alone)
    long peak_kb = 0;  // the peak resident memory of the process and the children it waited for
    long lines = 0;    // of the result
    bool ok = false;
};

// Runs argv in dir (empty: here) with stdin from `in` (empty: /dev/null), stdout to `out` and stderr appended
// to `err` (empty: as it is).
inline Run spawn(const std::vector<std::string>& argv, const std::string& dir, const std::string& in,
                 const std::string& out, const std::string& err) {
    Run r;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
        const int fi = open(in.empty() ? "/dev/null" : in.c_str(), O_RDONLY);
        const int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fi < 0 || fo < 0) _exit(127);
        dup2(fi, 0);
        dup2(fo, 1);
        if (!err.empty()) {
            const int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fe < 0) _exit(127);
            dup2(fe, 2);
        }
        std::vector<char*> a;
        for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execvp(a[0], a.data());
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    r.secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.peak_kb = ru.ru_maxrss;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

// The runs of one tool on one job: the median time (of the runs that succeeded), the highest peak.
struct Runs {
    std::vector<Run> all;
    bool ok() const { return std::any_of(all.begin(), all.end(), [](const Run& r) { return r.ok; }); }
    Run median() const {
        std::vector<Run> good;
        for (auto& r : all)
            if (r.ok) good.push_back(r);
        if (good.empty()) return {};
        std::sort(good.begin(), good.end(), [](const Run& a, const Run& b) { return a.secs < b.secs; });
        Run m = good[good.size() / 2];
        if (good.size() % 2 == 0) {
            const Run& lo = good[good.size() / 2 - 1];
            m.secs = (m.secs + lo.secs) / 2;
            m.inner = (m.inner + lo.inner) / 2;
        }
        for (auto& r : good) m.peak_kb = std::max(m.peak_kb, r.peak_kb);
        return m;
    }
};

// "1000000,5000000": the sizes a bench runs at.
inline std::vector<long> sizes(const char* list) {
    std::vector<long> out;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        if (std::atol(item.c_str()) > 0) out.push_back(std::atol(item.c_str()));
    return out;
}

inline double load_average() {
    double l = 0;
    std::ifstream("/proc/loadavg") >> l;
    return l;
}

}  // namespace tarnelo::bench
