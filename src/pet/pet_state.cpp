/*
 * Defines the pet's shared state. It starts with the pet not enabled, no heartbeat, no hit
 * regions, no click-through and no native window.
 */
#include "pet/pet_state.h"

namespace veltrix {

std::atomic<bool> PET_ENABLED{false};
std::atomic<std::uint64_t> LAST_PET_HEARTBEAT{0};
PetHitRegions PET_HIT_REGIONS;
std::atomic<bool> PET_CLICK_THROUGH{false};
std::atomic<std::uint64_t> PET_NATIVE_WINDOW{0};

}  // namespace veltrix
