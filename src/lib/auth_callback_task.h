#pragma once

#include <functional>

#include "auth/auth_requests.h"
#include "main_window/link_tasks.h"
#include "platform/outcome.h"
#include "platform/url/url.h"
#include "shell/app_handle.h"

namespace veltrix {

// The task a callback link starts on a worker: the sign-in it carries, then
// the hand-off to the workspace in the main window. Every failure goes to
// the windows as "veltrix://auth-error" and brings the main window forward.
void auth_callback_task(shell::AppHandle app, platform::url::Url url);

// The same against a given backend and hand-off (tests).
using HandOff = std::function<Outcome<void>(const shell::AppHandle&)>;
void auth_callback_task(const shell::AppHandle& app, const platform::url::Url& url, const AuthEndpoint& endpoint,
                        const HandOff& hand_off);

}  // namespace veltrix
