// The one QApplication of a GUI test program (offscreen under CTest). Made on first use and never
// destroyed: tearing Qt down at process exit after simulated input crashes inside Qt.
#pragma once

class QApplication;

namespace tarnelo::test {
QApplication& test_application();
}
