#include "lib/setup.h"

namespace veltrix {

Outcome<void> setup_app(const shell::AppHandle&) {
  // In order, as their parts of the program are built: the deep-link
  // listener and the start links, the notification-area icon and menu, the
  // main window, the chat window (hidden), the pet watchdog and hit test.
  return {};
}

}  // namespace veltrix
