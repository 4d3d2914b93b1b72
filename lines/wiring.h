// Connects the copy-paste and the one-click page's buttons to their handlers.
#pragma once

namespace tarnelo::app {
class MainWindow;
}

namespace tarnelo::lines {
void wire_main_window(tarnelo::app::MainWindow& w);
}
