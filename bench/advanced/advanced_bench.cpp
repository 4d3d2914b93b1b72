// advanced_bench [rows]: three generated CSVs (rows each, default 1000000) read on the advanced pages as a
// user reads them, then each page's "导出最后结果" timed end to end (saved as CSV). Beside them, on the
// working database the pages left:
//   - the query's positional join of the three tables through the engine, and the same join in native SQLite
//     on a copy of the file;
//   - an update and a delete over both loaded tables whose condition names one of them, and the same
//     statement on that table alone.
#include "app/controls.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "advanced/wiring.h"
#include "engine/ado/ado.h"
#include "engine/functions/jet_functions.h"
#include "platform/fs/fs.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/test_application.h"
#include "workspace/wiring.h"
#include "workspace/working_database.h"

#include <QLineEdit>
#include <QPushButton>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <utility>

namespace {

namespace ctl = tarnelo::app::ctl;
namespace sfs = std::filesystem;
using tarnelo::app::Control;

double seconds(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The statement through the engine on a fresh copy of the working database; seconds of the statement alone.
double engine_statement(const sfs::path& db, const sfs::path& copy, const std::string& sql, bool quiet = false) {
    sfs::copy_file(db, copy, sfs::copy_options::overwrite_existing);
    tarnelo::engine::ado::Connection con;
    if (!con.open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + copy.string() + ";")) return -1;
    long long n = 0;
    double t = seconds([&] {
        if (!con.execute(sql, &n)) std::fprintf(stderr, "failed: %s\n  %s\n", sql.c_str(), con.last_error().c_str());
    });
    if (!quiet) std::printf("    engine %8.3fs  rows %-8lld %s\n", t, n, sql.c_str());
    con.close();
    return t;
}

double native_statement(const sfs::path& db, const sfs::path& copy, const std::string& sql, bool quiet = false) {
    sfs::copy_file(db, copy, sfs::copy_options::overwrite_existing);
    sqlite3* s = nullptr;
    sqlite3_open(copy.c_str(), &s);
    // the file's text columns declare the engine's text collation
    tarnelo::engine::functions::register_text_collation(s);
    double t = seconds([&] {
        char* err = nullptr;
        if (sqlite3_exec(s, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK)
            std::fprintf(stderr, "sqlite: %s\n", err);
        sqlite3_free(err);
    });
    if (!quiet) std::printf("    native %8.3fs  %s\n", t, sql.c_str());
    sqlite3_close(s);
    return t;
}

// The best of three runs of each, taken in turn, so that neither side has the warmer cache.
std::pair<double, double> best_of_three(const std::function<double(bool)>& a, const std::function<double(bool)>& b) {
    double ta = a(false), tb = b(false);
    for (int i = 0; i < 2; ++i) {
        tb = std::min(tb, b(true));
        ta = std::min(ta, a(true));
    }
    return {ta, tb};
}

struct Bench {
    tarnelo::app::MainWindow& w;
    tarnelo::test::ScriptedPrompter& p;
    sfs::path dir;

    void read(Control<QPushButton> open, Control<QLineEdit> count, Control<QPushButton> read_button,
              const std::string& file, int columns) {
        p.answer_file((dir / "src" / file).string());
        w.get(open)->click();
        w.get(count)->setText(QString::number(columns));
        w.get(read_button)->click();
    }
    double run(Control<QPushButton> button, const char* file) {
        p.answer_file((dir / file).string());
        double t = seconds([&] { w.get(button)->click(); });
        std::printf("  end to end %-8s %8.2fs  message: %s\n", file, t, p.messages().back().c_str());
        return t;
    }
};

}  // namespace

int main(int argc, char** argv) {
    long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tarnelo::test::test_application();
    sfs::path dir = sfs::temp_directory_path() / ("tarnelo_advanced_bench_" + std::to_string(::getpid()));
    sfs::create_directories(dir / "src");
    {
        std::ofstream a(dir / "src/a.csv"), b(dir / "src/b.csv"), c(dir / "src/c.csv");
        for (long i = 0; i < rows; ++i) {
            a << "K" << i << ",v" << (i % 1000) << "," << (i % 777) << "\n";
            b << "K" << (i * 7 % rows) << ",w" << (i % 500) << "\n";
            c << "C" << i << ",x" << (i % 333) << "\n";
        }
    }
    tarnelo::fs::set_program_folder_override(dir.string());
    tarnelo::app::MainWindow w;
    tarnelo::workspace::wire_main_window(w);
    tarnelo::advanced::wire_main_window(w);
    tarnelo::app::reset_workspace(w);
    tarnelo::test::ScriptedPrompter p;
    tarnelo::test::ScopedPrompter scoped(p);
    Bench b{w, p, dir};
    const sfs::path db = tarnelo::workspace::work_database_path(false), copy = dir / "copy.mdb";
    std::printf("rows per table: %ld\n", rows);

    // query: the positional join of three tables
    tarnelo::app::on_图形按钮3_clicked(w);
    double t_read = seconds([&] {
        for (const char* f : {"a.csv", "b.csv", "c.csv"}) b.read(ctl::按钮13, ctl::cx列数2, ctl::按钮14, f, 2);
    });
    std::printf("query page: read three tables %.2fs\n", t_read);
    for (const char* c : {"1_1.F1", "2_1.F2", "3_1.F2"}) w.get(ctl::列表框10)->add_item(c);
    w.get(ctl::选择框4)->set_checked(true);
    b.run(ctl::按钮1, "q.csv");
    const std::string join =
        "((1_1  left join 2_1 on [1_1].access_临时id = [2_1].access_临时id) left join 3_1 on "
        "[2_1].access_临时id = [3_1].access_临时id)";
    const std::string engine_join = "select [1_1].f1,[2_1].f2,[3_1].f2 into 高级查询2 from " + join;
    // Natively rows are joined by position through their row ids.
    const std::string native_join =
        "CREATE TABLE q AS SELECT \"1_1\".F1, \"2_1\".F2, \"3_1\".F2 AS F2_3 FROM \"1_1\" LEFT JOIN \"2_1\" ON "
        "\"1_1\".rowid = \"2_1\".rowid LEFT JOIN \"3_1\" ON \"2_1\".rowid = \"3_1\".rowid";
    auto [t_engine, t_native] = best_of_three([&](bool q) { return engine_statement(db, copy, engine_join, q); },
                                              [&](bool q) { return native_statement(db, copy, native_join, q); });
    std::printf("  join: engine %.3fs, native SQLite %.3fs, ratio %.2f (goal <= 1.5)\n", t_engine, t_native,
                t_engine / t_native);

    // update: two loaded tables, the condition names 1_1 only
    tarnelo::app::on_图形按钮4_clicked(w);
    for (const char* f : {"a.csv", "b.csv"}) b.read(ctl::按钮19, ctl::cx列数4, ctl::按钮18, f, 3);
    tarnelo::ui::Grid* values = w.get(ctl::超级表格5);
    values->set_cell_text(1, 0, "1_1");
    values->set_cell_text(1, 1, "[1_1].F2");
    values->set_cell_text(1, 2, "=");
    values->set_cell_text(1, 3, "'changed'");
    tarnelo::ui::Grid* cond = w.get(ctl::超级表格4);
    for (int c = 1; c < 5; ++c) cond->set_cell_text(1, c, std::vector<std::string>{"", "1_1", "F3", "=", "'7'"}[c]);
    std::printf("update page:\n");
    b.run(ctl::按钮20, "u.csv");
    const std::string where = " where (  [1_1].F3 = '7' )";
    auto [t_both, t_alone] = best_of_three(
        [&](bool q) { return engine_statement(db, copy, "update 1_1,2_1 set [1_1].F2='changed'" + where, q); },
        [&](bool q) { return engine_statement(db, copy, "update 1_1 set [1_1].F2='changed'" + where, q); });
    std::printf("  update over both %.3fs, on 1_1 alone %.3fs, ratio %.2f (goal about 1)\n", t_both, t_alone,
                t_both / t_alone);

    // delete: an own condition without table names 1_1 only, so every loaded table stands in the FROM list
    tarnelo::app::on_图形按钮5_clicked(w);
    for (const char* f : {"a.csv", "b.csv"}) b.read(ctl::按钮23, ctl::cx列数6, ctl::按钮22, f, 3);
    w.get(ctl::超级表格8)->set_cell_text(1, 0, "1_1");
    cond = w.get(ctl::超级表格7);
    cond->set_cell_text(1, 3, "我要自己输入条件");
    cond->set_cell_text(1, 4, "[1_1].F3 = '7'");
    std::printf("delete page:\n");
    b.run(ctl::按钮24, "d.csv");
    std::tie(t_both, t_alone) =
        best_of_three([&](bool q) { return engine_statement(db, copy, "delete 1_1.* from 1_1,2_1" + where, q); },
                      [&](bool q) { return engine_statement(db, copy, "delete 1_1.* from 1_1" + where, q); });
    std::printf("  delete over both %.3fs, on 1_1 alone %.3fs, ratio %.2f (goal about 1)\n", t_both, t_alone,
                t_both / t_alone);
    sfs::remove_all(dir);
    return 0;
}
