#include "app/application.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tarnelo::app {

namespace {

// The window is Chinese: Qt's texts follow the locale when it is a Chinese one, else simplified Chinese.
QLocale translation_locale() {
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::Chinese) return system;
    return QLocale(QLocale::Chinese, QLocale::China);
}

}  // namespace

void prepare_application(QApplication& application) {
    QFont f = QApplication::font();
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK")});
    f.setPointSizeF(9);
    QApplication::setFont(f);
    QApplication::setApplicationName(QString::fromUtf8(kProgramName));

    static QTranslator qt_texts;
    if (qt_texts.isEmpty() && qt_texts.load(translation_locale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        application.installTranslator(&qt_texts);
}

}  // namespace tarnelo::app
