#pragma once

#include <functional>
#include <string_view>

namespace veltrix {

// Starts a detached thread with the name (cut to what the system keeps,
// 15 bytes on Linux); a thread that cannot start is ignored.
void start_named_thread(std::string_view name, std::function<void()> body);

}  // namespace veltrix
