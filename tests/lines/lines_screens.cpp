// Developer tool, not a test: lines_screens OUT [lines] grabs the two line pages as a user leaves them (lists
// pasted, a button clicked, files picked) and every message box they show into PNG files under OUT, then pastes
// `lines` lines (default 1,000,000) into 表A through the clipboard and prints how long the box takes to paste,
// scroll, hand its text over and show the result of a duplicate removal. Run under Xvfb or offscreen.
#include "app/application.h"
#include "app/main_window.h"
#include "lines/wiring.h"
#include "platform/fs/fs.h"
#include "platform/ui/prompter.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <sys/resource.h>

namespace ctl = tarnelo::app::ctl;

namespace {

QString g_out;

// Answers the file dialogs in order; each message box is shown as the program shows it, grabbed, and closed.
class ShotPrompter : public tarnelo::ui::Prompter {
public:
    std::deque<std::string> files;
    QString next_name = "message";

    std::optional<std::string> choose_file(const tarnelo::ui::FileDialogRequest&) override {
        if (files.empty()) return std::nullopt;
        std::string f = files.front();
        files.pop_front();
        return f;
    }
    void show_message(std::string_view text) override {
        std::printf("message: %.*s\n", static_cast<int>(text.size()), text.data());
        QMessageBox box(QMessageBox::NoIcon, QString(), QString::fromUtf8(text.data(), qsizetype(text.size())),
                        QMessageBox::Ok, QApplication::activeWindow());
        box.show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        // The failure a file size limit caused is shown: the grab may be written whole.
        rlimit l{};
        ::getrlimit(RLIMIT_FSIZE, &l);
        l.rlim_cur = l.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &l);
        box.grab().save(g_out + "/" + next_name + ".png");
        box.close();
    }
    int run_modal(QDialog& d) override { return d.exec(); }
};

void write(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void settle() {
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tarnelo::app::prepare_application(app);
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const long lines = argc > 2 ? std::atol(argv[2]) : 1000000;
    const std::string work = std::filesystem::temp_directory_path() / "tarnelo-lines-screens";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work + "/prog");
    std::filesystem::create_directories(work + "/我的 数据;[1]");
    tarnelo::fs::set_program_folder_override(work + "/prog");

    ShotPrompter prompter;
    tarnelo::ui::set_prompter(&prompter);
    tarnelo::app::MainWindow w;
    tarnelo::lines::wire_main_window(w);
    w.show();
    auto shot = [&](const QString& name) {
        settle();
        w.grab().save(g_out + "/" + name + ".png");
    };
    w.get(ctl::选择夹1)->setCurrentIndex(1);
    w.get(ctl::高级选择夹1)->setCurrentIndex(0);

    // copy-paste: two lists as a spreadsheet puts them on the clipboard
    w.get(ctl::高级选择夹3)->setCurrentIndex(1);
    QApplication::clipboard()->setText(QString::fromUtf8(
        "姓名\t部门\r\n张三\t财务部\r\nO'Brien\t\"市场, 销售\"\r\n李四\t人事部\r\n  王五  \t技术部\r\n😀 表情\t\r\n"
        "a|b;c\t\r\n"));
    w.get(ctl::t_编辑框1)->paste();
    QApplication::clipboard()->setText(QString::fromUtf8("张三\t财务部\r\nO'Brien\t\"市场, 销售\"\r\n"));
    w.get(ctl::t_编辑框2)->paste();
    prompter.next_name = "paste_message";
    w.get(ctl::t_取A减交集)->click();
    shot("paste_a_minus_b");
    // a line with blanks before it in 表B is 表A's line: neither missing from A nor kept as B's own
    w.get(ctl::t_编辑框1)->set_text("k\r\nm");
    w.get(ctl::t_编辑框2)->set_text("  k\r\nn");
    prompter.next_name = "paste_blanks_message";
    w.get(ctl::t_取B减交集)->click();
    shot("paste_blanks_b_minus_a");

    // one-click: A in a folder with blanks, ';' and '[' in its name
    w.get(ctl::高级选择夹3)->setCurrentIndex(0);
    const std::string a = work + "/我的 数据;[1]/名单 2023.txt", b = work + "/prog/对照.txt";
    write(a, "张三\r\n李四\r\n张三\r\n\"王五\"\r\n");
    write(b, "李四\n");
    prompter.files = {a, b};
    prompter.next_name = "oneclick_message";
    w.get(ctl::简易取A中不含B数)->click();
    prompter.files = {work + "/prog/missing/none.txt"};
    prompter.next_name = "oneclick_failure";
    w.get(ctl::简易去引号)->click();
    // a rewrite that cannot be written whole (writes past 4 KB fail, as on a full disk)
    std::string big_file;
    for (int i = 0; big_file.size() < 65536; ++i) big_file += "  \"值 " + std::to_string(i) + "\"  \r\n";
    write(a, big_file);
    prompter.files = {a};
    prompter.next_name = "oneclick_rewrite_failure";
    {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
        w.get(ctl::简易去首尾空及空行)->click();
        ::setrlimit(RLIMIT_FSIZE, &old);
    }
    std::printf("file after the failed rewrite: %s\n",
                tarnelo::fs::file_size(a) == static_cast<std::int64_t>(big_file.size()) ? "unchanged size" : "CHANGED");
    shot("oneclick_page");

    // a million lines pasted
    w.get(ctl::高级选择夹3)->setCurrentIndex(1);
    QString big;
    big.reserve(lines * 24);
    for (long i = 0; i < lines; ++i)
        big += QStringLiteral("第%1行\t值%2\r\n").arg(i % (lines * 7 / 10 + 1)).arg(i % 97);
    QApplication::clipboard()->setText(big);
    tarnelo::ui::TextBox& box = *w.get(ctl::t_编辑框1);
    box.clear();
    if (std::getenv("NO_UNDO")) box.setUndoRedoEnabled(false);
    QElapsedTimer t;
    t.start();
    box.paste();
    settle();
    std::printf("paste %ld lines: %lld ms\n", lines, t.restart());
    box.set_text(box.text());
    settle();
    std::printf("the same text set again: %lld ms\n", t.restart());
    box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum());
    settle();
    std::printf("scroll to the end: %lld ms\n", t.restart());
    box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum() / 2);
    settle();
    std::printf("scroll to the middle: %lld ms\n", t.restart());
    const std::string text = box.text();
    std::printf("text of the box (%zu bytes): %lld ms\n", text.size(), t.restart());
    prompter.next_name = "million_message";
    w.get(ctl::t_剔除表A重复行)->click();
    settle();
    std::printf("duplicate removal, message closed, box shown: %lld ms (%d lines left)\n", t.restart(),
                box.document()->blockCount());
    shot("million_lines");
    box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum());
    settle();
    std::printf("scroll to the end: %lld ms\n", t.restart());
    tarnelo::ui::set_prompter(nullptr);
    std::filesystem::remove_all(work);
    return 0;
}
