// What the program sets on the Qt application before its window is made: the font of every window, the
// program's name (the window system shows it on a window without a title, such as a message box) and Qt's
// own translations, so that file dialogs and standard buttons speak the window's language.
#pragma once

class QApplication;

namespace tarnelo::app {

inline constexpr const char* kProgramName = "Tarnelo";

void prepare_application(QApplication& application);

}  // namespace tarnelo::app
