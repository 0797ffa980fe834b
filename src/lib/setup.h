#pragma once

#include "platform/outcome.h"
#include "shell/app_handle.h"

namespace veltrix {

// The set-up hook, run once when the event loop is ready (after the
// configured pet window exists). The first failing step ends it.
Outcome<void> setup_app(const shell::AppHandle& app);

}  // namespace veltrix
