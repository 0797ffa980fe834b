#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/outcome.h"
#include "shell/context.h"
#include "shell/service.h"

namespace shell {

// One entry of the icon's menu: an item with an id and a text, or a separator.
struct TrayMenuEntry {
  std::string id;
  std::string text;
  bool separator = false;
};

struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Scroll };
  enum class Button { Left, Right, Middle, None };
  enum class State { Up, Down };
  Kind kind = Kind::Click;
  Button button = Button::None;
  State state = State::Up;
  std::string id;  // the icon's id
};

struct TrayMenuEvent {
  std::string id;  // the item's id
};

struct TrayIconSpec {
  std::string id;
  Icon icon;
  std::string tooltip;
  std::vector<TrayMenuEntry> menu;
  // Off: a left click is an activation and never opens the menu.
  bool menu_on_left_click = true;
  std::function<void(const AppHandle&, const TrayMenuEvent&)> on_menu_event;
  std::function<void(const AppHandle&, const TrayIconEvent&)> on_icon_event;
  // Called once, on the main thread, when the bus first answers that no
  // host (org.kde.StatusNotifierWatcher) is there to show the icon.
  std::function<void(const AppHandle&)> on_no_host;
};

// The notification-area service: icons are StatusNotifierItems on the
// session bus, each with a com.canonical.dbusmenu menu, registered with
// org.kde.StatusNotifierWatcher whenever one is on the bus. At exit every
// icon leaves the bus.
Service tray_service();

// Builds an icon and puts it on the bus. Its events arrive on the main thread.
Outcome<void> build_tray_icon(const AppHandle& app, TrayIconSpec spec);

// The icon as a StatusNotifierItem pixmap: ARGB32, bytes in network order.
std::string argb_pixmap(const Icon& icon);

// The host's calls on an item as icon events: Activate is the left button's
// release, SecondaryActivate the middle one's, ContextMenu the right one's.
std::optional<TrayIconEvent> icon_event_for_call(std::string_view method, std::string_view id);

}  // namespace shell
