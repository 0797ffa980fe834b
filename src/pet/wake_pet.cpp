/*
 * Calls show_pet and drops its outcome, then emits "enable" as the tray-command event.
 */
#include "pet/wake_pet.h"

#include "pet/pet_commands.h"

namespace veltrix {

void wake_pet(const shell::AppHandle& app) {
  (void)show_pet(app);
  (void)app.emit("veltrix://tray-command", platform::json::Value("enable"));
}

}  // namespace veltrix
