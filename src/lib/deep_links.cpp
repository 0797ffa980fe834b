#include "lib/deep_links.h"

#include <algorithm>

#include "auth/auth_status.h"
#include "auth/sign_out.h"
#include "lib/auth_callback_task.h"
#include "main_window/app_links.h"
#include "main_window/link_tasks.h"
#include "main_window/main_window.h"
#include "pet/wake_pet.h"
#include "platform/async/runtime.h"
#include "platform/json/value.h"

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

LinkRoute deep_link_route(const platform::url::Url& url) {
  if (url.scheme != LINK_SCHEME) return LinkRoute::Skip;
  if (url.host == "assistant") return LinkRoute::AppLink;
  if (url.host == "auth") {
    const std::string path = platform::url::pathname(url);
    if (path == "/signout") return LinkRoute::SignOut;
    if (path == "/refresh") return LinkRoute::Refresh;
  }
  return LinkRoute::Callback;
}

std::optional<std::vector<platform::url::Url>> read_deep_link_payload(std::string_view text) {
  // One JSON value with only JSON white space (space, tab, line feed,
  // carriage return) around it.
  auto parsed = platform::json::parse(text);
  if (!parsed) return std::nullopt;
  const platform::json::Value& value = *parsed;
  if (!value.is_array()) return std::nullopt;
  std::vector<platform::url::Url> urls;
  for (const auto& element : value) {
    if (!element.is_string()) return std::nullopt;
    auto url = platform::url::parse(element.get<std::string>());
    if (!url) return std::nullopt;
    urls.push_back(std::move(*url));
  }
  return urls;
}

void handle_open_url_event(const shell::AppHandle& app, const shell::Event& event) {
  if (!event.payload.is_string()) return;
  auto urls = read_deep_link_payload(event.payload.get<std::string>());
  if (urls) handle_deep_links(app, *urls);
}

void handle_deep_links(const shell::AppHandle& app, const std::vector<platform::url::Url>& urls) {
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
        platform::async::spawn([app] { auth_refresh_task(app); });
        break;
      case LinkRoute::Callback:
        platform::async::spawn([app, url] { auth_callback_task(app, url); });
        break;
    }
  }
}

std::vector<platform::url::Url> deep_links_from_args(const std::vector<std::string>& args) {
  std::vector<platform::url::Url> links;
  for (const auto& arg : args) {
    auto url = platform::url::parse(arg);
    if (url && url->scheme == LINK_SCHEME) links.push_back(std::move(*url));
  }
  return links;
}

void on_second_instance(const shell::AppHandle& app, const std::vector<std::string>& args, const std::string&) {
  if (std::find(args.begin(), args.end(), SHOW_PET_ARG) != args.end()) {
    wake_pet(app);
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
