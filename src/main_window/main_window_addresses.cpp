/*
 * Builds the fixed addresses the main window loads. Each one joins the local page origin or a
 * service origin with a path and query, then parses the result. parse_or puts a context text in
 * front of any parse error, so the message says which address failed. host_of supplies the host
 * comparison that the navigation rule and the settings target rely on.
 */
#include "main_window/main_window_addresses.h"

#include "shell/context.h"

namespace veltrix {

namespace {

// On failure the error text is the prefix followed directly by the parser's own message.
Outcome<platform::url::Url> parse_or(std::string_view prefix, const std::string& address) {
  auto parsed = platform::url::parse(address);
  if (!parsed) return fail(std::string(prefix) + parsed.error());
  return std::move(*parsed);
}

}  // namespace

Outcome<platform::url::Url> local_main_view_url() {
  return parse_or(LOCAL_MAIN_VIEW_INVALID_TEXT, std::string(shell::LOCAL_ORIGIN) + "/" + std::string(MAIN_WINDOW_PAGE));
}

Outcome<platform::url::Url> local_sign_in_view_url() {
  auto url = local_main_view_url();
  // The login pair is appended only when parsing succeeded; a failure passes through unchanged
  // with its error.
  if (url) platform::url::append_query_pairs(*url, {{"login", "1"}});
  return url;
}

Outcome<platform::url::Url> service_dashboard_url(std::string_view service_origin) {
  return parse_or(DASHBOARD_INVALID_TEXT, std::string(service_origin) + "/dashboard");
}

Outcome<platform::url::Url> settings_page_url(std::string_view return_target) {
  // The result is the local "/index.html" with view, v and return appended in that order. For
  // example, a "web" target gives view=settings, v=0.6.20 and return=web.
  auto url = parse_or(SETTINGS_INVALID_TEXT, std::string(shell::LOCAL_ORIGIN) + "/index.html");
  if (url) {
    platform::url::append_query_pairs(
        *url, {{"view", "settings"}, {"v", std::string(APP_VERSION)}, {"return", std::string(return_target)}});
  }
  return url;
}

std::string host_of(std::string_view url) {
  auto parsed = platform::url::parse(url);
  // An empty result stands for "no host", so callers compare it only after checking it is not
  // empty.
  if (!parsed || !parsed->host) return {};
  return *parsed->host;
}

}  // namespace veltrix
