/*
 * Opens URLs through the system's default handler and provides that as a service. open_with_system
 * launches through GIO. open_url_in_scope asks whether the window's local pages may use the
 * open_url operation for the parsed URL. opener_service registers that operation, which reads the
 * url argument and forwards it to the application's open_url, and it can also add the link-click
 * page script.
 */
#include "shell/desktop/opener.h"

#include <gio/gio.h>

#include <string>

#include "platform/url/url.h"
#include "shell/command.h"
#include "shell/embed/page_scripts.h"
#include "shell/embed/permissions.h"

namespace shell {

namespace {

// Frees the GError it consumes; a null error gives a generic text instead.
std::string take_error(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

}  // namespace

Outcome<void> open_with_system(std::string_view url) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(std::string(url).c_str(), nullptr, &error)) {
    return fail("failed to open " + std::string(url) + ": " + take_error(error));
  }
  return {};
}

bool open_url_in_scope(const Context& context, std::string_view label, std::string_view url) {
  auto parsed = platform::url::parse(url);
  if (!parsed) return false;
  Caller caller{std::string(label), "", true};
  return check_url_scope(context.capabilities, "shell:opener|open_url", caller, platform::url::href(*parsed))
      .has_value();
}

Service opener_service(OpenerOptions options) {
  Service service;
  service.name = "opener";
  if (options.open_links_on_click) service.all_page_scripts.push_back(link_click_script());
  service.operations.emplace_back("shell:opener|open_url", [](const OperationCall& call) -> Outcome<platform::json::Value> {
    // The URL scope was checked before the call reached here.
    auto url = command_arg<std::string>(call.name, call.args, "url");
    if (!url) return fail(url.error());
    auto opened = call.app.open_url(*url);
    if (!opened) return fail(opened.error());
    // A successful open answers with JSON null.
    return platform::json::Value(nullptr);
  });
  return service;
}

}  // namespace shell
