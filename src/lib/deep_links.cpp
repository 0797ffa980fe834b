/*
 * Dispatches deep links. The open-url event's string payload is decoded into URLs, and each URL is
 * routed by deep_link_route. Refresh and callback links spawn tasks on the async runtime, while
 * app links and sign-out run on the calling thread. A second launch's arguments are checked first
 * for tray-menu options, then for links, and otherwise the main window is brought up.
 */
#include "lib/deep_links.h"

#include "auth/auth_status.h"
#include "auth/sign_out.h"
#include "lib/auth_callback_task.h"
#include "lib/launch_options.h"
#include "lib/tray_menu.h"
#include "main_window/app_links.h"
#include "main_window/link_tasks.h"
#include "main_window/main_window.h"
#include "platform/async/runtime.h"

namespace veltrix {

namespace {

// Signs out here: the stored account is removed, the windows hear the
// signed-out status and the main window goes back to the local main view.
void sign_out_link(const shell::AppHandle& app) {
  (void)remove_signed_in_account();
  (void)app.emit(AUTH_CHANGED_EVENT, to_json_value(signed_out_status()));
  (void)reset_main_window(app);
}

}  // namespace

void handle_open_url_event(const shell::AppHandle& app, const shell::Event& event) {
  // A payload that is not a string is dropped, just like malformed JSON.
  if (!event.payload.is_string()) return;
  auto urls = read_deep_link_payload(event.payload.get<std::string>());
  if (urls) handle_deep_links(app, *urls);
}

void handle_deep_links(const shell::AppHandle& app, const std::vector<platform::url::Url>& urls) {
  // Links are handled in payload order. A task spawned for an earlier link may still be running
  // when a later link is handled.
  for (const auto& url : urls) {
    switch (deep_link_route(url)) {
      case LinkRoute::Skip:
        break;
      case LinkRoute::AppLink:
        handle_app_link(app, url);
        break;
      case LinkRoute::SignOut:
        sign_out_link(app);
        break;
      case LinkRoute::Refresh:
        // The handle is captured by value because the task runs after this call returns. The
        // callback task also captures its own copy of the URL.
        platform::async::spawn([app] { auth_refresh_task(app); });
        break;
      case LinkRoute::Callback:
        platform::async::spawn([app, url] { auth_callback_task(app, url); });
        break;
    }
  }
}

void on_second_instance(const shell::AppHandle& app, const std::vector<std::string>& args, const std::string&) {
  if (auto item = launch_menu_item(args)) {
    handle_tray_menu_event(app, shell::TrayMenuEvent{std::string(*item)});
    return;
  }
  auto links = deep_links_from_args(args);
  if (!links.empty()) {
    handle_deep_links(app, links);
    return;
  }
  (void)ensure_main_window(app);
}

}  // namespace veltrix
