#pragma once

#include <chrono>
#include <vector>

#include "pet/hit_regions.h"
#include "platform/outcome.h"
#include "shell/app_handle.h"
#include "shell/window/x11_pointer.h"

namespace veltrix {

inline constexpr std::chrono::milliseconds PET_HIT_TEST_INTERVAL{20};

// "set_pet_hit_regions": stores the page's rectangles in physical pixels and
// lets the window take the mouse until the next poll decides.
Outcome<void> set_pet_hit_regions(const shell::AppHandle& app, const std::vector<PetHitRegionRect>& rects);

// Starts the "veltrix-pet-hit-test" thread: its own X connection, then
// pet_hit_test every PET_HIT_TEST_INTERVAL.
void start_pet_hit_test(shell::AppHandle app);

// One poll: whether the pointer is over a stored rectangle decides if the
// pet window lets it through; the window is told only when that changes.
void pet_hit_test(const shell::AppHandle& app, const shell::PointerSource& pointer);

}  // namespace veltrix
