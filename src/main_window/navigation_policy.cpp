/*
 * Decides what the main window does with each top-level navigation and turns that decision into
 * the shell's answer. decide_main_window_navigation sorts an address by its scheme and host
 * against the service origin. main_window_navigation_policy reads the service origin from settings
 * on each call, then either lets the load go ahead or refuses it with an action to run instead.
 */
#include "main_window/navigation_policy.h"

#include "main_window/app_links.h"
#include "main_window/main_window_addresses.h"
#include "platform/settings/settings.h"
#include "shell/context.h"
#include "shell/desktop/opener.h"
#include "shell/embed/web_view_schemes.h"

namespace veltrix {

inline constexpr std::string_view APP_LINK_SCHEME = "veltrix-desktop";

NavigationChoice decide_main_window_navigation(std::string_view url, std::string_view service_origin) {
  auto parsed = platform::url::parse(url);
  // An address that does not parse is not refused here; the window is left to load it.
  if (!parsed) return NavigationChoice::Load;
  if (parsed->scheme == APP_LINK_SCHEME) return NavigationChoice::AppLink;
  if (parsed->scheme != "http" && parsed->scheme != "https") {
    return shell::web_view_shows_scheme(parsed->scheme) ? NavigationChoice::Load : NavigationChoice::SystemHandler;
  }
  // An http(s) address with no host, or an empty one, skips this check and goes to the system
  // browser. Hosts must match exactly, so a subdomain of the service is sent out.
  if (parsed->host && !parsed->host->empty()) {
    const std::string& host = *parsed->host;
    std::string service_host = host_of(service_origin);
    // An empty service host comes from an origin that does not parse. In that case only
    // "localhost" and the local page host load.
    if (host == "localhost" || host == shell::LOCAL_HOST || (!service_host.empty() && host == service_host)) {
      return NavigationChoice::Load;
    }
  }
  return NavigationChoice::SystemBrowser;
}

shell::NavigationAnswer main_window_navigation_policy(const shell::AppHandle& app, const std::string& url) {
  switch (decide_main_window_navigation(url, platform::settings().service_origin)) {
    case NavigationChoice::Load:
      // An empty answer lets the navigation go ahead in the window.
      return {};
    case NavigationChoice::AppLink:
      // The page stays and the action runs afterwards. Only the address string is captured, so the
      // link is parsed again inside the action, and nothing happens if that parse fails.
      return {false, [app, url] {
                if (auto link = platform::url::parse(url)) handle_app_link(app, *link);
              }};
    case NavigationChoice::SystemBrowser:
      return {false, [app, url] { (void)app.open_url(url); }};
    case NavigationChoice::SystemHandler:
      return {false,
              [app, url] {
                // The system handler is asked only when open_url_in_scope, checked against the
                // main window's label, returns true.
                if (shell::open_url_in_scope(app.context(), MAIN_WINDOW_LABEL, url)) (void)app.open_url(url);
              },
              true};
  }
  // This is reached only for a value outside the enum's four cases, which is treated as a load.
  return {};
}

}  // namespace veltrix
