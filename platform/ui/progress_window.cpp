#include "platform/ui/progress_window.h"

namespace tarnelo::ui {
namespace {
bool g_shown = false;
}
void load_progress_window() { g_shown = true; }
void destroy_progress_window() { g_shown = false; }
bool progress_window_shown() { return g_shown; }
}  // namespace tarnelo::ui
