// Connects the workspace handlers (open, read, table picks, structure grids, result columns) to the main
// window's controls.
#pragma once

namespace tarnelo::app {
class MainWindow;
}

namespace tarnelo::workspace {
void wire_main_window(tarnelo::app::MainWindow& w);
}
