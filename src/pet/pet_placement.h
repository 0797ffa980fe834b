#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "shell/geometry.h"

namespace veltrix {

// Physical pixels.
inline constexpr std::int32_t PET_MIN_ON_SCREEN = 47;
inline constexpr std::int32_t PET_SCREEN_MARGIN = 24;

// True when the window overlaps one monitor, taken alone, by more than
// PET_MIN_ON_SCREEN in both directions (full bounds, 32-bit arithmetic).
bool pet_on_screen(shell::PhysicalPosition position, shell::PhysicalSize size,
                   std::span<const shell::Monitor> monitors);

// The window's position PET_SCREEN_MARGIN in from the monitor's bottom-right corner.
shell::PhysicalPosition pet_corner_position(const shell::Monitor& monitor, shell::PhysicalSize size);

// The monitor an off-screen pet goes to: the primary one, else the first;
// none when the list is empty.
std::optional<shell::Monitor> pet_target_monitor(const std::optional<shell::Monitor>& primary,
                                                 std::span<const shell::Monitor> monitors);

}  // namespace veltrix
