#pragma once

#include <string_view>

#include "platform/outcome.h"
#include "shell/app_handle.h"
#include "shell/geometry.h"
#include "shell/window_attributes.h"

namespace veltrix {

inline constexpr std::string_view ASSISTANT_CHAT_LABEL = "assistant-chat";
inline constexpr std::int32_t CHAT_PET_GAP = 12;  // physical pixels

shell::WindowAttributes assistant_chat_window_attributes();

// Builds the chat window, hidden. Main thread.
Outcome<void> create_assistant_chat_window(const shell::AppHandle& app);

// "show_assistant_chat": the chat window (built if missing) placed beside the
// pet, shown and focused; then "veltrix://assistant-chat-opened" to every window.
Outcome<void> show_assistant_chat(const shell::AppHandle& app);

// Where the chat goes beside the pet (all physical pixels): right of it when
// it fits on the monitor, else left; bottoms aligned; kept on the monitor,
// and on its left and top edges when the chat is larger than the monitor.
shell::PhysicalPosition chat_position_beside(shell::PhysicalPosition pet, shell::PhysicalSize pet_size,
                                             shell::PhysicalSize chat_size, const shell::Monitor& monitor);

}  // namespace veltrix
