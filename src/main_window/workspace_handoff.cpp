/*
 * Hands a stored sign-in session to the service's web workspace. open_web_app_signed_in gets a
 * valid session from the auth endpoint and makes sure the main window exists and is in front. It
 * then ends any wait left by repeated page ends, loads the service's desktop-session address
 * carrying the tokens, and shows and focuses the window. desktop_session_url builds that address;
 * its one-argument form takes the origin from settings. open_account_page instead opens the
 * service's sign-in page in the system's browser.
 */
#include "main_window/workspace_handoff.h"

#include <string>

#include "auth/valid_session.h"
#include "main_window/main_window.h"
#include "main_window/main_window_addresses.h"
#include "platform/settings/settings.h"

namespace veltrix {

// Reads the service origin from the settings at each call.
Outcome<platform::url::Url> desktop_session_url(const StoredSession& session) {
  return desktop_session_url(session, platform::settings().service_origin);
}

Outcome<platform::url::Url> desktop_session_url(const StoredSession& session, std::string_view service_origin) {
  auto url = platform::url::parse(std::string(service_origin) + "/desktop-session");
  if (!url) return fail(std::string(DESKTOP_SESSION_INVALID_TEXT) + url.error());
  // The tokens travel in the query of the address the window loads. expires_at is written as plain
  // decimal digits, so 3600 becomes "3600".
  platform::url::append_query_pairs(*url, {{"access_token", session.access_token},
                                           {"refresh_token", session.refresh_token},
                                           {"expires_at", std::to_string(session.expires_at)}});
  return url;
}

Outcome<void> open_web_app_signed_in(const shell::AppHandle& app) {
  return open_web_app_signed_in(app, default_auth_endpoint());
}

Outcome<void> open_web_app_signed_in(const shell::AppHandle& app, const AuthEndpoint& endpoint) {
  // The session is obtained before any window work, so a sign-in failure leaves the window
  // untouched.
  auto session = valid_session(endpoint);
  if (!session) return fail(session.error());
  if (auto r = ensure_main_window(app); !r) return r;
  // The window is looked up again because ensure_main_window returns only success or failure, not
  // the window itself.
  auto window = app.get_window(MAIN_WINDOW_LABEL);
  if (!window) return fail(std::string(MAIN_WINDOW_NOT_OPENED_TEXT));
  auto address = desktop_session_url(*session);
  if (!address) return fail(address.error());
  // Only the user's retry or a new sign-in hands off while the window waits
  // after repeated ends (the main view never does by itself then): the
  // wait is over.
  if (auto r = window->end_wait_after_ends(); !r) return r;
  // Navigate, show, focus: the first failing step ends the hand-off, and the steps after it are
  // not taken.
  if (auto r = window->navigate(platform::url::href(*address)); !r) return r;
  if (auto r = window->show(); !r) return r;
  return window->set_focus();
}

Outcome<void> open_account_page(const shell::AppHandle& app) {
  // Goes through app.open_url to the system's browser, not the main window. A failure is reported
  // with the web-page text in front of it.
  auto opened = app.open_url(platform::settings().service_origin + "/auth?desktop=1");
  if (!opened) return fail(std::string(WEB_PAGE_NOT_OPENED_TEXT) + opened.error());
  return {};
}

}  // namespace veltrix
