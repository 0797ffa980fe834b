#pragma once

#include "platform/outcome.h"
#include "shell/context.h"

namespace veltrix {

// Builds the generated application context; fails only when memory runs out.
Outcome<shell::Context> build_context();

// Builds it on a start-up thread with an 8 MiB stack and waits for it.
// Ends the process when the thread cannot start ("unable to create thread
// with 8MiB stack") or when building fails (one line on standard error,
// exit code 101).
shell::Context build_context_on_startup_thread();

}  // namespace veltrix
