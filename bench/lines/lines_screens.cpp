// Developer tool: the copy-paste page after 合并AB on a few pasted lines, and the one-click page, as PNG files
// (run offscreen or under Xvfb).  Usage: lines_screens [folder]
#include "app/main_window.h"
#include "lines/wiring.h"
#include "platform/fs/fs.h"
#include "tests/support/scripted_prompter.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>

#include <filesystem>

namespace ctl = tarnelo::app::ctl;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QFont f = QApplication::font();
    // The Chinese captions are drawn in this family at 9 points in both images.
    f.setFamilies({QStringLiteral("Noto Sans CJK SC")});
    f.setPointSizeF(9);
    QApplication::setFont(f);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const auto scratch = std::filesystem::temp_directory_path() / "tarnelo_lines_screens";
    std::filesystem::create_directories(scratch);
    // The program folder points at a scratch folder, which is removed before exit.
    tarnelo::fs::set_program_folder_override(scratch.string());
    tarnelo::app::MainWindow w;
    tarnelo::lines::wire_main_window(w);
    tarnelo::test::ScriptedPrompter p;
    tarnelo::test::ScopedPrompter scoped(p);
    w.show();
    // The tabs are chosen before the first grab; processEvents lets the layout settle so the image
    // shows them.
    w.get(ctl::选择夹1)->setCurrentIndex(1);
    w.get(ctl::高级选择夹1)->setCurrentIndex(0);
    w.get(ctl::高级选择夹3)->setCurrentIndex(0);
    QApplication::processEvents();
    w.grab().save(out + "/lines_oneclick.png");
    w.get(ctl::高级选择夹3)->setCurrentIndex(1);
    std::string a, b;
    // A holds 40 lines over the values 0 to 29, so ten repeat; B holds 20 to 49 with leading
    // blanks and a blank line after each, so 20 to 29 are common.
    for (int i = 0; i < 40; ++i) a += "客户" + std::to_string(i % 30) + ",北京市 \"A\"\r\n";
    for (int i = 20; i < 50; ++i) b += "  客户" + std::to_string(i) + ",北京市 \"A\"\r\n\r\n";
    w.get(ctl::t_编辑框1)->set_text(a);
    w.get(ctl::t_编辑框2)->set_text(b);
    w.get(ctl::t_取并集)->click();
    QApplication::processEvents();
    w.grab().save(out + "/lines_copypaste.png");
    std::filesystem::remove_all(scratch);
    // The exit code is 0 only when the page gave at least one message.
    return p.messages().empty() ? 1 : 0;
}
