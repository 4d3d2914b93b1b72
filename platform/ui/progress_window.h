// The small untitled window shown while long database work holds the GUI thread.
#pragma once

namespace tarnelo::ui {

// Shows the window (painted at once) without modality; a load while shown keeps it shown.
void load_progress_window();
// Destroys it; does nothing when it is not shown.
void destroy_progress_window();
bool progress_window_shown();

}  // namespace tarnelo::ui
