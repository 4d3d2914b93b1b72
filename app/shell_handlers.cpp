/*
 * Carries out the shell's handlers and connects them to the window's controls. Each navigation
 * button goes through navigate, which resets the workspace, moves the pressed look to that button
 * and shows its page in 选择夹1. The clear buttons, the closing event and a page change on 高级选择夹1
 * reset the workspace as well. wire_shell_handlers makes the window the context of every
 * connection, so Qt drops the connections when the window is destroyed.
 */
#include "app/main_window.h"
#include "app/shell.h"

namespace tarnelo::app {
namespace {

void navigate(MainWindow& w, const Control<ui::PictureButton>& button, int page) {
    // The reset comes first, so the new page opens with nothing loaded.
    reset_workspace(w);
    mark_navigation_button(w, w.get(button));
    w.get(ctl::选择夹1)->setCurrentIndex(page);
}

}  // namespace

void mark_navigation_button(MainWindow& w, ui::PictureButton* button) {
    for (const auto& nav : {ctl::图形按钮2, ctl::图形按钮3, ctl::图形按钮4, ctl::图形按钮5, ctl::图形按钮6})
        w.get(nav)->set_pressed_look(false);
    if (button) button->set_pressed_look(true);
}

void on_main_window_closing(MainWindow& w) { reset_workspace(w); }

void on_main_window_tray_icon_event(MainWindow& w, int action_code) {
    // Only action code 1 shows the window again; every other code is ignored.
    if (action_code == 1) w.setVisible(true);
}

void on_最小化按钮_clicked(MainWindow& w) {
    // Hidden, the window comes back only through the notification-area icon; where the desktop has no
    // notification area it is minimised instead, so it is never lost.
    if (w.tray_icon().available())
        w.setVisible(false);
    else
        w.showMinimized();
}
void on_图形按钮1_clicked(MainWindow& w) { w.close(); }

void on_图形按钮2_clicked(MainWindow& w) { navigate(w, ctl::图形按钮2, 1); }
void on_图形按钮3_clicked(MainWindow& w) { navigate(w, ctl::图形按钮3, 2); }
void on_图形按钮4_clicked(MainWindow& w) { navigate(w, ctl::图形按钮4, 3); }
void on_图形按钮5_clicked(MainWindow& w) { navigate(w, ctl::图形按钮5, 4); }
void on_图形按钮6_clicked(MainWindow& w) { navigate(w, ctl::图形按钮6, 5); }

void on_清空全部1_clicked(MainWindow& w) { reset_workspace(w); }
void on_清空全部3_clicked(MainWindow& w) { reset_workspace(w); }
void on_清空全部4_clicked(MainWindow& w) { reset_workspace(w); }
void on_清空全部5_clicked(MainWindow& w) { reset_workspace(w); }
void on_高级选择夹1_page_changed(MainWindow& w) { reset_workspace(w); }

void wire_shell_handlers(MainWindow& w) {
    MainWindow* win = &w;
    // Takes a plain function pointer, so every handler shares the MainWindow& signature and the
    // lambda captures only the window and the handler.
    auto clicked = [win](QAbstractButton* button, void (*handler)(MainWindow&)) {
        QObject::connect(button, &QAbstractButton::clicked, win, [win, handler] { handler(*win); });
    };
    clicked(w.get(ctl::最小化按钮), on_最小化按钮_clicked);
    clicked(w.get(ctl::图形按钮1), on_图形按钮1_clicked);
    clicked(w.get(ctl::图形按钮2), on_图形按钮2_clicked);
    clicked(w.get(ctl::图形按钮3), on_图形按钮3_clicked);
    clicked(w.get(ctl::图形按钮4), on_图形按钮4_clicked);
    clicked(w.get(ctl::图形按钮5), on_图形按钮5_clicked);
    clicked(w.get(ctl::图形按钮6), on_图形按钮6_clicked);
    clicked(w.get(ctl::清空全部1), on_清空全部1_clicked);
    clicked(w.get(ctl::清空全部3), on_清空全部3_clicked);
    clicked(w.get(ctl::清空全部4), on_清空全部4_clicked);
    clicked(w.get(ctl::清空全部5), on_清空全部5_clicked);
    QObject::connect(w.get(ctl::高级选择夹1), &QTabWidget::currentChanged, win,
                     [win](int) { on_高级选择夹1_page_changed(*win); });
    QObject::connect(&w.tray_icon(), &ui::TrayIcon::action, win,
                     [win](int code) { on_main_window_tray_icon_event(*win, code); });
}

}  // namespace tarnelo::app
