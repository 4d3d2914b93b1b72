// Developer tool: grabs the quick page's tabs and the five dialogs into PNG files (run under Xvfb).
#include "app/main_window.h"
#include "quick/dialogs.h"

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
    w.show();
    // The outer and advanced tab widgets must be on page 1 before the inner tabs are switched;
    // otherwise each grab shows whatever page was current at startup.
    w.get(ctl::选择夹1)->setCurrentIndex(1);
    w.get(ctl::高级选择夹1)->setCurrentIndex(1);
    for (int i : {1, 2}) {
        w.get(ctl::高级选择夹2)->setCurrentIndex(i);
        // Lets the tab change repaint before grab(), so quick_tab1.png and quick_tab2.png each
        // show the newly selected page.
        QApplication::processEvents();
        w.grab().save(out + QString("/quick_tab%1.png").arg(i));
    }
    using namespace tarnelo::quick;
    auto makers = {make_dedupe_by_column_dialog, make_group_count_dialog, make_group_sum_dialog,
                   make_repeat_count_dialog, make_length_condition_dialog};
    for (auto make : makers) {
        auto d = make(w);
        d->show();
        QApplication::processEvents();
        // Each file takes the dialog's objectName, so the maker functions decide the PNG names
        // written under out.
        d->grab().save(out + "/" + d->objectName() + ".png");
    }
    return 0;
}
