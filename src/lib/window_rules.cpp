#include "lib/window_rules.h"

#include "pet/pet_state.h"
#include "pet/pet_window.h"

namespace veltrix {

void handle_window_event(const shell::Window& window, shell::WindowEvent& event) {
  if (event.kind != shell::WindowEvent::Kind::CloseRequested) return;
  const auto& label = window.label();
  if (label == "pet") {
    event.prevent_close();
    // While the pet is enabled it stays on screen, placed again without
    // taking the focus; otherwise the close hides it.
    if (PET_ENABLED.load()) {
      (void)ensure_pet_window(window.app(), false);
    } else {
      (void)window.hide();
    }
  } else if (label == "veltrix" || label == "assistant-chat") {
    event.prevent_close();
    (void)window.hide();
  }
}

void handle_run_event(const shell::AppHandle&, shell::RunEvent& event) {
  if (event.kind == shell::RunEvent::Kind::ExitRequested && !event.code) event.prevent_exit();
}

}  // namespace veltrix
