// Connects the advanced pages' handlers (condition grids, update-values and delete-target grids, the three
// "导出最后结果" runs) to the main window's controls.
#pragma once

namespace tarnelo::app {
class MainWindow;
}

namespace tarnelo::advanced {
void wire_main_window(tarnelo::app::MainWindow& w);
}
