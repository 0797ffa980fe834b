#include "lib/setup.h"

#include "assistant/chat_window.h"
#include "lib/deep_links.h"
#include "lib/tray_menu.h"
#include "main_window/main_window.h"
#include "pet/pet_hit_test.h"
#include "pet/pet_watchdog.h"
#include "shell/desktop/deep_link.h"
#include "shell/core/fatal.h"

namespace veltrix {

Outcome<void> setup_app(const shell::AppHandle& app) {
  return setup_app_with(app, {shell::deep_link_start_urls, build_tray, start_pet_watchdog, start_pet_hit_test});
}

Outcome<void> setup_app_with(const shell::AppHandle& app, const SetupParts& parts) {
  // In order, as their parts of the program are built: the deep-link
  // listener and the start links, the notification-area icon and menu, the
  // main window, the chat window (hidden), the pet watchdog and hit test.
  app.listen(shell::DEEP_LINK_EVENT, [app](const shell::Event& event) { handle_open_url_event(app, event); });
  auto start_links = parts.start_links();
  if (!start_links) shell::fatal(start_links.error());
  if (!start_links->empty()) handle_deep_links(app, *start_links);
  if (auto tray = parts.build_tray(app); !tray) return tray;
  if (auto shown = ensure_main_window(app); !shown) return shown;
  if (auto chat = create_assistant_chat_window(app); !chat) return chat;
  parts.start_pet_watchdog(app);
  parts.start_pet_hit_test(app);
  return {};
}

}  // namespace veltrix
