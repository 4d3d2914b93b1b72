// Connecting a folder's event handlers to the main window's controls: a click, a double-click on a list, the
// start of a grid cell's edit. The handlers are free functions taking the window.
#pragma once

#include "app/main_window.h"

namespace tarnelo::app {

using Handler = void (*)(MainWindow&);
using EditHandler = void (*)(MainWindow&, int row, int column, bool& refuse);

inline void on_click(MainWindow& w, const Control<QPushButton>& button, Handler h) {
    QObject::connect(w.get(button), &QPushButton::clicked, &w, [&w, h] { h(w); });
}
inline void on_double_click(MainWindow& w, const Control<ui::ListBox>& list, Handler h) {
    QObject::connect(w.get(list), &ui::ListBox::double_clicked, &w, [&w, h] { h(w); });
}
inline void on_edit_begin(MainWindow& w, const Control<ui::Grid>& grid, EditHandler h) {
    w.get(grid)->set_edit_begin_handler([&w, h](int row, int column, bool& refuse) { h(w, row, column, refuse); });
}

}  // namespace tarnelo::app
