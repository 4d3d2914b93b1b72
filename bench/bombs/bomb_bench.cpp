// Imports each resource bomb into a fresh working database as the read button does, each in its own child
// process, and prints the time, the peak memory, the working database's size and the outcome.
//   bomb_bench [name ...]   (all bombs when none is named)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bombs.h"
#include "engine/ado/ado.h"
#include "engine/isam/driver.h"
#include "platform/fs/fs.h"

using namespace tarnelo;
using Clock = std::chrono::steady_clock;

// Makes a temporary folder, writes every bomb into it, then for each bomb (or only those named on
// the command line) recreates an empty working database and forks a child that opens it through
// the connection and runs a SELECT INTO from the bomb's source. The child sends back its seconds
// and an outcome line through a pipe, and the parent takes the child's peak memory from wait4 and
// prints one table row. Because each import runs in its own process, a bomb that crashes or
// exhausts memory ends only its child, and ru_maxrss belongs to that import alone.
int main(int argc, char** argv) {
    char tmpl[] = "/tmp/tarnelo-bombs-XXXXXX";
    const char* d = mkdtemp(tmpl);
    if (!d) return 1;
    const std::string dir = d;
    auto t0 = Clock::now();
    bombs::write_bombs(dir);
    const auto& all = bombs::bombs();
    std::printf("bombs made in %.2f s\n\n", std::chrono::duration<double>(Clock::now() - t0).count());
    std::printf("%-22s %9s %8s %9s %9s  %s\n", "file", "file KB", "seconds", "peak MB", "db MB", "outcome");
    for (const auto& b : all) {
        if (argc > 1) {
            bool wanted = false;
            for (int i = 1; i < argc; ++i) wanted = wanted || b.name == argv[i];
            if (!wanted) continue;
        }
        // The database is deleted and created empty before every bomb, so its size in the "db MB"
        // column comes from this bomb's import alone.
        const std::string db = dir + "/结果表.mdb";
        fs::remove_file(db);
        engine::ado::create_work_database(db, false);
        int fds[2];
        if (pipe(fds) != 0) return 1;
        pid_t pid = fork();
        // Child branch: it keeps only the write end of the pipe.
        if (pid == 0) {
            close(fds[0]);
            isam::install_builtin_drivers();
            auto start = Clock::now();
            engine::ado::Connection con;
            std::string outcome;
            if (!con.open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + db + ";Persist Security Info=False")) {
                outcome = "cannot open: " + con.last_error();
            } else if (!con.execute("SELECT * INTO 1_1 FROM " + b.source(dir))) {
                outcome = "refused: " + con.last_error();
            } else {
                engine::ado::Recordset rs;
                long long n = 0;
                if (rs.open(con, "select count(*) from 1_1", engine::ado::Source::Text) && !rs.eof())
                    n = std::get<std::int64_t>(rs.value(0));
                outcome = "read " + std::to_string(n) + " rows";
            }
            con.close();
            double s = std::chrono::duration<double>(Clock::now() - start).count();
            // The message is the seconds, a newline, then the outcome; the parent splits it at the
            // first newline.
            std::string msg = std::to_string(s) + "\n" + outcome;
            if (write(fds[1], msg.data(), msg.size()) < 0) _exit(1);
            // _exit skips exit handlers and stdio flushing, so output the parent had buffered
            // before the fork is not printed a second time by the child.
            _exit(0);
        }
        // The parent must close its own write end, or the read loop below would never see end of
        // file.
        close(fds[1]);
        std::string msg;
        char buf[4096];
        // Reads until end of file, which comes once the child has exited and its write end is
        // closed.
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) msg.append(buf, static_cast<size_t>(n));
        close(fds[0]);
        int status = 0;
        rusage ru{};
        // Reaps the child and fills ru with its resource use; ru_maxrss is in kilobytes on Linux,
        // hence the division by 1024 for MB.
        wait4(pid, &status, 0, &ru);
        const size_t nl = msg.find('\n');
        // No newline means the child died before writing a result, so seconds prints as -1 and the
        // outcome shows the raw wait status.
        const double seconds = nl == std::string::npos ? -1 : std::atof(msg.substr(0, nl).c_str());
        std::string outcome = nl == std::string::npos
                                  ? "child ended without a result (status " + std::to_string(status) + ")"
                                  : msg.substr(nl + 1);
        // Long outcomes are cut to 240 bytes; bytes of the form 10xxxxxx continue a UTF-8
        // character, so the cut steps back until it sits on a character's first byte, e.g. from
        // the middle byte of a three-byte Chinese character back to its lead byte.
        if (outcome.size() > 240) {
            size_t cut = 240;
            while (cut > 0 && (static_cast<unsigned char>(outcome[cut]) & 0xC0) == 0x80) --cut;  // a whole character
            outcome = outcome.substr(0, cut) + "…";
        }
        std::printf("%-22s %9lld %8.2f %9.1f %9.1f  %s\n", b.name.c_str(),
                    static_cast<long long>(fs::file_size(dir + "/" + b.name) / 1024), seconds, ru.ru_maxrss / 1024.0,
                    fs::file_size(db) / 1048576.0, outcome.c_str());
        std::fflush(stdout);
    }
    // The whole temporary folder is removed, and the exit code reports whether that removal
    // succeeded.
    std::string rm = "rm -rf '" + dir + "'";
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
