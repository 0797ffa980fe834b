/*
 * Runs the sign-in carried by a callback link, then hands the signed-in user to the workspace.
 * Each failure is reported as an auth error event, and the main window is brought up.
 */
#include "lib/auth_callback_task.h"

#include "auth/callback_sign_in.h"
#include "main_window/main_window.h"
#include "main_window/workspace_handoff.h"

namespace veltrix {

namespace {

// The main window is ensured after the event so the error has a window to appear in even when none
// was open. Both results are ignored.
void report(const shell::AppHandle& app, const std::string& text) {
  (void)app.emit(AUTH_ERROR_EVENT, platform::json::Value(text));
  (void)ensure_main_window(app);
}

}  // namespace

void auth_callback_task(shell::AppHandle app, platform::url::Url url) {
  auth_callback_task(app, url, default_auth_endpoint(),
                     [](const shell::AppHandle& a) { return open_web_app_signed_in(a); });
}

void auth_callback_task(const shell::AppHandle& app, const platform::url::Url& url, const AuthEndpoint& endpoint,
                        const HandOff& hand_off) {
  auto emit = [&app](std::string_view event, const platform::json::Value& payload) { return app.emit(event, payload); };
  auto signed_in = sign_in_from_callback(url, emit, endpoint);
  if (!signed_in) return report(app, signed_in.error());
  // The session stays stored and the sign-in event has gone out, whatever the hand-off gives.
  if (auto handed = hand_off(app); !handed) report(app, handed.error());
}

}  // namespace veltrix
