/*
 * Keeps the pet window alive while the pet is enabled. A named thread wakes every
 * PET_WATCHDOG_INTERVAL and posts pet_keep_alive_tick to the main thread. The tick re-ensures the
 * window, or destroys and rebuilds it when the page's heartbeat is stale or has never come.
 */
#include "pet/pet_watchdog.h"

#include <thread>

#include "pet/pet_state.h"
#include "pet/pet_thread.h"
#include "pet/pet_window.h"
#include "platform/clock/clock.h"

namespace veltrix {

void start_pet_watchdog(shell::AppHandle app) {
  start_named_thread("veltrix-pet-watchdog", [app = std::move(app)] { pet_watchdog_loop(app); });
}

void pet_watchdog_loop(shell::AppHandle app) {
  for (;;) {
    std::this_thread::sleep_for(PET_WATCHDOG_INTERVAL);
    if (!PET_ENABLED.load()) continue;
    // A failed post means the event loop is gone, which ends the thread.
    if (!app.run_on_main_thread([app] { pet_keep_alive_tick(app); })) return;
  }
}

void pet_keep_alive_tick(const shell::AppHandle& app) {
  // A tick posted before hide_pet must not bring the pet back.
  if (!PET_ENABLED.load()) return;
  std::uint64_t last = LAST_PET_HEARTBEAT.load();
  auto clock = platform::clock::now();
  // A clock reading before the epoch counts as failed, and the current time is then taken as 0.
  bool clock_failed = clock < platform::clock::TimePoint{};
  std::uint64_t now = clock_failed ? 0 : platform::clock::unix_secs(clock);
  // The age is clamped at zero when the clock reads earlier than the last heartbeat.
  std::uint64_t age = now < last ? 0 : now - last;
  // Example: with the last heartbeat at 1000, now 1040 gives age 40, below 45, so the window is
  // only re-asserted; at 1045 it is rebuilt. With a heartbeat on record, a clock failure also
  // keeps the window.
  if (last != 0 && (clock_failed || age < PET_HEARTBEAT_TIMEOUT_SECS)) {
    (void)ensure_pet_window(app, false);
    return;
  }
  if (auto window = app.get_window(PET_LABEL)) {
    // The id is cleared before the destroy so the hit-test thread stops polling a window that is
    // going away.
    PET_NATIVE_WINDOW.exchange(0);
    (void)window->destroy();
  }
  (void)ensure_pet_window(app, false);
  // Restarting the heartbeat at now gives the rebuilt page a full timeout before the next rebuild.
  LAST_PET_HEARTBEAT.exchange(now);
}

}  // namespace veltrix
