#pragma once

#include <vector>

#include "platform/outcome.h"
#include "shell/app_handle.h"
#include "shell/desktop/tray.h"

namespace veltrix {

inline constexpr std::string_view TRAY_ICON_ID = "veltrix-tray";
inline constexpr std::string_view TRAY_TOOLTIP = "Veltrix Desktop";
inline constexpr std::string_view TRAY_COMMAND_EVENT = "veltrix://tray-command";
// The line on standard error when no notification area hosts the icon.
inline constexpr std::string_view NO_TRAY_HOST_LINE =
    "veltrix-desktop: no notification area found, so the tray icon is missing; quit with "
    "`veltrix-desktop --quit` or the desktop entry's action 退出程序";

// The menu's six entries, in order.
std::vector<shell::TrayMenuEntry> tray_menu_entries();

// Builds the menu and the icon. Without a default window icon the program
// stops with the fatal error "app icon". Without a host for the icon it
// says so on standard error, once.
Outcome<void> build_tray(const shell::AppHandle& app);

// Only the left button's release wakes the pet.
void handle_tray_icon_event(const shell::AppHandle& app, const shell::TrayIconEvent& event);

void handle_tray_menu_event(const shell::AppHandle& app, const shell::TrayMenuEvent& event);

}  // namespace veltrix
