#pragma once

// The launch options that do what an item of the tray menu does, so that
// the menu stays within reach on desktops without a notification area (the
// desktop entry's actions run them). Only options reach these: no link does.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/deep_link_reading.h"
#include "shell/app.h"

namespace veltrix {

struct LaunchOption {
  std::string_view option;
  std::string_view menu_item;  // the id of the tray menu's item
  std::string_view what;       // what it does, for the usage
};

inline constexpr std::array<LaunchOption, 5> LAUNCH_OPTIONS = {{
    {"--open", "open", "show the main window (打开 Veltrix)"},
    {SHOW_PET_ARG, "assistant", "wake the pet (唤醒宠物); wins over every other option"},
    {"--assistant-settings", "assistant-settings", "open the desktop assistant's settings (桌面助手设置)"},
    {"--toggle-quiet", "toggle-quiet", "turn the pet's quiet mode on or off (切换免打扰)"},
    {"--quit", "quit", "end the running copy (退出程序)"},
}};

// The menu item a launch asks for: "--show-pet" wins over every other
// option, then the first option in argument order (the program path
// included). None for a launch with no such option.
std::optional<std::string_view> launch_menu_item(const std::vector<std::string>& args);

// A launch that only asks the running copy to quit: without one it has
// nothing to do.
bool only_quits(const std::vector<std::string>& args);

// The set-up hook followed by what a first copy's own option asks for, as
// the menu would do it then: "--assistant-settings" shows the settings
// page. Set-up shows the main window anyway ("--open"), and the pet's two
// options act on the pet view, which does not listen before its page has
// loaded: a first copy starts with those as without them.
shell::SetupHook with_start_option(shell::SetupHook setup, const std::vector<std::string>& args);

}  // namespace veltrix
