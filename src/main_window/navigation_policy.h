#pragma once

#include <string>
#include <string_view>

#include "shell/app_handle.h"
#include "shell/window_attributes.h"

namespace veltrix {

enum class NavigationChoice {
  Load,           // the main window loads the address
  AppLink,        // a "veltrix-desktop" link: handle_app_link, the page stays
  SystemBrowser,  // opened in the system's browser, the page stays
  SystemHandler,  // a scheme no web view shows: to the system's handler when
                  // the opener's URL scope admits it, the page stays
};

// The main window's rule for a top-level navigation to `url`: the
// program's links are acted on; http(s) loads only on "localhost", the
// local page origin's host or the service's host (exactly; a subdomain is
// another host) and goes to the system browser otherwise; another scheme
// loads when a web view shows it and goes to the system's handler otherwise.
NavigationChoice decide_main_window_navigation(std::string_view url, std::string_view service_origin);

// The main window's navigation handler: load, or what happens instead.
shell::NavigationAnswer main_window_navigation_policy(const shell::AppHandle& app, const std::string& url);

}  // namespace veltrix
