// quick_bench [rows]: two generated CSVs (rows each, default 1000000, 30% common keys) read on the quick page,
// then 取交集, 取表一中不含表二数 and the column dedupe, each saved as CSV; the same pipeline in the sqlite3
// shell and in miller (mlr join / mlr head -g), all timed end to end in one run.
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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace ctl = tarnelo::app::ctl;
namespace dlg = tarnelo::quick::dlg;

namespace {

double seconds(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void sh(const std::string& cmd) {
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tarnelo::test::test_application();
    namespace sfs = std::filesystem;
    sfs::path dir = sfs::temp_directory_path() / ("tarnelo_quick_bench_" + std::to_string(::getpid()));
    sfs::create_directories(dir / "src");
    const std::string a = (dir / "src/a.csv").string(), b = (dir / "src/b.csv").string();
    {
        // keys of a: 0..rows-1; keys of b: 0.7*rows .. 1.7*rows, so 30% of each are common
        std::ofstream fa(a), fb(b);
        long off = rows * 7 / 10;
        for (long i = 0; i < rows; ++i) {
            fa << "K" << i << ",a" << (i % 1000) << ",g" << (i % 5000) << "\n";
            fb << "K" << (i + off) << ",b" << (i % 777) << "\n";
        }
    }
    tarnelo::fs::set_program_folder_override(dir.string());
    tarnelo::app::MainWindow w;
    tarnelo::workspace::wire_main_window(w);
    tarnelo::quick::wire_main_window(w);
    tarnelo::app::reset_workspace(w);
    tarnelo::test::ScriptedPrompter p;
    tarnelo::test::ScopedPrompter scoped(p);

    auto out = [&](const char* n) { return (dir / n).string(); };
    double t_read = seconds([&] {
        for (auto [file, cols] : {std::pair{a, 3}, std::pair{b, 2}}) {
            p.answer_file(file);
            w.get(ctl::按钮5)->click();
            w.get(ctl::cx列数8)->setText(QString::number(cols));
            w.get(ctl::按钮4)->click();
        }
    });
    w.get(ctl::超级表格10)->set_cell_text(1, 0, "1_1.F1");
    w.get(ctl::超级表格10)->set_cell_text(1, 1, "2_1.F1");
    for (auto* c : {"1_1.F1", "1_1.F2", "2_1.F2"}) w.get(ctl::列表框2)->add_item(c);
    p.answer_file(out("common.csv"));
    double t_common = seconds([&] { w.get(ctl::取交集)->click(); });
    w.get(ctl::列表框2)->clear_items();
    for (auto* c : {"1_1.F1", "1_1.F2"}) w.get(ctl::列表框2)->add_item(c);
    p.answer_file(out("minus.csv"));
    double t_minus = seconds([&] { w.get(ctl::取表一不含表二)->click(); });
    // the current table is 2_1 (read last); make 1_1 current and dedupe on F3
    w.get(ctl::列表框1)->double_click(0);
    p.on_modal([](QDialog& d) {
        auto* l = tarnelo::app::find_control(d, dlg::列表框1);
        l->set_current_index(2);
        tarnelo::app::find_control(d, dlg::确定按钮)->click();
    });
    p.answer_file(out("dedupe.csv"));
    double t_dedupe = seconds([&] { w.get(ctl::快捷删除指定列重复按钮)->click(); });
    for (auto& m : p.messages()) std::printf("message: %s\n", m.c_str());
    double tarnelo_total = t_read + t_common + t_minus + t_dedupe;

    const std::string d = dir.string();
    double t_sqlite = seconds([&] {
        sh("cd " + d + " && rm -f s.db && sqlite3 s.db <<'EOF'\n"
           ".mode csv\ncreate table a(k,v,g);\ncreate table b(k,v);\n.import src/a.csv a\n.import src/b.csv b\n"
           "create index ia on a(k collate nocase);\ncreate index ib on b(k collate nocase);\n"
           ".headers on\n.once s_common.csv\nselect a.k,a.v,b.v from a,b where a.k=b.k collate nocase;\n"
           ".once s_minus.csv\nselect a.k,a.v from a where not exists(select 1 from b where b.k=a.k collate nocase);\n"
           ".once s_dedupe.csv\nselect * from a where rowid in (select min(rowid) from a group by g collate nocase);\nEOF");
    });
    double t_mlr = seconds([&] {
        const std::string hn = "mlr --csv --implicit-csv-header --headerless-csv-input ";
        sh("cd " + d + " && " + hn + "join -j 1 -f src/a.csv src/b.csv > m_common.csv && " + hn +
           "join --np --ul -j 1 -f src/a.csv src/b.csv > m_minus.csv && " + hn + "head -n 1 -g 3 src/a.csv > m_dedupe.csv");
    });
    auto lines = [&](const char* n) {
        std::ifstream f(dir / n);
        long c = 0;
        std::string s;
        while (std::getline(f, s)) ++c;
        return c;
    };
    std::printf("rows per table: %ld\n", rows);
    std::printf("tarnelo: read %.2fs, 取交集 %.2fs, 取表一中不含表二数 %.2fs, dedupe %.2fs, total %.2fs\n", t_read, t_common,
                t_minus, t_dedupe, tarnelo_total);
    std::printf("sqlite3 shell: %.2fs   miller: %.2fs\n", t_sqlite, t_mlr);
    std::printf("lines (with header) common %ld/%ld/%ld minus %ld/%ld/%ld dedupe %ld/%ld/%ld (tarnelo/sqlite3/mlr)\n",
                lines("common.csv"), lines("s_common.csv"), lines("m_common.csv"), lines("minus.csv"),
                lines("s_minus.csv"), lines("m_minus.csv"), lines("dedupe.csv"), lines("s_dedupe.csv"),
                lines("m_dedupe.csv"));
    sfs::remove_all(dir);
    return 0;
}
