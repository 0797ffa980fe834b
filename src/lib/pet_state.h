#pragma once

#include <atomic>
#include <cstdint>

namespace veltrix {

// The pet is wanted on screen. Written on the main thread, read by the pet threads.
extern std::atomic<bool> PET_ENABLED;

// Unix seconds of the pet page's last sign of life; 0 means none yet.
extern std::atomic<std::uint64_t> LAST_PET_HEARTBEAT;

}  // namespace veltrix
