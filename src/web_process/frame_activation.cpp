/*
 * Keeps weak references to each page's top-level frame and its recent sub-frames, together with
 * the activation tokens the shell offers for addresses. When a request goes out, the offer for its
 * address is used up. Only if a kept frame of the referrer's origin holds the user's activation is
 * the offer sent back as a claim. It is also kept, so that the request's redirects can be claimed
 * again. The state lives on the page object and is freed with it, and the signal handler is
 * connected once per process.
 */
#include "web_process/frame_activation.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "shell/embed/frame_guard.h"

namespace web_process {

namespace {

constexpr const char* STATE_KEY = "shell-frame-activations";
// Each token list holds at most this many entries, and the oldest is dropped first.
constexpr std::size_t OFFER_LIMIT = 16;
// Frames below the top-level page that are kept, the oldest going first.
constexpr std::size_t FRAME_LIMIT = 256;

struct FrameRef {
  GWeakRef ref;
  // A weak reference, so a destroyed frame reads as null instead of dangling; the reference is
  // cleared when its holder goes.
  explicit FrameRef(WebKitFrame* frame) { g_weak_ref_init(&ref, frame); }
  ~FrameRef() { g_weak_ref_clear(&ref); }
  FrameRef(const FrameRef&) = delete;
  FrameRef& operator=(const FrameRef&) = delete;
};

// (address, token) pairs.
using Tokens = std::deque<std::pair<std::string, std::string>>;

struct Activations {
  Tokens offered;  // waiting for their request
  Tokens carried;  // claimed by a request, for its redirects
  std::unique_ptr<FrameRef> top;
  std::deque<std::unique_ptr<FrameRef>> frames;
};

Activations* state_of(WebKitWebPage* page) {
  return static_cast<Activations*>(g_object_get_data(G_OBJECT(page), STATE_KEY));
}

std::string without_fragment(const char* uri) {
  std::string out(uri ? uri : "");
  // Keeps only the part before the first '#', and a null URI gives an empty string, so offers and
  // requests match whatever their fragments.
  return out.substr(0, out.find('#'));
}

void push_bounded(Tokens& list, std::string url, std::string token) {
  list.emplace_back(std::move(url), std::move(token));
  if (list.size() > OFFER_LIMIT) list.pop_front();
}

WebKitScriptWorld* activation_world() {
  static WebKitScriptWorld* world = webkit_script_world_new_with_name("shell-frame-activation");
  return world;
}

// Whether the frame's document is of the referrer's origin and holds the
// user's activation, read in a world of the shell's own.
bool frame_is_activated(WebKitFrame* frame, const std::string& referrer) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, activation_world());
  if (!context) return false;
  static constexpr const char* SOURCE = R"JS((function (referrer) {
  try {
    return self.origin === new URL(referrer).origin &&
      !!(navigator.userActivation && navigator.userActivation.isActive);
  } catch (error) {
    return false;
  }
}))JS";
  bool activated = false;
  // Evaluating the source yields the function, which is then called with the referrer as its one
  // string argument; any exception inside it gives false.
  JSCValue* check = jsc_context_evaluate(context, SOURCE, -1);
  if (check && jsc_value_is_function(check)) {
    JSCValue* result = jsc_value_function_call(check, G_TYPE_STRING, referrer.c_str(), G_TYPE_NONE);
    activated = result && jsc_value_is_boolean(result) && jsc_value_to_boolean(result);
    if (result) g_object_unref(result);
  }
  if (check) g_object_unref(check);
  g_object_unref(context);
  return activated;
}

// The frame that started the request is told by its referrer, which no
// page can make name another origin than its own.
bool initiator_is_activated(Activations& state, WebKitURIRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  // Without a Referer header no frame can be matched, so nothing is claimed.
  if (!referrer || !*referrer) return false;
  auto activated = [&](const std::unique_ptr<FrameRef>& kept) {
    auto* frame = kept ? static_cast<WebKitFrame*>(g_weak_ref_get(&kept->ref)) : nullptr;
    if (!frame) return false;
    bool yes = frame_is_activated(frame, referrer);
    g_object_unref(frame);
    return yes;
  };
  // The top-level frame is tried first, then the sub-frames from oldest to newest; one frame with
  // the right origin and activation is enough.
  return activated(state.top) || std::any_of(state.frames.begin(), state.frames.end(), activated);
}

void send_claim(WebKitWebPage* page, const std::string& url, const std::string& token) {
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new(shell::FRAME_ACTIVATION_CLAIM, g_variant_new("(ss)", url.c_str(), token.c_str())),
      nullptr, nullptr, nullptr);
}

void on_window_object_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  Activations* state = state_of(page);
  if (!state) return;
  if (webkit_frame_is_main_frame(frame)) {
    state->top = std::make_unique<FrameRef>(frame);
    return;
  }
  auto& frames = state->frames;
  // Drops references to frames that are already gone and any earlier entry for this frame, so it
  // moves to the newest end.
  std::erase_if(frames, [&](const auto& kept) {
    auto* f = static_cast<WebKitFrame*>(g_weak_ref_get(&kept->ref));
    if (f) g_object_unref(f);
    return !f || f == frame;
  });
  frames.push_back(std::make_unique<FrameRef>(frame));
  // Beyond 256 sub-frames the oldest reference is discarded, and requests from that frame can no
  // longer be confirmed.
  if (frames.size() > FRAME_LIMIT) frames.pop_front();
}

}  // namespace

void watch_activations(WebKitWebPage* page) {
  // The default world's signal is shared by every page, so it is connected only once; the state
  // lookup inside the handler tells the pages apart.
  static const bool connected = [] {
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                     nullptr);
    return true;
  }();
  (void)connected;
  g_object_set_data_full(G_OBJECT(page), STATE_KEY, new Activations,
                         [](gpointer state) { delete static_cast<Activations*>(state); });
}

bool take_offer(WebKitWebPage* page, WebKitUserMessage* message) {
  // Other messages return false so the caller can handle them, while a malformed offer is still
  // consumed and returns true.
  if (g_strcmp0(webkit_user_message_get_name(message), shell::FRAME_ACTIVATION_OFFER) != 0) return false;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  Activations* state = state_of(page);
  if (!state || !parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) return true;
  const char* url = nullptr;
  const char* token = nullptr;
  g_variant_get(parameters, "(&s&s)", &url, &token);
  push_bounded(state->offered, without_fragment(url), token);
  return true;
}

void claim_activation(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse* redirected) {
  Activations* state = state_of(page);
  if (!state) return;
  const std::string url = without_fragment(webkit_uri_request_get_uri(request));
  if (redirected) {
    const std::string from = without_fragment(webkit_uri_response_get_uri(redirected));
    // Searched newest first, so the latest claim for a repeated address is the one carried on.
    auto it = std::find_if(state->carried.rbegin(), state->carried.rend(),
                           [&](const auto& c) { return c.first == from; });
    if (it == state->carried.rend()) return;
    // The entry now names the redirect target, so a further redirect from that address is found.
    it->first = url;
    send_claim(page, url, it->second);
    return;
  }
  auto it = std::find_if(state->offered.begin(), state->offered.end(), [&](const auto& o) { return o.first == url; });
  if (it == state->offered.end()) return;
  std::string token = std::move(it->second);
  // The offer is used up even when the check below fails, so a refused request cannot claim it
  // later.
  state->offered.erase(it);
  if (!initiator_is_activated(*state, request)) return;
  push_bounded(state->carried, url, token);
  send_claim(page, url, token);
}

}  // namespace web_process
