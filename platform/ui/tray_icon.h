// The program's icon in the notification area. Its events arrive as action codes:
// 1 a click, 2 a double-click, 3 a middle click, 4 a request for the context menu.
#pragma once

#include <QIcon>
#include <QObject>

#include <string>

class QSystemTrayIcon;

namespace tarnelo::ui {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    static constexpr int kClick = 1;
    static constexpr int kDoubleClick = 2;
    static constexpr int kMiddleClick = 3;
    static constexpr int kContextMenu = 4;

    explicit TrayIcon(QObject* parent = nullptr);
    void show(const QIcon& icon, const std::string& tip = {});  // an empty icon gives an empty picture
    void hide();
    bool shown() const;
    // Whether the desktop has a notification area to put the icon in; tests may declare one.
    bool available() const;
    void set_assume_available(bool on) { assume_available_ = on; }

signals:
    void action(int code);

private:
    QSystemTrayIcon* icon_;
    bool assume_available_ = false;
};

}  // namespace tarnelo::ui
