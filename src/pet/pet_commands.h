#pragma once

#include "platform/outcome.h"
#include "shell/app_handle.h"

namespace veltrix {

// "show_pet": the pet is wanted, its heartbeat is now, and the window is
// ensured with the focus.
Outcome<void> show_pet(const shell::AppHandle& app);

// "hide_pet": the pet is no longer wanted (first, whatever follows), and its
// window, if there is one, is hidden.
Outcome<void> hide_pet(const shell::AppHandle& app);

}  // namespace veltrix
