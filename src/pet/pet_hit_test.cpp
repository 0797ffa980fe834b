#include "pet/pet_hit_test.h"

#include <future>
#include <memory>
#include <thread>

#include "pet/hit_test_wake.h"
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
  auto scale = window->scale_factor();
  if (!scale) return fail(scale.error());
  auto physical = to_physical_hit_regions(rects, *scale);
  {
    std::lock_guard lock(PET_HIT_REGIONS.mutex);
    if (PET_HIT_REGIONS.poisoned) return fail(REGIONS_UNAVAILABLE);
    PET_HIT_REGIONS.rects.swap(physical);
  }
  PET_CLICK_THROUGH.exchange(false);
  wake_pet_hit_test();
  return window->set_ignore_cursor_events(false);
}

void start_pet_hit_test(shell::AppHandle app) {
  start_named_thread("veltrix-pet-hit-test", [app = std::move(app)] {
    shell::X11PointerProbe probe;
    const bool can_wait = probe.can_wait() && pet_hit_test_wake_fd() >= 0;
    for (;;) {
      std::this_thread::sleep_for(PET_HIT_TEST_INTERVAL);
      if (!probe.connected()) continue;
      // What changed until now is seen by this poll; a change from here on
      // ends the wait after it.
      take_pet_hit_test_wake();
      probe.follow(PET_NATIVE_WINDOW.load());
      probe.forget_changes();
      if (pet_hit_test(app, probe) == HitTestPoll::Settled && can_wait) {
        probe.wait_for_change(pet_hit_test_wake_fd(), PET_HIT_TEST_REST_RECHECK);
      }
    }
  });
}

HitTestPoll pet_hit_test(const shell::AppHandle& app, const shell::PointerSource& pointer) {
  // Enabling the pet and a new window wake the thread.
  if (!PET_ENABLED.load()) return HitTestPoll::Settled;
  std::uint64_t native = PET_NATIVE_WINDOW.load();
  if (native == 0) return HitTestPoll::Settled;
  auto at = pointer.pointer_in(native);
  if (!at) return HitTestPoll::Again;
  std::int32_t cx = static_cast<std::int32_t>(static_cast<std::uint32_t>(at->pointer.x) - static_cast<std::uint32_t>(at->window.x));
  std::int32_t cy = static_cast<std::int32_t>(static_cast<std::uint32_t>(at->pointer.y) - static_cast<std::uint32_t>(at->window.y));
  bool ignore = false;
  {
    std::lock_guard lock(PET_HIT_REGIONS.mutex);
    if (PET_HIT_REGIONS.poisoned) return HitTestPoll::Again;
    ignore = ignores_cursor_at(PET_HIT_REGIONS.rects, cx, cy);
  }
  if (PET_CLICK_THROUGH.load() == ignore) return HitTestPoll::Settled;
  // The swap and the window command run together on the main thread, where a
  // report of new regions also runs: the flag then always tells what the
  // window was last told, and a report cannot slip between the two.
  auto done = std::make_shared<std::promise<bool>>();
  auto applied = done->get_future();
  auto posted = app.run_on_main_thread([app, ignore, done] {
    bool was = PET_CLICK_THROUGH.exchange(ignore);
    if (was != ignore && !shell::Window(app, std::string(PET_LABEL)).set_ignore_cursor_events(ignore)) {
      PET_CLICK_THROUGH.exchange(was);
      done->set_value(false);
      return;
    }
    done->set_value(true);
  });
  return posted && applied.get() ? HitTestPoll::Settled : HitTestPoll::Again;
}

}  // namespace veltrix
