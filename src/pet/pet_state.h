#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "pet/hit_regions.h"

namespace veltrix {

// The pet is wanted on screen. Written on the main thread, read by the pet threads.
extern std::atomic<bool> PET_ENABLED;

// Unix seconds of the pet page's last sign of life; 0 means none yet.
extern std::atomic<std::uint64_t> LAST_PET_HEARTBEAT;

// The clickable areas of the pet window, behind the program's only lock.
// `poisoned` is set when an operation failed while holding the lock; both
// users then leave the list alone.
struct PetHitRegions {
  std::mutex mutex;
  bool poisoned = false;
  std::vector<PhysicalHitRect> rects;
};
extern PetHitRegions PET_HIT_REGIONS;

// The pet window currently ignores the cursor.
extern std::atomic<bool> PET_CLICK_THROUGH;

// The X11 window of the pet as ensure_pet_window last saw it; 0 while there
// is none. Lets the hit test poll without asking the main thread.
extern std::atomic<std::uint64_t> PET_NATIVE_WINDOW;

}  // namespace veltrix
