#pragma once

#include <chrono>
#include <vector>

#include "pet/hit_regions.h"
#include "platform/outcome.h"
#include "shell/app_handle.h"
#include "shell/x11_pointer.h"

namespace veltrix {

inline constexpr std::chrono::milliseconds PET_HIT_TEST_INTERVAL{20};
// At rest, how long the thread waits at most for a report of a change: a
// pointer that a program warps is reported by nothing.
inline constexpr std::chrono::milliseconds PET_HIT_TEST_REST_RECHECK{1000};

// What a poll leaves for the next one.
enum class HitTestPoll {
  Settled,  // the window does what the pointer's place asks, or there is nothing to decide
  Again,    // not decided or not applied: the next poll tries again
};

// "set_pet_hit_regions": stores the page's rectangles in physical pixels and
// lets the window take the mouse until the next poll decides.
Outcome<void> set_pet_hit_regions(const shell::AppHandle& app, const std::vector<PetHitRegionRect>& rects);

// Starts the "veltrix-pet-hit-test" thread: its own X connection, then
// pet_hit_test every PET_HIT_TEST_INTERVAL. After a settled poll the next
// one waits until the pointer moves, the pet window moves or resizes, the
// pet's state changes (wake_pet_hit_test) or PET_HIT_TEST_REST_RECHECK
// passes, so a pointer at rest costs no wake-ups; without XInput 2 every
// interval polls.
void start_pet_hit_test(shell::AppHandle app);

// One poll: whether the pointer is over a stored rectangle decides if the
// pet window lets it through; the window is told only when that changes,
// on the main thread, and a poll that changes nothing never wakes it.
HitTestPoll pet_hit_test(const shell::AppHandle& app, const shell::PointerSource& pointer);

}  // namespace veltrix
