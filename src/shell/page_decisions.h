#pragma once

// What a window does with the navigations and new-window requests of its
// pages and frames. The window's rule decides its top-level page; a page
// and the frames it holds act for the user only with the user's click.

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "shell/window_attributes.h"

namespace shell {

// A navigation of one of the page's frames (the view does not say which).
enum class FrameNavigationStep {
  Load,          // the rule lets the address load
  Hold,          // refused, but only the top-level page is held to that: the
                 // frame guard keeps it off the network if it is the top-level
                 // page's (its `instead` then runs), a sub-frame's goes on
  Refuse,        // refused and nothing runs instead
  RefuseAndAct,  // refused, and `instead` runs now
};

// `user_click`: the navigation comes with a click of the user's that no
// other request has used (see UserClicks). `guard_ready`: the view's web
// process runs the frame guard; until it does, nothing tells the top-level
// page from a frame, and a refusal runs nothing.
FrameNavigationStep frame_navigation_step(const NavigationAnswer& answer, bool user_click, bool guard_ready);

// A page's request for a new window (window.open, a "_blank" link, a
// target the page lacks). No window is ever opened for it.
enum class NewWindowStep {
  Drop,            // nothing happens
  AskRule,         // an http(s) address: the window's rule decides it as the
                   // top-level page's, in place or instead
  OpenWithSystem,  // to the system's handler
};

// `user_click` as above; `window_has_rule`: the window has a navigation
// rule (the others follow no new-window request); `system_scope_admits`:
// the link-opening service's URL scope admits the address.
NewWindowStep new_window_step(std::string_view url, bool user_click, bool window_has_rule,
                              bool system_scope_admits);

// The user's latest press (a pointer button, or a key that follows a link)
// on a view, until a request uses it. WebKit lets every request a page makes
// while it handles one click count as the user's, so a request that needs
// the user's click also uses the press: one press, one window, however many
// presses came before it.
struct UserClicks {
  std::optional<std::chrono::steady_clock::time_point> unused;
};

// A press counts for this long, as long as WebKit lets a page's later
// scripts act on it.
inline constexpr std::chrono::seconds CLICK_LIFETIME{5};

// The addresses that the page's frames were sent to within a press of the
// user's (WebKit's navigation action carries the gesture), until a download
// uses one. A frame's download asks only for such an address: a press on the
// page lets no other frame's download ask.
struct ActivatedNavigations {
  std::deque<std::pair<std::string, std::chrono::steady_clock::time_point>> list;
};

// How long a navigation with the user's gesture may take to answer with a
// download, and how many a page keeps (the oldest goes first).
inline constexpr std::chrono::seconds ACTIVATED_NAVIGATION_LIFETIME{60};
inline constexpr std::size_t ACTIVATED_NAVIGATION_LIMIT = 16;

void note_activated(ActivatedNavigations& navigations, std::string_view url, std::chrono::steady_clock::time_point now);
// Uses the latest live navigation to the address (its fragment aside); false when there is none.
bool use_activated(ActivatedNavigations& navigations, std::string_view url, std::chrono::steady_clock::time_point now);

// A press replaces one that no request has used.
void note_click(UserClicks& clicks, std::chrono::steady_clock::time_point now);
// Uses the press if it is still alive; false when there is none.
bool use_click(UserClicks& clicks, std::chrono::steady_clock::time_point now);

}  // namespace shell
