#include "pet/pet_window.h"

#include "pet/pet_placement.h"
#include "pet/pet_state.h"

namespace veltrix {

namespace {

constexpr const char* NOT_AN_X11_WINDOW = "the pet window has no X11 window handle";

// Moves an off-screen window to the target monitor's corner; every
// failure only ends the placement.
void place_on_screen(const shell::Window& window) {
  auto position = window.outer_position();
  auto size = window.outer_size();
  auto monitors = window.available_monitors();
  if (!position || !size || !monitors) return;
  if (pet_on_screen(*position, *size, *monitors)) return;
  if (monitors->empty()) {
    (void)window.center();
    return;
  }
  auto primary = window.primary_monitor();
  auto target = pet_target_monitor(primary ? *primary : std::nullopt, *monitors);
  if (target) (void)window.set_position(pet_corner_position(*target, *size));
}

}  // namespace

shell::WindowAttributes pet_window_attributes() {
  shell::WindowAttributes a;
  a.label = std::string(PET_LABEL);
  a.url = "index.html?view=pet";
  a.title = "Veltrix Assistant";
  a.inner_size = {PET_WINDOW_WIDTH, 170};
  a.min_inner_size = shell::LogicalSize{320, 128};
  a.resizable = false;
  a.visible = false;
  a.transparent = true;
  // Without a compositor: the pet and nothing of the box around it.
  a.cut_to_paint = true;
  a.decorations = false;
  a.always_on_top = true;
  a.skip_taskbar = true;
  a.shadow = false;
  a.centered = true;
  a.background_throttling = false;
  // Composited: painted directly, a transparent page smears its frames.
  a.compositing = shell::Compositing::On;
  return a;
}

Outcome<void> ensure_pet_window(const shell::AppHandle& app, bool focus) {
  auto window = app.get_window(PET_LABEL);
  if (!window) {
    auto built = app.build_window(pet_window_attributes());
    if (!built) return fail(built.error());
    window = *built;
    // A new window takes the mouse everywhere; the next hit-test poll
    // decides afresh, whether or not its page ever reports regions.
    PET_CLICK_THROUGH.exchange(false);
  }
  if (auto minimized = window->is_minimized(); minimized && *minimized) {
    if (auto r = window->unminimize(); !r) return r;
  }
  if (auto r = window->set_always_on_top(true); !r) return r;
  if (auto r = window->set_skip_taskbar(true); !r) return r;
  place_on_screen(*window);
  // Shown the way a window is shown without activation: mapped or raised,
  // the active window stays active.
  if (auto r = window->show_without_activating(); !r) return r;
  auto handle = window->native_handle();
  if (!handle) return fail(handle.error());
  if (handle->kind != shell::NativeHandle::Kind::X11) return fail(NOT_AN_X11_WINDOW);
  PET_NATIVE_WINDOW.exchange(handle->id);
  if (focus) {
    if (auto r = window->set_focus(); !r) return r;
  }
  return {};
}

}  // namespace veltrix
