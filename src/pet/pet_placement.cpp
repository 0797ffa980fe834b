/*
 * Computes geometry that keeps the pet reachable: whether its window overlaps some monitor enough,
 * where the bottom-right placement on a monitor lies, and which monitor an off-screen pet goes to.
 * All sums and differences wrap to 32 bits through i32.
 */
#include "pet/pet_placement.h"

#include <algorithm>

namespace veltrix {

namespace {

// Signed 32-bit arithmetic that wraps, as the window system's coordinates do.
std::int32_t i32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
// The length is reinterpreted as signed, so a length above INT32_MAX counts as negative.
std::int32_t add(std::int32_t a, std::uint32_t b) { return i32(std::int64_t{a} + static_cast<std::int32_t>(b)); }

// Example: a window at 100 with length 200 ends at 300; on a monitor at 0 with length 1920 the
// overlap is min(300, 1920) - max(100, 0) = 200. Disjoint spans give zero or a negative value.
std::int32_t overlap(std::int32_t a, std::uint32_t a_len, std::int32_t b, std::uint32_t b_len) {
  return i32(std::int64_t{std::min(add(a, a_len), add(b, b_len))} - std::max(a, b));
}

}  // namespace

bool pet_on_screen(shell::PhysicalPosition p, shell::PhysicalSize s, std::span<const shell::Monitor> monitors) {
  return std::any_of(monitors.begin(), monitors.end(), [&](const shell::Monitor& m) {
    // Both axes must exceed the threshold on the same monitor, so an overlap of exactly 47 counts
    // as off-screen.
    return overlap(p.x, s.width, m.position.x, m.size.width) > PET_MIN_ON_SCREEN &&
           overlap(p.y, s.height, m.position.y, m.size.height) > PET_MIN_ON_SCREEN;
  });
}

shell::PhysicalPosition pet_corner_position(const shell::Monitor& m, shell::PhysicalSize s) {
  // Example: a monitor at (0, 0) of 1920 x 1080 with a 400 x 170 window gives x = 1920 - 400 - 24
  // = 1496 and y = 1080 - 170 - 24 = 886.
  return {i32(std::int64_t{add(m.position.x, m.size.width)} - static_cast<std::int32_t>(s.width) - PET_SCREEN_MARGIN),
          i32(std::int64_t{add(m.position.y, m.size.height)} - static_cast<std::int32_t>(s.height) - PET_SCREEN_MARGIN)};
}

std::optional<shell::Monitor> pet_target_monitor(const std::optional<shell::Monitor>& primary,
                                                 std::span<const shell::Monitor> monitors) {
  if (monitors.empty()) return std::nullopt;
  // The primary monitor is returned as given, without checking that it appears in the list.
  return primary ? *primary : monitors.front();
}

}  // namespace veltrix
