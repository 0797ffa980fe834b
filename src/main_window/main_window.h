#pragma once

#include "platform/outcome.h"
#include "shell/app_handle.h"
#include "shell/window_attributes.h"

namespace veltrix {

// The main window as built: "veltrix", the local main view, 1280 x 820
// (at least 960 x 640), decorated, centred, shown at once, with the main
// window's navigation rule.
shell::WindowAttributes main_window_attributes(const shell::AppHandle& app);

// Builds the main window when it is missing; otherwise shows it, restores
// it from the taskbar, raises and activates it, and gives it the focus.
Outcome<void> ensure_main_window(const shell::AppHandle& app);

// Navigates the main window to the local main view; does not show it.
Outcome<void> reset_main_window(const shell::AppHandle& app);

// Navigates to the local main view with its sign-in dialog open, shows and focuses.
Outcome<void> show_login_view(const shell::AppHandle& app);

// Ensures the main window, opens the settings page in it (returning to the
// service when the window shows a service page) and emits
// "veltrix://assistant-settings" with true.
Outcome<void> open_assistant_settings(const shell::AppHandle& app);

}  // namespace veltrix
