#pragma once

#include "shell/app_handle.h"
#include "shell/events.h"

namespace veltrix {

// Close requests: "pet", "veltrix" and "assistant-chat" are never closed
// (hidden instead, or the pet kept on screen while it is enabled); any
// other window closes. Every other window event is ignored.
void handle_window_event(const shell::Window& window, shell::WindowEvent& event);

// Exit requests: refused without an exit code, let through with one.
void handle_run_event(const shell::AppHandle& app, shell::RunEvent& event);

}  // namespace veltrix
