/*
 * Tests three pure helpers behind the desktop tray and start-up: turning an RGBA icon into pixmap
 * bytes, mapping the tray host's method calls to icon events, and picking deep links out of the
 * command line. Each test runs a table of inputs through one helper and checks what it returns,
 * with no state shared between tests.
 */
#include "shell/desktop/tray.h"

#include <gtest/gtest.h>

#include "shell/desktop/deep_link.h"

namespace shell {
namespace {

TEST(TrayPixmapTest, RgbaBecomesArgbInNetworkOrder) {
  // Four pixels of four bytes each, so the buffer fits a 2 by 2 icon exactly (2 × 2 × 4 = 16
  // bytes).
  const std::string rgba("\x11\x22\x33\x44\xAA\xBB\xCC\xDD\x01\x02\x03\x04\x05\x06\x07\x08", 16);
  // Each pixel's last byte moves to the front, so 11 22 33 44 becomes 44 11 22 33.
  EXPECT_EQ(argb_pixmap(Icon{2, 2, rgba}), std::string("\x44\x11\x22\x33\xDD\xAA\xBB\xCC\x04\x01\x02\x03\x08\x05\x06\x07", 16));
  // A 3 by 3 icon needs 3 × 3 × 4 = 36 bytes, so 16 bytes give an empty result rather than a
  // partial pixmap.
  EXPECT_EQ(argb_pixmap(Icon{3, 3, rgba}), "");  // the size does not match
}

TEST(TrayIconEventTest, TheHostsCallsAsButtonReleases) {
  using E = TrayIconEvent;
  // Each recognised call becomes a button release (State::Up), and Scroll carries no button.
  const std::tuple<const char*, E::Kind, E::Button> cases[] = {
      {"Activate", E::Kind::Click, E::Button::Left},
      {"SecondaryActivate", E::Kind::Click, E::Button::Middle},
      {"ContextMenu", E::Kind::Click, E::Button::Right},
      {"Scroll", E::Kind::Scroll, E::Button::None},
  };
  for (const auto& [method, kind, button] : cases) {
    auto event = icon_event_for_call(method, "an-id");
    ASSERT_TRUE(event) << method;
    EXPECT_EQ(event->kind, kind) << method;
    EXPECT_EQ(event->button, button) << method;
    EXPECT_EQ(event->state, E::State::Up) << method;
    EXPECT_EQ(event->id, "an-id");
  }
  // Method names are compared with case, so the lower-case name yields no event.
  EXPECT_FALSE(icon_event_for_call("activate", "an-id"));
}

// A link is taken only when the arguments are the program name plus one URL; any extra argument,
// before or after it, yields nothing, and the scheme is matched without case and written in lower
// case.
TEST(StartLinksTest, ExactlyTheProgramAndOneUrlOfAConfiguredScheme) {
  const std::vector<std::string> schemes{"veltrix-desktop"};
  using Args = std::vector<std::string>;
  const std::pair<Args, std::vector<std::string>> cases[] = {
      {{"prog", "veltrix-desktop://auth/callback#a=1"}, {"veltrix-desktop://auth/callback#a=1"}},
      {{"prog", "VELTRIX-DESKTOP://auth/refresh"}, {"veltrix-desktop://auth/refresh"}},
      {{"prog", "veltrix-desktop://auth/refresh", "--show-pet"}, {}},
      {{"prog", "--show-pet", "veltrix-desktop://auth/refresh"}, {}},
      {{"prog"}, {}},
      {{}, {}},
      {{"prog", "https://example.org/"}, {}},
      {{"prog", "not a url"}, {}},
  };
  for (const auto& [args, links] : cases) {
    std::vector<std::string> got;
    for (const auto& url : start_links(args, schemes)) got.push_back(platform::url::href(url));
    // The message names the first real argument, or is empty when there is none.
    EXPECT_EQ(got, links) << (args.size() > 1 ? args[1] : "");
  }
}

}  // namespace
}  // namespace shell
