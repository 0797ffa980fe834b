#include "lib/window_rules.h"

#include "lib/pet_state.h"

namespace veltrix {

void handle_window_event(const shell::Window& window, shell::WindowEvent& event) {
  if (event.kind != shell::WindowEvent::Kind::CloseRequested) return;
  const auto& label = window.label();
  if (label == "pet") {
    event.prevent_close();
    // While the pet is enabled the refused close leaves the window on
    // screen (re-placing it through ensure_pet_window comes with the pet
    // window code); otherwise the close hides it.
    if (!PET_ENABLED.load()) (void)window.hide();
  } else if (label == "veltrix" || label == "assistant-chat") {
    event.prevent_close();
    (void)window.hide();
  }
}

void handle_run_event(const shell::AppHandle&, shell::RunEvent& event) {
  if (event.kind == shell::RunEvent::Kind::ExitRequested && !event.code) event.prevent_exit();
}

}  // namespace veltrix
