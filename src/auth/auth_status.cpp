/*
 * Builds the account status that pages see: signed out by default, or signed in with the session
 * user's e-mail and display name. It is written as JSON text or as a JSON value through the
 * status's field table.
 */
#include "auth/auth_status.h"

#include "auth/display_name.h"

namespace veltrix {

std::string write_json(const AuthStatus& status) { return platform::json::write(status); }

platform::json::Value to_json_value(const AuthStatus& status) { return platform::json::to_value(status); }

AuthStatus signed_out_status() { return AuthStatus{}; }

AuthStatus auth_status_from_session(const StoredSession& session) {
  return AuthStatus{true, session.user.email, user_display_name(session.user)};
}

}  // namespace veltrix
