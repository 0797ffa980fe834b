#pragma once

#include <chrono>
#include <cstdint>

#include "shell/app_handle.h"

namespace veltrix {

inline constexpr std::chrono::seconds PET_WATCHDOG_INTERVAL{15};
inline constexpr std::uint64_t PET_HEARTBEAT_TIMEOUT_SECS = 45;

// Starts the "veltrix-pet-watchdog" thread running pet_watchdog_loop.
void start_pet_watchdog(shell::AppHandle app);

// Every PET_WATCHDOG_INTERVAL, while the pet is enabled, posts a keep-alive
// tick to the main thread; ends when the event loop is gone.
void pet_watchdog_loop(shell::AppHandle app);

// Main thread. Re-asserts the pet window, or rebuilds it when the page has
// sent no heartbeat for PET_HEARTBEAT_TIMEOUT_SECS (or never). Does nothing
// once the pet is no longer enabled.
void pet_keep_alive_tick(const shell::AppHandle& app);

}  // namespace veltrix
