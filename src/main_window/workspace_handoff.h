#pragma once

#include <string_view>

#include "auth/auth_requests.h"
#include "auth/session_records.h"
#include "platform/outcome.h"
#include "platform/url/url.h"
#include "shell/app_handle.h"

namespace veltrix {

inline constexpr std::string_view DESKTOP_SESSION_INVALID_TEXT = "桌面会话地址无效：";
inline constexpr std::string_view MAIN_WINDOW_NOT_OPENED_TEXT = "无法打开 Veltrix 主窗口。";
inline constexpr std::string_view WEB_PAGE_NOT_OPENED_TEXT = "无法打开 Veltrix 网页：";

// The service's "/desktop-session" with access_token, refresh_token and
// expires_at as form-encoded pairs, in that order.
Outcome<platform::url::Url> desktop_session_url(const StoredSession& session);
Outcome<platform::url::Url> desktop_session_url(const StoredSession& session, std::string_view service_origin);

// Hands the session (refreshed first when it is about to expire) to the
// service's workspace in the main window: navigated, shown, focused.
// Blocking; runs on a worker of the async runtime.
Outcome<void> open_web_app_signed_in(const shell::AppHandle& app);
Outcome<void> open_web_app_signed_in(const shell::AppHandle& app, const AuthEndpoint& endpoint);

// The service's account page ("/auth?desktop=1") in the system's browser.
Outcome<void> open_account_page(const shell::AppHandle& app);

}  // namespace veltrix
