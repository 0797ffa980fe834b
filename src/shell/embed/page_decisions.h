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
// other request has used (see UserPresses). `guard_ready`: the view's web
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

// The user's presses (a pointer button, or a key that follows a link) on a
// view. WebKit lets every request a page makes while it handles one click
// count as the user's, so a request that needs the user's click also uses a
// press: each press lets at most one request act. The page tells when it
// starts handling a press (press_script): from then on only that press is
// there to use, and the presses it handled before, that no request used, are
// gone. Presses the page has not handled yet wait their turn, so two presses
// made before either request is decided are two.
struct UserPresses {
  std::deque<std::chrono::steady_clock::time_point> waiting;
  std::optional<std::chrono::steady_clock::time_point> handled;  // the page's current one, unused
};

// A press counts for this long, as long as WebKit lets a page's later
// scripts act on it.
inline constexpr std::chrono::seconds CLICK_LIFETIME{5};
// At most this many unused presses are kept (the oldest goes first).
inline constexpr std::size_t PRESS_LIMIT = 16;

void note_press(UserPresses& presses, std::chrono::steady_clock::time_point now);
// The page started handling the oldest press that waits.
void note_press_handled(UserPresses& presses);
// Uses the press the page handles, or else the oldest that waits (a frame
// where the page could not tell), if it is still alive; false when there is none.
bool use_press(UserPresses& presses, std::chrono::steady_clock::time_point now);
// Whether a press is alive, without using it.
bool has_press(UserPresses& presses, std::chrono::steady_clock::time_point now);

}  // namespace shell
