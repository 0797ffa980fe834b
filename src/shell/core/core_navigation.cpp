// What a window's pages and frames may make of it: navigations (the
// window's rule decides the top-level page's), new-window requests and
// downloads.
#include "platform/url/url.h"
#include "shell/core/core.h"
#include "shell/embed/download_decisions.h"
#include "shell/embed/frame_guard.h"
#include "shell/window/left_face.h"
#include "shell/embed/local_origin.h"
#include "shell/desktop/opener.h"
#include "shell/embed/page_message.h"
#include "shell/embed/page_decisions.h"
#include "shell/embed/process_ends.h"
#include "shell/window/save_dialog.h"
#include "shell/core/view_tag.h"

namespace shell {

namespace {

std::string uri_of(WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return uri ? uri : "";
}

// The top-level page's own responses are WebKit's to decide; a frame's are
// the shell's alone, in a window that downloads.
gboolean on_response(WebKitResponsePolicyDecision* decision, Tag* tag) {
  if (webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
    tag->core->on_top_level_response(tag->label, uri ? uri : "");
    return FALSE;
  }
  return tag->core->decide_frame_response(tag->label, decision) ? TRUE : FALSE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* tag = static_cast<Tag*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return on_response(WEBKIT_RESPONSE_POLICY_DECISION(decision), tag);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const bool gesture = webkit_navigation_action_is_user_gesture(action);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // No window of ours is ever opened for a page.
    webkit_policy_decision_ignore(decision);
    tag->core->on_new_window_request(tag->label, uri_of(action), gesture);
    return TRUE;
  }
  // A redirect keeps the activation its request has.
  if (gesture && !webkit_navigation_action_is_redirect(action)) tag->core->offer_activation(tag->label, uri_of(action));
  if (tag->core->allow_navigation(tag->label, uri_of(action), gesture)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// window.open: no window is made; the request is decided like a new-window link.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* tag = static_cast<Tag*>(data);
  tag->core->on_new_window_request(tag->label, uri_of(action), webkit_navigation_action_is_user_gesture(action));
  return nullptr;
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char* failing_uri, GError* error, gpointer data) {
  auto* tag = static_cast<Tag*>(data);
  return tag->core->on_top_level_failed(tag->label, failing_uri ? failing_uri : "", error) ? TRUE : FALSE;
}

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto* tag = static_cast<Tag*>(data);
  const char* name = webkit_user_message_get_name(message);
  if (g_strcmp0(name, FRAME_GUARD_READY) == 0) {
    tag->core->on_frame_guard(tag->label, true);
    return TRUE;
  }
  if (g_strcmp0(name, FRAME_ACTIVATION_CLAIM) == 0) {
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) {
      const char* url = nullptr;
      const char* token = nullptr;
      g_variant_get(parameters, "(&s&s)", &url, &token);
      tag->core->on_activation_claimed(tag->label, url, token);
    }
    return TRUE;
  }
  return FALSE;
}

// The user's own context menu may save what it was opened on.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit, gpointer data) {
  auto* tag = static_cast<Tag*>(data);
  for (const char* uri : {webkit_hit_test_result_get_link_uri(hit), webkit_hit_test_result_get_image_uri(hit),
                          webkit_hit_test_result_get_media_uri(hit)}) {
    if (uri) tag->core->on_download_link(tag->label, uri);
  }
  return FALSE;
}

// The view is mapped with its window, or its window takes the focus.
void on_shown(GtkWidget*, gpointer data) { static_cast<Tag*>(data)->core->on_window_shown(static_cast<Tag*>(data)->label); }

gboolean on_focus_in(GtkWidget*, GdkEventFocus*, gpointer data) {
  static_cast<Tag*>(data)->core->on_window_shown(static_cast<Tag*>(data)->label);
  return FALSE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto* tag = static_cast<Tag*>(data);
  tag->core->on_frame_guard(tag->label, false);
  tag->core->on_web_process_ended(tag->label);
}

// Seen before the view hands the press to its page.
gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->type == GDK_BUTTON_PRESS) static_cast<Tag*>(data)->core->on_user_press(static_cast<Tag*>(data)->label);
  return FALSE;
}

// Whether the page's caret is in a text field (or other editable content):
// keys typed there are text, not a press that follows a link or a button.
bool typing_in_field(WebKitWebView* view) {
  WebKitEditorState* state = webkit_web_view_get_editor_state(view);
  return state && webkit_editor_state_is_paste_available(state);
}

gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  if (typing_in_field(WEBKIT_WEB_VIEW(widget))) return FALSE;
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
      static_cast<Tag*>(data)->core->on_user_press(static_cast<Tag*>(data)->label);
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

void Core::connect_navigation(WebKitWebView* view, const std::string& label) {
  connect_tagged(view, "decide-policy", on_decide_policy, this, label);
  connect_tagged(view, "create", on_create, this, label);
  connect_tagged(view, "load-failed", on_load_failed, this, label);
  connect_tagged(view, "user-message-received", on_user_message, this, label);
  connect_tagged(view, "web-process-terminated", on_web_process_terminated, this, label);
  connect_tagged(view, "context-menu", on_context_menu, this, label);
  connect_tagged(view, "map", on_shown, this, label);
  connect_tagged(view, "focus-in-event", on_focus_in, this, label);
  connect_tagged(view, "button-press-event", on_button_press, this, label);
  connect_tagged(view, "key-press-event", on_key_press, this, label);
}

void Core::on_window_shown(const std::string& label) {
  if (auto* record = find(label)) revive_if_left(*record);
}

void Core::on_user_press(const std::string& label) {
  auto* record = find(label);
  if (!record) return;
  note_press(record->presses, std::chrono::steady_clock::now());
  if (record->process_ends.left) {
    revive_if_left(*record);
  } else {
    note_moved_on(record->process_ends);
  }
}

void Core::on_press_handled(const std::string& label) {
  if (auto* record = find(label)) note_press_handled(record->presses);
}

bool Core::use_press(const std::string& label) {
  auto* record = find(label);
  return record && shell::use_press(record->presses, std::chrono::steady_clock::now());
}

void Core::offer_activation(const std::string& label, const std::string& url) {
  auto* record = find(label);
  if (!record || !record->attributes.downloads || !record->frame_guard) return;
  const auto now = std::chrono::steady_clock::now();
  if (!has_press(record->presses, now)) return;
  std::string token = new_channel_key();
  // Sent before the view hears the decision, so it reaches the web process first.
  webkit_web_view_send_message_to_page(
      record->view,
      webkit_user_message_new(FRAME_ACTIVATION_OFFER, g_variant_new("(ss)", url.c_str(), token.c_str())), nullptr,
      nullptr, nullptr);
  note_offer(record->downloads, std::move(token), now);
}

void Core::on_activation_claimed(const std::string& label, const std::string& url, const std::string& token) {
  if (auto* record = find(label)) note_claim(record->downloads, url, token, std::chrono::steady_clock::now());
}

void Core::on_download_link(const std::string& label, const std::string& url) {
  if (auto* record = find(label)) note_download_link(record->downloads, url, std::chrono::steady_clock::now());
}

void Core::on_top_level_response(const std::string& label, const std::string& url) {
  auto* record = find(label);
  if (!record || !record->attributes.downloads) return;
  // A navigation of the top-level page that carried an activation ends here too.
  (void)take_claim(record->downloads, url);
  note_top_level_response(record->downloads, url);
}

bool Core::decide_frame_response(const std::string& label, WebKitResponsePolicyDecision* decision) {
  auto* record = find(label);
  shell::decide_frame_response(record && record->attributes.downloads ? &record->downloads : nullptr, decision);
  return true;
}

bool Core::allow_navigation(const std::string& label, const std::string& url, bool user_gesture) {
  auto* record = find(label);
  if (!record || !record->attributes.on_navigation) return true;
  NavigationAnswer answer = record->attributes.on_navigation(url);
  // A click is used only where it lets a frame act.
  bool click = !answer.load && answer.on_frame_click && user_gesture && use_press(label);
  switch (frame_navigation_step(answer, click, record->frame_guard)) {
    case FrameNavigationStep::Load:
      return true;
    case FrameNavigationStep::Refuse:
      return false;
    case FrameNavigationStep::RefuseAndAct:
      if (answer.instead) post(std::move(answer.instead));
      return false;
    case FrameNavigationStep::Hold:
      break;
  }
  // Held before the view hears the answer, so the hold reaches the web
  // process first; a sub-frame's navigation then goes on.
  webkit_web_view_send_message_to_page(
      record->view, webkit_user_message_new(FRAME_GUARD_HOLD, g_variant_new_string(url.c_str())), nullptr, nullptr,
      nullptr);
  record->held.emplace_back(url, std::move(answer.instead));
  if (record->held.size() > HELD_NAVIGATION_LIMIT) record->held.pop_front();
  return true;
}

