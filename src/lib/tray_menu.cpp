/*
 * Defines the tray icon's menu and the handlers that its clicks reach. build_tray assembles the
 * icon's spec from the entries, the app's default window icon and the handlers. Launch options
 * also go through handle_tray_menu_event, so a menu id and its launch option lead to the same
 * action.
 */
#include "lib/tray_menu.h"

#include <cstdio>

#include "main_window/main_window.h"
#include "pet/wake_pet.h"
#include "shell/core/fatal.h"

namespace veltrix {

std::vector<shell::TrayMenuEntry> tray_menu_entries() {
  // These ids must match the strings that handle_tray_menu_event compares and the ones
  // LAUNCH_OPTIONS uses. The entry with an empty id matches no branch there.
  return {
      {"open", "打开 Veltrix"},
      {"assistant", "唤醒宠物"},
      {"assistant-settings", "桌面助手设置"},
      {"toggle-quiet", "切换免打扰"},
      {"", "", true},
      {"quit", "退出程序"},
  };
}

Outcome<void> build_tray(const shell::AppHandle& app) {
  shell::TrayIconSpec spec;
  spec.menu = tray_menu_entries();
  spec.id = std::string(TRAY_ICON_ID);
  auto icon = app.default_window_icon();
  if (!icon) shell::fatal("app icon");
  spec.icon = *icon;
  spec.tooltip = std::string(TRAY_TOOLTIP);
  // The left click does not open the menu, because releasing the left button wakes the pet
  // instead.
  spec.menu_on_left_click = false;
  spec.on_menu_event = handle_tray_menu_event;
  spec.on_icon_event = handle_tray_icon_event;
  spec.on_no_host = [](const shell::AppHandle&) {
    // The precision argument is needed because a string_view carries no terminating null.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(NO_TRAY_HOST_LINE.size()), NO_TRAY_HOST_LINE.data());
    std::fflush(stderr);
  };
  return shell::build_tray_icon(app, std::move(spec));
}

void handle_tray_icon_event(const shell::AppHandle& app, const shell::TrayIconEvent& event) {
  // Only the release of a left-button click acts. Presses, other buttons and other kinds of icon
  // event are ignored.
  if (event.kind == shell::TrayIconEvent::Kind::Click && event.button == shell::TrayIconEvent::Button::Left &&
      event.state == shell::TrayIconEvent::State::Up) {
    wake_pet(app);
  }
}

void handle_tray_menu_event(const shell::AppHandle& app, const shell::TrayMenuEvent& event) {
  const std::string& id = event.id;
  if (id == "open") {
    (void)ensure_main_window(app);
  } else if (id == "assistant") {
    wake_pet(app);
  } else if (id == "assistant-settings") {
    (void)open_assistant_settings(app);
  } else if (id == "toggle-quiet") {
    (void)app.emit(TRAY_COMMAND_EVENT, platform::json::Value("toggle-quiet"));
  } else if (id == "quit") {
    // The exit carries a code, so handle_run_event lets it through. Unknown ids fall through all
    // branches and do nothing.
    app.exit(0);
  }
}

}  // namespace veltrix
