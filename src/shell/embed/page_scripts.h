#pragma once

#include <string>
#include <string_view>

#include "platform/json/value.h"

namespace shell {

// The name of the page-to-native message handler of every web view.
inline constexpr std::string_view MESSAGE_HANDLER = "__app_shell";

// Defines window.__APP_SHELL__ for a page of the window `label`: its label,
// invoke(name, args) -> Promise (a rejection is an Error whose message is the
// native text) and
// __dispatch(message), which hands delivered events to onEvent. Every call
// carries the view's channel key, which the page never sees.
std::string shell_object_script(std::string_view label, std::string_view channel_key);

// The call that delivers one event message to a page.
std::string dispatch_script(const platform::json::Value& message);

// Opens links with the system's handler: a click no page handler cancelled,
// primary button, neither Meta nor Alt, on an anchor with an href whose
// target is "_blank" or with Ctrl or Shift held, and whose protocol is
// http:, https:, mailto: or tel:. A page without the shell object (a remote
// page) navigates its window to the address instead, so the window's
// navigation decision takes it.
std::string link_click_script();

// The isolated script world of press_script, and its message handler there.
inline constexpr std::string_view PRESS_WORLD = "shell-presses";
inline constexpr std::string_view PRESS_HANDLER = "shellPress";

// Run in every frame of every window, in a world of its own: tells the shell
// when a frame starts handling a press of the user's (a pointer button, or
// Return or space outside a text field), before any of the page's handlers.
std::string press_script();

// The isolated script world of frame_download_script.
inline constexpr std::string_view FRAME_DOWNLOAD_WORLD = "shell-frame-downloads";

// The message handler, in that world only, that frame_download_script tells
// of the download links it lets a click follow (a string: the address).
inline constexpr std::string_view DOWNLOAD_LINK_HANDLER = "shellDownloadLink";

// Run in every frame of a window that downloads, in a world of its own: in a
// frame below the top-level page, a click on a link with a download
// attribute that comes without that frame's own user activation (a script's
// click, or one a press elsewhere lent it) downloads nothing. Every link it
// lets a click follow, the top-level page's included, it tells the shell of.
std::string frame_download_script();

}  // namespace shell
