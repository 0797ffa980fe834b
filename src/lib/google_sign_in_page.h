#pragma once

#include "platform/outcome.h"
#include "shell/app_handle.h"

namespace veltrix {

// The command "start_google_sign_in": opens the service's desktop sign-in
// page in the system's default browser and returns without waiting; the
// rest of the sign-in arrives later as a callback link.
Outcome<void> open_google_sign_in_page(const shell::AppHandle& app);

}  // namespace veltrix
