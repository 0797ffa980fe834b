#pragma once

// The service's workspace as the tests serve it, framing a page of the
// other host, and a framed ad that tries, with nobody clicking, everything
// a page can do to act for the user.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "workspace_program.h"
#include "x11_windows.h"

namespace e2e {

inline constexpr const char* FRAMED_EMAIL = "framed@example.org";

// The server as backend and service: it signs the user in, and its
// workspace frames the page at `frame_path` of the other host, at the top
// left, and keeps the messages of its frames; `more` follows the frame.
void serve_workspace(testsupport::HttpsServer& server, const std::string& frame_path, const std::string& more = "");

// Signed in on the main window's workspace, with the driver there.
testing::AssertionResult signed_in_on_workspace(WebDriver& driver, const std::string& service);

// The main window as the window manager shows it, for the pointer to click,
// once the program is signed in on the workspace and the driver session's
// own view (which would lie over it) is closed; none on a failure.
std::optional<XWindow> workspace_for_clicks(const WorkspaceProgram& running, const std::string& service);

// The ad at "/ad", and the frames of its own that it sends on to a program
// link and a mail address.
void serve_framed_ad(testsupport::HttpsServer& server);

// Once the ad in the workspace's frame has loaded its own frames (`loads`
// times each, one a load of the workspace), tells it to try, and checks that
// it reached nothing: no window, no system handler, no program link, and the
// workspace stays.
void expect_framed_ad_reaches_nothing(const WorkspaceProgram& running, const testsupport::HttpsServer& server,
                                      const std::string& service, int loads = 1);

// Clicks with the pointer, as a user does, at (x, y) of the main window's
// page, on the framed element `id`, once the frame has seen the pointer
// there; the frame tells its page of both.
testing::AssertionResult user_clicks(WebDriver& driver, const XWindow& main, const std::string& id, int x, int y);

// A framed widget of another host: each link a 200 x 50 block, one below
// the other, which tells its page of the pointer over it and of clicks;
// `script` runs after them.
std::string widget(const std::vector<std::pair<std::string, std::string>>& links, const std::string& script = "");

}  // namespace e2e
