// Tarnelo: start-up of the program.
#include "app/application.h"
#include "app/instance.h"
#include "app/main_window.h"
#include "platform/fs/fs.h"
#include "platform/ui/prompter.h"
#include "tarnelo_wiring.inc"  // generated: the handlers of the system's other folders

#include <QApplication>
#include <QScreen>
#include <QStandardPaths>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Scratch folders of earlier runs that were killed before they could tidy up.
    tarnelo::fs::clean_stale_scratch();
    tarnelo::app::prepare_application(app);
    // The window hides into the notification area; the program ends when the window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    // The working database lives in the user's data folder (named after the program); one instance at a time
    // works there.
    std::string data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).toStdString();
    if (data.empty()) data = tarnelo::fs::program_folder();
    const auto lock = tarnelo::app::claim_data_folder(data);
    if (!lock) return 1;

    tarnelo::app::MainWindow window;
    QObject::connect(&window, &tarnelo::app::MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    tarnelo::app::wire_all(window);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    window.on_main_window_created();
    return app.exec();
}
