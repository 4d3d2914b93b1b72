// The shell's routines and event handlers: start-up, navigation, the reset, the title strip, the tray icon.
#pragma once

namespace tarnelo::ui {
class PictureButton;
}

namespace tarnelo::app {

class MainWindow;

// Throws away everything loaded: deletes the working database files of the program's folder and empties
// the four table pages' lists and grids. The first form works on the program's main window.
void reset_workspace();
void reset_workspace(MainWindow& window);

// Pressed look off on the five navigation buttons, then on for the given one.
void mark_navigation_button(MainWindow& window, ui::PictureButton* button);

void on_main_window_closing(MainWindow& window);
void on_main_window_tray_icon_event(MainWindow& window, int action_code);
void on_最小化按钮_clicked(MainWindow& window);
void on_图形按钮1_clicked(MainWindow& window);
void on_图形按钮2_clicked(MainWindow& window);
void on_图形按钮3_clicked(MainWindow& window);
void on_图形按钮4_clicked(MainWindow& window);
void on_图形按钮5_clicked(MainWindow& window);
void on_图形按钮6_clicked(MainWindow& window);
void on_清空全部1_clicked(MainWindow& window);
void on_清空全部3_clicked(MainWindow& window);
void on_清空全部4_clicked(MainWindow& window);
void on_清空全部5_clicked(MainWindow& window);
void on_高级选择夹1_page_changed(MainWindow& window);

// Connects the handlers above to their controls (the main window does it when it is made).
void wire_shell_handlers(MainWindow& window);

}  // namespace tarnelo::app
