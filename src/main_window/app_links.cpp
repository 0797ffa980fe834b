/*
 * Acts on veltrix-desktop links followed inside the main window, by host and path. "back" moves
 * the main window to a destination chosen from the link's first target pair. "settings" opens the
 * assistant settings, and auth signout spawns the sign-out task. Every failure is dropped.
 */
#include "main_window/app_links.h"

#include <optional>
#include <string>

#include "main_window/link_tasks.h"
#include "main_window/main_window.h"
#include "main_window/main_window_addresses.h"
#include "platform/async/runtime.h"
#include "platform/settings/settings.h"

namespace veltrix {

namespace {

// The value of the first `target` pair of the query.
std::optional<std::string> first_target(const platform::url::Url& url) {
  // A missing query is parsed as empty, which gives none. Only the first pair counts:
  // "?target=web&target=x" gives "web".
  for (auto& [name, value] : platform::url::parse_form(url.query.value_or(""))) {
    if (name == "target") return value;
  }
  return std::nullopt;
}

void leave_settings(const shell::AppHandle& app, const platform::url::Url& link) {
  auto target = first_target(link);
  auto window = app.get_window(MAIN_WINDOW_LABEL);
  if (!window) return;
  // A target that is absent or anything other than "web" picks the local main view.
  auto address = target == "web" ? service_dashboard_url(platform::settings().service_origin) : local_main_view_url();
  if (!address) return;
  // Each failing step ends the chain. The event that closes the settings is emitted only after
  // navigating, showing and focusing have all succeeded.
  if (!window->navigate(platform::url::href(*address))) return;
  if (!window->show()) return;
  if (!window->set_focus()) return;
  (void)app.emit(ASSISTANT_SETTINGS_EVENT, platform::json::Value(false));
}

}  // namespace

void handle_app_link(const shell::AppHandle& app, const platform::url::Url& url) {
  // Links without a host are ignored.
  if (!url.host) return;
  const std::string& host = *url.host;
  std::string path = platform::url::pathname(url);
  if (host == "assistant" && path == "/back") {
    leave_settings(app, url);
  } else if (host == "assistant" && path == "/settings") {
    (void)open_assistant_settings(app);
  } else if (host == "auth" && path == "/signout") {
    // Sign-out runs on the async runtime and is not waited for.
    platform::async::spawn([app] { sign_out_task(app); });
  }
}

}  // namespace veltrix
