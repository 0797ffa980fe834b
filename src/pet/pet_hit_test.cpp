/*
 * Keeps the pet window click-through except over its page's clickable areas. set_pet_hit_regions
 * stores the page's rectangles under the lock in PET_HIT_REGIONS and makes the window take the
 * mouse. A dedicated thread then runs pet_hit_test every PET_HIT_TEST_INTERVAL, reading the
 * pointer through its own X connection and the window id from PET_NATIVE_WINDOW. When its decision
 * differs from PET_CLICK_THROUGH, it posts the change to the main thread and waits for it to
 * apply.
 */
#include "pet/pet_hit_test.h"

#include <future>
#include <memory>
#include <thread>

#include "pet/pet_state.h"
#include "pet/pet_thread.h"
#include "pet/pet_window.h"

namespace veltrix {

namespace {

constexpr const char* NO_PET_WINDOW = "找不到桌面助手窗口";
constexpr const char* REGIONS_UNAVAILABLE = "桌面助手点击区域暂时不可用";

}  // namespace

Outcome<void> set_pet_hit_regions(const shell::AppHandle& app, const std::vector<PetHitRegionRect>& rects) {
  auto window = app.get_window(PET_LABEL);
  if (!window) return fail(NO_PET_WINDOW);
  // The scale is read when the regions are reported and the list is stored in physical pixels, so
  // a later scale change takes effect only with a new report.
  auto scale = window->scale_factor();
  if (!scale) return fail(scale.error());
  auto physical = to_physical_hit_regions(rects, *scale);
  {
    std::lock_guard lock(PET_HIT_REGIONS.mutex);
    if (PET_HIT_REGIONS.poisoned) return fail(REGIONS_UNAVAILABLE);
    // After the swap the old list sits in physical and is freed when the function returns, outside
    // the lock.
    PET_HIT_REGIONS.rects.swap(physical);
  }
  // Reset together with the window command below, so the flag matches what the window was told;
  // the next poll then decides again.
  PET_CLICK_THROUGH.exchange(false);
  return window->set_ignore_cursor_events(false);
}

void start_pet_hit_test(shell::AppHandle app) {
  start_named_thread("veltrix-pet-hit-test", [app = std::move(app)] {
    // The probe is created on this thread. When it is not connected, each poll is skipped and the
    // loop just keeps sleeping.
    shell::X11PointerProbe probe;
    for (;;) {
      std::this_thread::sleep_for(PET_HIT_TEST_INTERVAL);
      if (probe.connected()) pet_hit_test(app, probe);
    }
  });
}

void pet_hit_test(const shell::AppHandle& app, const shell::PointerSource& pointer) {
  if (!PET_ENABLED.load()) return;
  std::uint64_t native = PET_NATIVE_WINDOW.load();
  // Zero means no pet window has been seen, so there is nothing to test.
  if (native == 0) return;
  auto at = pointer.pointer_in(native);
  if (!at) return;
  // The subtraction is done unsigned and cast back, so it wraps instead of overflowing. Example:
  // pointer x 500 and window x 420 give cx 80.
  std::int32_t cx = static_cast<std::int32_t>(static_cast<std::uint32_t>(at->pointer.x) - static_cast<std::uint32_t>(at->window.x));
  std::int32_t cy = static_cast<std::int32_t>(static_cast<std::uint32_t>(at->pointer.y) - static_cast<std::uint32_t>(at->window.y));
  bool ignore = false;
  {
    std::lock_guard lock(PET_HIT_REGIONS.mutex);
    // A poisoned list is left alone and the window keeps its current state.
    if (PET_HIT_REGIONS.poisoned) return;
    ignore = ignores_cursor_at(PET_HIT_REGIONS.rects, cx, cy);
  }
  // When the decision is unchanged, nothing is posted to the main thread.
  if (PET_CLICK_THROUGH.load() == ignore) return;
  // The swap and the window command run together on the main thread, where a
  // report of new regions also runs: the flag then always tells what the
  // window was last told, and a report cannot slip between the two.
  auto done = std::make_shared<std::promise<void>>();
  auto applied = done->get_future();
  // If the window command fails, the previous flag is put back, so the next poll sees the
  // difference and tries again.
  auto posted = app.run_on_main_thread([app, ignore, done] {
    bool was = PET_CLICK_THROUGH.exchange(ignore);
    if (was != ignore && !shell::Window(app, std::string(PET_LABEL)).set_ignore_cursor_events(ignore)) {
      PET_CLICK_THROUGH.exchange(was);
    }
    done->set_value();
  });
  // The wait happens only when the task was posted; an unposted task never fulfils the promise, so
  // waiting on it would never end.
  if (posted) applied.wait();
}

}  // namespace veltrix