void Core::on_load_started(const std::string& label) {
  if (auto* record = find(label)) ++record->loads_started;
}

bool Core::on_top_level_failed(const std::string& label, const std::string& failing_uri, const GError* error) {
  auto original = held_navigation(failing_uri);
  if (!original) return restart_cancelled(label, failing_uri, error) || load_after_failure(label, failing_uri, error);
  auto* record = find(label);
  if (!record) return true;
  // The latest hold of the address: older ones were sub-frames'.
  auto it = std::find_if(record->held.rbegin(), record->held.rend(),
                         [&](const auto& held) { return held.first == *original; });
  if (it == record->held.rend()) return true;
  auto instead = std::move(it->second);
  record->held.erase(std::next(it).base());
  if (instead) post(std::move(instead));
  return true;
}

void Core::on_frame_guard(const std::string& label, bool running) {
  auto* record = find(label);
  if (!record) return;
  record->frame_guard = running;
  if (!running) record->held.clear();
}

void Core::on_web_process_ended(const std::string& label) {
  auto* record = find(label);
  if (!record || record->destroying) return;
  const auto& a = record->attributes;
  std::string url;
  switch (on_process_end(record->process_ends, std::chrono::steady_clock::now())) {
    case ProcessEndStep::LoadShown:
      // The page the window showed, not a load that was under way (it may
      // be what ended the process); it goes through the window's rule like
      // any other load.
      url = address_in(*record, record->committed.empty() ? a.url : record->committed);
      break;
    case ProcessEndStep::LoadOwnPage:
      // From now on the window waits there (page_after_ends.h).
      record->after_ends.waiting = !a.url_after_ends.empty();
      url = resolve_page_url(context_, a.url_after_ends.empty() ? a.url : a.url_after_ends);
      break;
    case ProcessEndStep::Stay:
      show_left_face(record->left_face, true);
      return;
  }
  // Loaded from the main loop, once the view has finished with the old process.
  auto self = shared_from_this();
  post([self, label, view = record->view, url] {
    auto* r = self->find(label);
    if (r && r->view == view && !r->destroying) webkit_web_view_load_uri(view, url.c_str());
  });
}

void Core::revive_if_left(WindowRecord& record) {
  if (record.destroying || !revive(record.process_ends)) return;
  show_left_face(record.left_face, false);
  // A page was left only after the window's page for repeated ends was
  // loaded: the window still waits there.
  const auto& a = record.attributes;
  record.after_ends.waiting = !a.url_after_ends.empty();
  const std::string& page = a.url_after_ends.empty() ? a.url : a.url_after_ends;
  webkit_web_view_load_uri(record.view, resolve_page_url(context_, page).c_str());
}

void Core::on_new_window_request(const std::string& label, const std::string& url, bool user_gesture) {
  auto* record = find(label);
  if (!record) return;
  bool has_rule = static_cast<bool>(record->attributes.on_navigation);
  NewWindowStep step = new_window_step(url, user_gesture, has_rule, open_url_in_scope(context_, label, url));
  // A request that would do something uses one of the user's clicks: one click, one window.
  if (step == NewWindowStep::Drop || !use_press(label)) return;
  switch (step) {
    case NewWindowStep::Drop:
      return;
    case NewWindowStep::OpenWithSystem:
      post([href = platform::url::href(*platform::url::parse(url))] { (void)open_with_system(href); });
      return;
    case NewWindowStep::AskRule:
      break;
  }
  // Decided here as the top-level page's, without loading it first, so a
  // second request cannot cut the first short; only http(s) gets here.
  auto self = shared_from_this();
  post([self, label, url] {
    auto* r = self->find(label);
    if (!r || !r->attributes.on_navigation) return;
    NavigationAnswer answer = r->attributes.on_navigation(url);
    if (answer.load) {
      webkit_web_view_load_uri(r->view, url.c_str());
    } else if (answer.instead) {
      answer.instead();
    }
  });
}

void Core::on_download_started(WebKitDownload* download) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  for (const auto& [label, record] : windows_) {
    if (!view || record->view != view || !record->attributes.downloads || record->destroying) continue;
    if (!allow_download(record->downloads, download_facts(download, view), std::chrono::steady_clock::now())) break;
    ask_where_to_save(download, GTK_WINDOW(record->window));
    return;
  }
  // A window that does not download, a download the shell did not allow, or none at all.
  webkit_download_cancel(download);
}

}  // namespace shell
