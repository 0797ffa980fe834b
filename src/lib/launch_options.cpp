/*
 * Maps launch arguments to tray-menu item ids, so a launch option leads to the same action as
 * clicking its menu entry. The same mapping decides whether a launch only quits, and whether
 * set-up opens the settings afterwards.
 */
#include "lib/launch_options.h"

#include <algorithm>

#include "lib/tray_menu.h"

namespace veltrix {

std::optional<std::string_view> launch_menu_item(const std::vector<std::string>& args) {
  // This check runs before the loop, so "--show-pet" wins even when another option comes earlier
  // in the arguments.
  if (std::find(args.begin(), args.end(), SHOW_PET_ARG) != args.end()) return "assistant";
  for (const auto& arg : args) {
    for (const auto& [option, item, what] : LAUNCH_OPTIONS) {
      if (arg == option) return item;
    }
  }
  return std::nullopt;
}

bool only_quits(const std::vector<std::string>& args) { return launch_menu_item(args) == "quit"; }

shell::SetupHook with_start_option(shell::SetupHook setup, const std::vector<std::string>& args) {
  if (launch_menu_item(args) != "assistant-settings") return setup;
  return [setup = std::move(setup)](const shell::AppHandle& app) -> Outcome<void> {
    auto done = setup(app);
    // The settings open only after set-up succeeded. A failed set-up's outcome is returned
    // untouched.
    if (done) handle_tray_menu_event(app, shell::TrayMenuEvent{"assistant-settings"});
    return done;
  };
}

}  // namespace veltrix
