#pragma once

#include <string_view>

#include "auth/auth_requests.h"
#include "shell/app_handle.h"

namespace veltrix {

inline constexpr std::string_view AUTH_ERROR_EVENT = "veltrix://auth-error";

// The link "auth/refresh": hands the session to the workspace again; when
// that fails, erases the stored session, emits the signed-out status, shows
// the sign-in view and emits the failure's text on "veltrix://auth-error".
// Runs on a worker; the caller starts it with platform::async::spawn.
void auth_refresh_task(shell::AppHandle app);
void auth_refresh_task(shell::AppHandle app, const AuthEndpoint& endpoint);

// The link "auth/signout": erases the stored session, emits the signed-out
// status whatever the erasing gave, and puts the main window back on the
// local main view without showing it. Runs on a worker.
void sign_out_task(shell::AppHandle app);

}  // namespace veltrix
