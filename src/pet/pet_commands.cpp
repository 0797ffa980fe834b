/*
 * Implements the show and hide commands for the pet. Each sets the shared enabled flag that the
 * watchdog and hit-test threads read, then builds and shows the window or hides it.
 */
#include "pet/pet_commands.h"

#include "pet/pet_state.h"
#include "pet/pet_window.h"
#include "platform/clock/clock.h"

namespace veltrix {

Outcome<void> show_pet(const shell::AppHandle& app) {
  PET_ENABLED.exchange(true);
  // The heartbeat is set to now so that the watchdog's next tick does not find it stale and
  // rebuild the window that is being shown.
  LAST_PET_HEARTBEAT.exchange(platform::clock::unix_now_secs());
  return ensure_pet_window(app, true);
}

Outcome<void> hide_pet(const shell::AppHandle& app) {
  PET_ENABLED.exchange(false);
  auto window = app.get_window(PET_LABEL);
  // With no window there is nothing to hide, and the command succeeds.
  if (!window) return {};
  return window->hide();
}

}  // namespace veltrix
