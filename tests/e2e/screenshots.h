#pragma once

// Screenshots for a person to look at, written only when VELTRIX_SHOTS_DIR
// names a folder.

#include <string>

#include "webdriver.h"

namespace e2e {

// The current window's page as NAME.png and the whole screen as
// NAME-desktop.png.
void shoot(WebDriver& driver, const std::string& name);

// The whole screen only, as NAME-desktop.png: for pages painted without
// compositing on a display without a compositor, whose shot keeps the
// driver waiting.
void shoot_screen(const std::string& name);

// For a transparent window, whose page alone would show its clear parts
// black: NAME.png is the screen over the window, as a user sees it, and
// NAME-desktop.png the whole screen.
void shoot_as_seen(WebDriver& driver, const std::string& name);

}  // namespace e2e
