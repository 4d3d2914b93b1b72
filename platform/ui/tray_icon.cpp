/*
 * Wraps a QSystemTrayIcon created as a child of this object and turns its activation reasons into
 * the numeric action codes; any other reason emits nothing.
 */
#include "platform/ui/tray_icon.h"

#include <QPixmap>
#include <QSystemTrayIcon>

namespace tarnelo::ui {

TrayIcon::TrayIcon(QObject* parent) : QObject(parent), icon_(new QSystemTrayIcon(this)) {
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Trigger: emit action(kClick); break;
        case QSystemTrayIcon::DoubleClick: emit action(kDoubleClick); break;
        case QSystemTrayIcon::MiddleClick: emit action(kMiddleClick); break;
        case QSystemTrayIcon::Context: emit action(kContextMenu); break;
        default: break;
        }
    });
}

void TrayIcon::show(const QIcon& icon, const std::string& tip) {
    if (icon.isNull()) {
        // A null icon is replaced by a transparent 16 by 16 pixmap, so the tray icon still has a
        // picture.
        QPixmap empty(16, 16);
        empty.fill(Qt::transparent);
        icon_->setIcon(QIcon(empty));
    } else {
        icon_->setIcon(icon);
    }
    icon_->setToolTip(QString::fromStdString(tip));
    icon_->show();
}

void TrayIcon::hide() { icon_->hide(); }
bool TrayIcon::shown() const { return icon_->isVisible(); }
// The system query is made only when no availability is assumed.
bool TrayIcon::available() const { return assume_available_ || QSystemTrayIcon::isSystemTrayAvailable(); }

}  // namespace tarnelo::ui
