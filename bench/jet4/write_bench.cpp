// Writes a table of N rows (default 1,000,000) into a new Jet 4 file and reports the time taken, then the time
// mdbtools needs to read it back for comparison: bench_jet4_write [rows] [file].
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/isam/jet4/writer.h"

using namespace tarnelo;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    // The row count comes from the first argument; text that std::atol cannot parse gives 0, so no
    // rows are written.
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    // The default name carries the process id so that runs at the same time do not share a file;
    // only this default file is removed at the end.
    const std::string file = argc > 2 ? argv[2] : "/tmp/bench_jet4_" + std::to_string(::getpid()) + ".mdb";
    // The empty database must exist before create_table opens it; a failure here exits before any
    // timing starts.
    if (!isam::jet4::write_empty_database(file)) return 1;
    const auto t0 = Clock::now();
    try {
        auto w = isam::jet4::create_table(file, "结果",
                                          {{"id", engine::JetType::Long},
                                           {"名称", engine::JetType::Text, 50},
                                           {"金额", engine::JetType::Currency},
                                           {"日期", engine::JetType::DateTime},
                                           {"备注", engine::JetType::Memo}});
        // Each row i holds i, a text, i*0.01 and a date of 40000 plus i/1000 in integer division
        // (i = 1500 gives 40001.0); only every hundredth row (0, 100, 200...) gets a 200-character
        // memo, the rest null.
        for (long i = 0; i < rows; ++i)
            w->write({std::int64_t{i}, "名称" + std::to_string(i), i * 0.01, 40000.0 + i / 1000.0,
                      i % 100 ? engine::Value{} : engine::Value{std::string(200, 'x')}});
        w->commit();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const double write_s = std::chrono::duration<double>(Clock::now() - t0).count();
    const auto t1 = Clock::now();
    // The read time includes starting the shell; a non-zero status only marks the report
    // "(failed)", and the exit code stays 0.
    const int rc = std::system(("mdb-export '" + file + "' 结果 > /dev/null").c_str());
    const double read_s = std::chrono::duration<double>(Clock::now() - t1).count();
    std::printf("rows %ld  file %.1f MB  write %.2f s (%.0f rows/s)  mdb-export read %.2f s%s\n", rows,
                std::filesystem::file_size(file) / 1048576.0, write_s, rows / write_s, read_s, rc ? " (failed)" : "");
    if (argc <= 2) std::filesystem::remove(file);
    return 0;
}
