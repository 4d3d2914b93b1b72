// Tarnelo: start-up of the program.
#include "app/application.h"
#include "app/main_window.h"
#include "platform/fs/fs.h"
#include "platform/ui/prompter.h"
#include "tarnelo_wiring.inc"  // generated: the handlers of the system's other folders

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Scratch folders of earlier runs that were killed before they could tidy up.
    tarnelo::fs::clean_stale_scratch();
    tarnelo::app::prepare_application(app);
    // The window hides into the notification area; the program ends when the window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    tarnelo::app::MainWindow window;
    QObject::connect(&window, &tarnelo::app::MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    tarnelo::app::wire_all(window);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    window.on_main_window_created();
    return app.exec();
}
