// The main window on screens smaller than the size it asks for: it fits the
// screen with its frame, and the sign-in dialog's error is in sight. Each
// screen is an X server of the test's own.
#include <gtest/gtest.h>

#include "own_display.h"
#include "page_actions.h"
#include "program.h"
#include "screenshots.h"
#include "webdriver.h"
#include "x11_windows.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* MAIN_TITLE = "Veltrix";

// Mapped and framed by the window manager.
bool framed(const XWindow& w) { return w.mapped && w.frame_extents.has_value(); }

TEST(SmallScreenTest, TheMainWindowAndItsSignInErrorLieWithinTheScreen) {
  struct Screen {
    int width, height;
    const char* shot;
  };
  // A small monitor, and a 1366 x 768 laptop at 125 %.
  for (const Screen screen : {Screen{800, 600, "small-screen-800x600"}, Screen{1093, 614, "small-screen-1093x614"}}) {
    SCOPED_TRACE(screen.shot);
    OwnDisplay display({.width = screen.width, .height = screen.height});
    ASSERT_TRUE(display.ready()) << display.error();
    const int port = free_port();
    Program program({.args = {"--automation"}, .env = {{"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port)}}});
    auto driver = WebDriver::attach(port, "veltrix-desktop");
    ASSERT_TRUE(driver) << driver.error() << program.stderr_text();
    auto& d = **driver;
    auto answered = answer_pet_question(d, false);
    ASSERT_TRUE(answered) << answered.error();

    auto main = wait_for_window(program.pid(), MAIN_TITLE, framed);
    ASSERT_TRUE(main) << program.stderr_text();
    const auto [left, right, top, bottom] = *main->frame_extents;
    EXPECT_GE(main->x - left, 0);
    EXPECT_GE(main->y - top, 0);
    EXPECT_LE(main->x + main->width + right, screen.width);
    EXPECT_LE(main->y + main->height + bottom, screen.height);
    // The window can be made no larger than the screen holds, nor is it
    // kept from being as large.
    ASSERT_TRUE(main->min_size);
    EXPECT_LE(main->min_size->first, screen.width - left - right);
    EXPECT_LE(main->min_size->second, screen.height - top - bottom);
    EXPECT_EQ(main->width, std::min(1280L, screen.width - left - right));
    EXPECT_EQ(main->height, std::min(820L, screen.height - top - bottom));

    ASSERT_TRUE(submit_sign_in(d, "ada", "pw"));
    ASSERT_TRUE(wait_until(d, "return document.querySelector('.main-login-card .main-error')?.textContent"
                              " === '请输入有效的邮箱地址。';"));
    // The page fills the window, and the error shows within it and within
    // the dialog's visible part.
    auto viewport = d.execute("return [window.innerWidth, window.innerHeight];");
    ASSERT_TRUE(viewport && viewport->is_array());
    EXPECT_EQ(*viewport, (Json::array({main->width, main->height})));
    constexpr const char* ERROR_IN_SIGHT = R"JS(
      const e = document.querySelector('.main-login-card .main-error').getBoundingClientRect();
      const c = document.querySelector('.main-login-card').getBoundingClientRect();
      return e.height > 0 && e.top >= Math.max(0, c.top) && e.left >= Math.max(0, c.left)
        && e.bottom <= Math.min(window.innerHeight, c.bottom) && e.right <= Math.min(window.innerWidth, c.right);
    )JS";
    EXPECT_TRUE(wait_until(d, ERROR_IN_SIGHT, 5s))
        << *d.execute("const e = document.querySelector('.main-login-card .main-error').getBoundingClientRect();"
                      " const c = document.querySelector('.main-login-card').getBoundingClientRect();"
                      " return [e.top, e.bottom, c.top, c.bottom];");
    shoot(d, screen.shot);
  }
}

}  // namespace
}  // namespace e2e
