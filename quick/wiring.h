// Connects the quick page's operations (two-table comparisons, duplicate removal, single-table dialogs) to
// the main window's controls.
#pragma once

namespace tarnelo::app {
class MainWindow;
}

namespace tarnelo::quick {
void wire_main_window(tarnelo::app::MainWindow& w);
}
