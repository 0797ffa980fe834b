#pragma once

#include <string_view>

#include "platform/outcome.h"
#include "shell/app_handle.h"
#include "shell/window_attributes.h"

namespace veltrix {

inline constexpr std::string_view PET_LABEL = "pet";
inline constexpr double PET_WINDOW_WIDTH = 360;

// What a pet window built from code looks like.
shell::WindowAttributes pet_window_attributes();

// Gets or builds the pet window, un-minimises it, keeps it on top and off
// the taskbar, brings it back when it is off every monitor, and shows it
// without activating it; with `focus` it then takes the keyboard focus.
// Main thread. Failures are the framework's texts.
Outcome<void> ensure_pet_window(const shell::AppHandle& app, bool focus);

}  // namespace veltrix
