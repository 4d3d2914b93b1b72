// Developer tool: grabs the query page's condition step with a filled condition grid and the operator help
// shown, and the update page's first step with its update-values grid, into PNG files (run under Xvfb or
// offscreen).
#include "advanced/wiring.h"
#include "app/main_window.h"

#include <QApplication>
#include <QTabWidget>

namespace ctl = tarnelo::app::ctl;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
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
    return 0;
}
