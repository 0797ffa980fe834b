/*
 * Opens addresses and files with the desktop's handlers and offers both to pages as the opener
 * service's two operations. Each operation reads its one string argument and answers JSON null on
 * success or the failure's text; GLib errors become text and are freed in take_error.
 */
#include "shell/opener.h"

#include <gio/gio.h>

#include <string>

#include "shell/command.h"
#include "shell/page_scripts.h"

namespace shell {

namespace {

// Takes ownership of the error: a null one gives "unknown error", otherwise its message is copied
// before the error is freed.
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

Outcome<void> reveal_in_file_manager(std::string_view path) {
  GFile* file = g_file_new_for_path(std::string(path).c_str());
  // A relative path is refused even where it exists, and so is an absolute one that does not
  // exist.
  if (!g_path_is_absolute(std::string(path).c_str()) || !g_file_query_exists(file, nullptr)) {
    g_object_unref(file);
    return fail("no such file: " + std::string(path));
  }
  char* uri = g_file_get_uri(file);
  GError* error = nullptr;
  // Asks a file manager over the session bus to show the item selected, waiting at most 3 seconds;
  // any reply counts as shown, while a missing bus or a failed call falls back below.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  bool shown = false;
  if (bus) {
    const char* uris[] = {uri, nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
    if (reply) {
      shown = true;
      g_variant_unref(reply);
    }
    g_object_unref(bus);
  }
  Outcome<void> out;
  if (!shown) {
    // The fallback opens the file's folder with its default handler, or the file itself where it
    // has no parent (the root); only this fallback's failure is reported.
    GFile* parent = g_file_get_parent(file);
    char* folder = g_file_get_uri(parent ? parent : file);
    if (!g_app_info_launch_default_for_uri(folder, nullptr, &error)) {
      out = fail("failed to reveal " + std::string(path) + ": " + take_error(error));
    }
    g_free(folder);
    if (parent) g_object_unref(parent);
  }
  g_free(uri);
  g_object_unref(file);
  return out;
}

Service opener_service(OpenerOptions options) {
  Service service;
  service.name = "opener";
  // Goes into all_page_scripts, so remote pages get the script too.
  if (options.open_links_on_click) service.all_page_scripts.push_back(link_click_script());
  service.operations.emplace_back("shell:opener|open_url", [](const OperationCall& call) -> Outcome<platform::json::Value> {
    // The URL scope was checked before the call reached here.
    auto url = command_arg<std::string>(call.name, call.args, "url");
    if (!url) return fail(url.error());
    // Opens through the application handle, not through open_with_system directly.
    auto opened = call.app.open_url(*url);
    if (!opened) return fail(opened.error());
    return platform::json::Value(nullptr);
  });
  service.operations.emplace_back("shell:opener|reveal",
                                  [](const OperationCall& call) -> Outcome<platform::json::Value> {
                                    auto path = command_arg<std::string>(call.name, call.args, "path");
                                    if (!path) return fail(path.error());
                                    auto shown = reveal_in_file_manager(*path);
                                    if (!shown) return fail(shown.error());
                                    return platform::json::Value(nullptr);
                                  });
  return service;
}

}  // namespace shell
