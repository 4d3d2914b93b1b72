// The main window: its own title strip, the navigation row, the tab control 选择夹1 with its six pages and
// every control of the pages. Each control is declared in app/controls.h and carries its name as Qt objectName;
// later code reaches it with get(ctl::name) and connects its events.
#pragma once

#include "app/controls.h"
#include "app/find_control.h"

#include "platform/ui/check_box.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/common_dialog.h"
#include "platform/ui/grid.h"
#include "platform/ui/list_box.h"
#include "platform/ui/picture_button.h"
#include "platform/ui/text_box.h"
#include "platform/ui/tray_icon.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

#include <string>
#include <string_view>

namespace tarnelo::app {

class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 784;
    static constexpr int kHeight = 597;

    MainWindow();
    ~MainWindow() override;

    // The program's one main window (the last one made), or nullptr.
    static MainWindow* instance();

    // The declared control; aborts with its name when the window has none of that type.
    template <class W>
    W* get(const Control<W>& c) const {
        return find_control(*this, c);
    }

    ui::TrayIcon& tray_icon() const { return *tray_; }

    // Start-up: process priority, the notification-area icon, then the reset.
    void on_main_window_created();

signals:
    // After the closing event has run; the program ends on it.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void wire_shell_events();

    ui::TrayIcon* tray_ = nullptr;
    QPoint drag_offset_;
    bool dragging_ = false;
};

}  // namespace tarnelo::app
