// The shell's web process extension: a held navigation requested by the
// top-level frame is pointed at an address no web view shows, so it fails
// before it reaches the network; sub-frames and other requests go on. It
// also carries the activations of frames' navigations (frame_activation.h).
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <deque>
#include <string>

#include "shell/embed/frame_guard.h"
#include "web_process/frame_activation.h"

namespace {

using Held = std::deque<std::string>;

Held& held_of(WebKitWebPage* page) { return *static_cast<Held*>(g_object_get_data(G_OBJECT(page), "held")); }

// The page's address names the top-level frame's load from its start on;
// while a redirect of that load is decided it still names the address
// redirected from. A sub-frame's request never matches it, unless it asks
// for the very page the top-level frame loads.
bool is_top_level(WebKitWebPage* page, const char* uri, WebKitURIResponse* redirected) {
  const char* page_uri = webkit_web_page_get_uri(page);
  if (!page_uri) return false;
  if (g_strcmp0(uri, page_uri) == 0) return true;
  return redirected && g_strcmp0(webkit_uri_response_get_uri(redirected), page_uri) == 0;
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse* redirected, gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  if (!uri) return FALSE;
  Held& held = held_of(page);
  auto it = std::find(held.begin(), held.end(), uri);
  if (it == held.end() || !is_top_level(page, uri, redirected)) {
    web_process::claim_activation(page, request, redirected);
    return FALSE;
  }
  held.erase(it);
  std::string unshowable = std::string(shell::HELD_NAVIGATION_PREFIX) + uri;
  webkit_uri_request_set_uri(request, unshowable.c_str());
  return FALSE;
}

gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (web_process::take_offer(page, message)) return TRUE;
  if (g_strcmp0(webkit_user_message_get_name(message), shell::FRAME_GUARD_HOLD) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) return TRUE;
  Held& held = held_of(page);
  held.emplace_back(g_variant_get_string(parameters, nullptr));
  if (held.size() > shell::HELD_NAVIGATION_LIMIT) held.pop_front();
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_object_set_data_full(G_OBJECT(page), "held", new Held, [](gpointer held) { delete static_cast<Held*>(held); });
  web_process::watch_activations(page);
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), nullptr);
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(shell::FRAME_GUARD_READY, nullptr), nullptr,
                                       nullptr, nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
