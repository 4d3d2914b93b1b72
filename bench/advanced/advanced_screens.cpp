// Developer tool: grabs the query page's condition step with a filled condition grid and the operator help
// shown, the same step with every condition row removed, the update page's first step with its
// update-values grid, and the whole screen while a message box stands over the window, into PNG files (run
// under Xvfb; offscreen gives the window shots only).
#include "advanced/wiring.h"
#include "app/main_window.h"
#include "platform/ui/prompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

namespace ctl = tarnelo::app::ctl;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // the name a title bar shows for a box without a title of its own, as in the program
    QApplication::setApplicationName(QStringLiteral("Tarnelo"));
    QFont f = QApplication::font();
    f.setFamilies({QStringLiteral("Noto Sans CJK SC")});
    f.setPointSizeF(9);
    QApplication::setFont(f);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    tarnelo::app::MainWindow w;
    tarnelo::advanced::wire_main_window(w);
    w.show();
    w.get(ctl::选择夹1)->setCurrentIndex(2);
    w.get(ctl::高级选择夹4)->setCurrentIndex(1);
    tarnelo::ui::Grid* g = w.get(ctl::超级表格2);
    w.get(ctl::增加一列条件按钮)->click();
    const char* rows[2][5] = {{"", "1_1", "F1", "=", "[2_1]![F1]"}, {"并且", "2_1", "F3", "Between", "50 and 100"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 5; ++c) g->set_cell_text(r + 1, c, rows[r][c]);
    g->begin_edit(2, 4);
    QApplication::processEvents();
    w.grab().save(out + "/advanced_conditions.png");
    w.get(ctl::选择夹1)->setCurrentIndex(3);
    w.get(ctl::增加一列条件按钮2)->click();
    tarnelo::ui::Grid* v = w.get(ctl::超级表格5);
    const char* values[2][4] = {{"1_1", "[1_1].F1", "=", "5"}, {",", "[1_1].F2", "=", "'a'"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) v->set_cell_text(r + 1, c, values[r][c]);
    QApplication::processEvents();
    w.grab().save(out + "/advanced_update_values.png");

    w.get(ctl::选择夹1)->setCurrentIndex(2);
    for (int i = 0; i < 3; ++i) w.get(ctl::减少一列条件按钮2)->click();
    QApplication::processEvents();
    w.grab().save(out + "/advanced_no_condition_rows.png");

    // the message boxes as the program shows them, each grabbed with the screen around it
    w.move(0, 0);
    QApplication::processEvents();
    const char* boxes[][2] = {{"还没有读入要操作的表，请先打开文件并读入数据", "message_nothing_loaded"},
                              {"读入失败！\n表“1_1”已存在。", "message_read_failed"}};
    for (const auto& [text, name] : boxes) {
        QTimer::singleShot(300, [&, name = name] {
            QWidget* box = QApplication::activeModalWidget();
            QApplication::primaryScreen()->grabWindow(0).save(out + "/" + QString::fromUtf8(name) + ".png");
            if (box)
                std::printf("%s: box %d,%d %dx%d, window %d,%d %dx%d\n", name, box->x(), box->y(), box->width(),
                            box->height(), w.x(), w.y(), w.width(), w.height());
            if (auto* m = qobject_cast<QMessageBox*>(box)) m->accept();
        });
        tarnelo::ui::message_box(text);
    }
    return 0;
}
