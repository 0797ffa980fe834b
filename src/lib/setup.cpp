#include "lib/setup.h"

#include "assistant/chat_window.h"
#include "main_window/main_window.h"
#include "pet/pet_hit_test.h"
#include "pet/pet_watchdog.h"

namespace veltrix {

Outcome<void> setup_app(const shell::AppHandle& app) {
  // In order, as their parts of the program are built: the deep-link
  // listener and the start links, the notification-area icon and menu, the
  // main window, the chat window (hidden), the pet watchdog and hit test.
  if (auto shown = ensure_main_window(app); !shown) return shown;
  if (auto chat = create_assistant_chat_window(app); !chat) return chat;
  start_pet_watchdog(app);
  start_pet_hit_test(app);
  return {};
}

}  // namespace veltrix
