/*
 * Builds, brings forward and redirects the program's main window. main_window_attributes gives the
 * description that ensure_main_window builds from when no window has the main label; otherwise
 * ensure_main_window shows, restores, raises and focuses the window it found. reset_main_window,
 * show_login_view and open_assistant_settings look the window up by label and load local addresses
 * from main_window_addresses. The last two also show and focus it through navigate_show_focus.
 * Each function reports its first failure through Outcome.
 */
#include "main_window/main_window.h"

#include <string>

#include "main_window/main_window_addresses.h"
#include "main_window/navigation_policy.h"
#include "platform/settings/settings.h"

namespace veltrix {

namespace {

inline constexpr std::string_view NOT_AN_X11_WINDOW_TEXT = "the main window is not an X11 window";

// Navigate, show, focus; the first failure's text.
Outcome<void> navigate_show_focus(const shell::Window& window, const platform::url::Url& address) {
  if (auto r = window.navigate(platform::url::href(address)); !r) return r;
  // Each step runs only after the previous one succeeded, so a failed navigation leaves the window
  // as it was, neither shown nor focused.
  if (auto r = window.show(); !r) return r;
  return window.set_focus();
}

// This only looks the window up by label and never builds it, so a caller that needs the window to
// exist calls ensure_main_window first, as open_assistant_settings does.
Outcome<shell::Window> main_window(const shell::AppHandle& app) {
  auto window = app.get_window(MAIN_WINDOW_LABEL);
  if (!window) return fail(std::string(MAIN_WINDOW_MISSING_TEXT));
  return std::move(*window);
}

}  // namespace

shell::WindowAttributes main_window_attributes(const shell::AppHandle& app) {
  shell::WindowAttributes a;
  a.label = std::string(MAIN_WINDOW_LABEL);
  a.url = std::string(MAIN_WINDOW_PAGE);
  a.url_after_ends = std::string(MAIN_WINDOW_PAGE_AFTER_ENDS);
  a.url_after_failed_load = std::string(MAIN_WINDOW_PAGE_AFTER_FAILED_LOAD);
  a.left_face = shell::LeftPageFace{std::string(LEFT_PAGE_LINE), std::string(LEFT_PAGE_BUTTON)};
  a.title = std::string(MAIN_WINDOW_TITLE);
  a.inner_size = {1280, 820};
  a.min_inner_size = shell::LogicalSize{960, 640};
  a.resizable = true;
  a.decorations = true;
  a.centered = true;
  a.visible = true;
  // It also shows the service's pages, which may need the compositor; over
  // a software rasterizer compositing costs more than it gives.
  a.compositing = shell::Compositing::HardwareGl;
  // The handler holds its own copy of app because it runs on later navigations, after this
  // function has returned. The current service origin is read again on each call.
  a.on_navigation = [app](const std::string& url) { return main_window_navigation_policy(app, url); };
  // The workspace's attachments: the user chooses where each is saved.
  a.downloads = true;
  return a;
}

Outcome<void> ensure_main_window(const shell::AppHandle& app) {
  auto window = app.get_window(MAIN_WINDOW_LABEL);
  if (!window) {
    // A newly built window is already shown and centred by its attributes, so it returns here
    // without the show, restore and focus steps below.
    auto built = app.build_window(main_window_attributes(app));
    if (!built) return fail(built.error());
    return {};
  }
  if (auto r = window->show(); !r) return r;
  // A failed minimized query counts as not minimized, so it never stops the window from being
  // brought forward.
  bool minimized = window->is_minimized().value_or(false);
  if (minimized) {
    if (auto r = window->unminimize(); !r) return r;
  }
  auto handle = window->native_handle();
  if (!handle) return fail(handle.error());
  // Only an X11 window is raised; any other handle kind ends with this error before the raise and
  // focus steps.
  if (handle->kind != shell::NativeHandle::Kind::X11) return fail(std::string(NOT_AN_X11_WINDOW_TEXT));
  // Restore, raise and activate; the window manager decides, as the
  // system's foreground rules would.
  (void)window->raise_and_activate();
  // The raise result above is discarded, so only a focus failure reaches the caller.
  return window->set_focus();
}

Outcome<void> reset_main_window(const shell::AppHandle& app) {
  auto window = main_window(app);
  if (!window) return fail(window.error());
  // The window is navigated but not shown, so a hidden window stays hidden.
  auto address = local_main_view_url();
  if (!address) return fail(address.error());
  return window->navigate(platform::url::href(*address));
}

Outcome<void> show_login_view(const shell::AppHandle& app) {
  auto window = main_window(app);
  if (!window) return fail(window.error());
  auto address = local_sign_in_view_url();
  if (!address) return fail(address.error());
  return navigate_show_focus(*window, *address);
}

Outcome<void> open_assistant_settings(const shell::AppHandle& app) {
  if (auto r = ensure_main_window(app); !r) return r;
  auto window = main_window(app);
  if (!window) return fail(window.error());
  // "local" is the fallback. It stays when the window's address cannot be read, does not parse,
  // has no host, or is on another host. Only a page on the service's own host gives "web".
  std::string target = "local";
  if (auto current = window->url()) {
    std::string host = host_of(*current);
    // The emptiness check stops a hostless page from matching a service origin that does not
    // parse, since both would give an empty host.
    if (!host.empty() && host == host_of(platform::settings().service_origin)) target = "web";
  }
  auto address = settings_page_url(target);
  if (!address) return fail(address.error());
  if (auto r = navigate_show_focus(*window, *address); !r) return r;
  (void)app.emit(ASSISTANT_SETTINGS_EVENT, platform::json::Value(true));
  return {};
}

}  // namespace veltrix
