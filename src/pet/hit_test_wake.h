#pragma once

namespace veltrix {

// Tells the hit-test thread that what its poll decides from has changed:
// the pet enabled or not, its window, the stored regions or the
// click-through state. At rest the thread waits for this (or for the X
// server to report pointer motion or a move of the pet window).
void wake_pet_hit_test();

// Readable from a wake until take_pet_hit_test_wake; -1 when the system
// gave none, and then the thread never waits.
int pet_hit_test_wake_fd();
void take_pet_hit_test_wake();

}  // namespace veltrix
