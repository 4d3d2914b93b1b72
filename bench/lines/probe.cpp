/*
 * Times one line operation, named by the first argument, on fixed files under /tmp/lb and prints
 * the name, the success flag, the seconds and any error.
 */
#include "lines/line_set.h"
#include "engine/isam/driver.h"
#include <chrono>
#include <cstdio>
#include <string>
using namespace tarnelo;
int main(int argc, char** argv) {
    isam::install_builtin_drivers();
    std::string op = argv[1];
    auto t0 = std::chrono::steady_clock::now();
    std::string err;
    bool ok;
    if (op == "distinct") ok = lines::dedupe_text_file_lines("/tmp/lb/A.txt", &err);
    else ok = lines::run_line_operation({"/tmp/lb/A.txt", "/tmp/lb/B.txt", op == "in" ? lines::LineSetForm::In : lines::LineSetForm::NotIn, op}, op == "merge", &err);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s %d %.2fs %s\n", op.c_str(), ok, s, err.c_str());
}
