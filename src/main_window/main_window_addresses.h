#pragma once

// The main window's label, texts and fixed addresses.

#include <string>
#include <string_view>

#include "platform/outcome.h"
#include "platform/url/url.h"

namespace veltrix {

inline constexpr std::string_view MAIN_WINDOW_LABEL = "veltrix";
inline constexpr std::string_view MAIN_WINDOW_TITLE = "Veltrix";
inline constexpr std::string_view APP_VERSION = "0.6.20";
inline constexpr std::string_view ASSISTANT_SETTINGS_EVENT = "veltrix://assistant-settings";

inline constexpr std::string_view MAIN_WINDOW_MISSING_TEXT = "无法找到 Veltrix 主窗口。";
inline constexpr std::string_view LOCAL_MAIN_VIEW_INVALID_TEXT = "本地主窗口地址无效：";
inline constexpr std::string_view DASHBOARD_INVALID_TEXT = "Veltrix 主程序地址无效：";
inline constexpr std::string_view SETTINGS_INVALID_TEXT = "桌面助手设置地址无效：";

// The page the main window is built with, relative to the local page origin.
inline constexpr std::string_view MAIN_WINDOW_PAGE = "index.html?view=main";
// The main view when the pages the window showed kept ending its web
// process: it does not hand the session to the workspace by itself.
inline constexpr std::string_view MAIN_WINDOW_PAGE_AFTER_ENDS = "index.html?view=main&stopped=1";
// The main view in place of the engine's error page when a load of the
// window fails: it does not hand off by itself either.
inline constexpr std::string_view MAIN_WINDOW_PAGE_AFTER_FAILED_LOAD = "index.html?view=main&unreachable=1";
// Over the window while its page is left.
inline constexpr std::string_view LEFT_PAGE_LINE = "页面已停止运行，请点击“重新打开”重试。";
inline constexpr std::string_view LEFT_PAGE_BUTTON = "重新打开";

// The local page origin + "/index.html?view=main".
Outcome<platform::url::Url> local_main_view_url();
// The local main view with login=1 appended.
Outcome<platform::url::Url> local_sign_in_view_url();
// The service's web origin + "/dashboard".
Outcome<platform::url::Url> service_dashboard_url(std::string_view service_origin);
// The local page origin + "/index.html" with view=settings, v=<version> and
// return=<target>. `return_target` is "web" or "local".
Outcome<platform::url::Url> settings_page_url(std::string_view return_target);

// The host of an origin or address; empty when it has none or does not parse.
std::string host_of(std::string_view url);

}  // namespace veltrix
