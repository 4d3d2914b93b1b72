/*
 * Creates the one QApplication on the first call, with static argc and argv that outlive it as Qt
 * requires, and sets a font family that covers CJK text.
 */
#include "tests/support/test_application.h"

#include <QApplication>
#include <QFont>

namespace tarnelo::test {

QApplication& test_application() {
    static int argc = 1;
    static char name[] = "tarnelo_test";
    static char* argv[] = {name, nullptr};
    // The lambda runs only once, and the application is never deleted.
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        QFont f = QApplication::font();
        f.setFamilies({QStringLiteral("Noto Sans CJK SC")});
        QApplication::setFont(f);
        return a;
    }();
    return *app;
}

}  // namespace tarnelo::test
