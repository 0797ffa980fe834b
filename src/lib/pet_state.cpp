/*
 * Both shared pet values start at zero: the pet is not wanted on screen, and no heartbeat has
 * arrived yet.
 */
#include "lib/pet_state.h"

namespace veltrix {

std::atomic<bool> PET_ENABLED{false};
std::atomic<std::uint64_t> LAST_PET_HEARTBEAT{0};

}  // namespace veltrix
