// Developer tool: grabs every page of the main window into PNG files (run under Xvfb or offscreen).
#include "app/application.h"
#include "app/main_window.h"

#include "platform/ui/progress_window.h"

#include <QApplication>
#include <QThread>
#include <QTabWidget>

namespace ctl = tarnelo::app::ctl;

// Takes an optional output folder as the first argument, "." when none is given. With "progress"
// as the second argument, it only puts the progress window over the main window for four seconds
// and returns 0 without grabbing any page. Saves are not checked, so a folder that cannot be
// written gives no error.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tarnelo::app::prepare_application(app);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    tarnelo::app::MainWindow w;
    w.show();
    if (argc > 2 && QString::fromLocal8Bit(argv[2]) == "progress") {
        // the work holds the GUI thread: the window must be on screen all the same
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        // The twenty event passes let the main window map and paint first. No events run during
        // the sleep, so whatever shows in the progress window has to have been painted by
        // load_progress_window itself.
        tarnelo::ui::load_progress_window();
        QThread::sleep(4);
        tarnelo::ui::destroy_progress_window();
        return 0;
    }
    // Pending events are processed before each grab, so the tab switch just made is laid out and
    // painted; each image lands as out/name.png.
    auto shot = [&](const QString& name) {
        QApplication::processEvents();
        w.grab().save(out + "/" + name + ".png");
    };
    // 选择夹1 holds six pages, indexes 0 to 5. Page 1 nests 高级选择夹1, whose two tabs hold 高级选择夹3 and
    // 高级选择夹2.
    QTabWidget* body = w.get(ctl::选择夹1);
    body->setCurrentIndex(0);
    shot("page0");
    body->setCurrentIndex(1);
    w.get(ctl::高级选择夹1)->setCurrentIndex(0);
    w.get(ctl::高级选择夹3)->setCurrentIndex(0);
    shot("page1_oneclick");
    w.get(ctl::高级选择夹3)->setCurrentIndex(1);
    shot("page1_copypaste");
    w.get(ctl::高级选择夹1)->setCurrentIndex(1);
    for (int i = 0; i < 3; ++i) {
        w.get(ctl::高级选择夹2)->setCurrentIndex(i);
        shot(QStringLiteral("page1_quick%1").arg(i));
    }
    // Pages 2, 3 and 4 each carry a three-step tab widget, giving nine files from page2_step1 to
    // page4_step3.
    const tarnelo::app::Control<QTabWidget> steps[] = {ctl::高级选择夹4, ctl::高级选择夹5, ctl::高级选择夹6};
    for (int p = 0; p < 3; ++p) {
        body->setCurrentIndex(2 + p);
        for (int i = 0; i < 3; ++i) {
            w.get(steps[p])->setCurrentIndex(i);
            shot(QStringLiteral("page%1_step%2").arg(2 + p).arg(i + 1));
        }
    }
    body->setCurrentIndex(5);
    shot("page5");
    // the source options, all shown, to check their captions
    body->setCurrentIndex(1);
    w.get(ctl::高级选择夹2)->setCurrentIndex(0);
    // The source options start hidden, so each set is shown just for its shot. The spreadsheet set
    // is hidden again before the text set is shown, so each image holds one set.
    QWidget* xls_options[] = {w.get(ctl::cx选择表名7), w.get(ctl::cx选择表名8), w.get(ctl::选择框1)};
    for (QWidget* o : xls_options) o->show();
    shot("options_xls");
    for (QWidget* o : xls_options) o->hide();
    QWidget* txt_options[] = {w.get(ctl::cx列数7), w.get(ctl::cx列数8), w.get(ctl::cx自定义分隔符7),
                              w.get(ctl::cx自定义分隔符8)};
    for (QWidget* o : txt_options) o->show();
    shot("options_txt");
    return 0;
}
