/*
 * Worker tasks for the auth links. refresh tries to hand the signed-in session to the web app, and
 * on failure falls back to the signed-out state and reports the error. Sign-out erases the
 * account, announces the signed-out status and resets the main window, ignoring each step's
 * failure.
 */
#include "main_window/link_tasks.h"

#include "auth/auth_status.h"
#include "auth/sign_out.h"
#include "main_window/main_window.h"
#include "main_window/workspace_handoff.h"

namespace veltrix {

namespace {

void emit_signed_out(const shell::AppHandle& app) {
  (void)app.emit(AUTH_CHANGED_EVENT, to_json_value(signed_out_status()));
}

}  // namespace

// Uses the default auth endpoint.
void auth_refresh_task(shell::AppHandle app) { auth_refresh_task(std::move(app), default_auth_endpoint()); }

void auth_refresh_task(shell::AppHandle app, const AuthEndpoint& endpoint) {
  auto handed = open_web_app_signed_in(app, endpoint);
  // Success ends here and emits nothing. After a failure the steps run in order, each one's
  // failure is ignored, and the error text is emitted last.
  if (handed) return;
  (void)remove_signed_in_account();
  emit_signed_out(app);
  (void)show_login_view(app);
  (void)app.emit(AUTH_ERROR_EVENT, platform::json::Value(handed.error()));
}

void sign_out_task(shell::AppHandle app) {
  (void)remove_signed_in_account();
  // The signed-out status is emitted whatever the removal returned.
  emit_signed_out(app);
  (void)reset_main_window(app);
}

}  // namespace veltrix
