/*
 * Tests where the pet window goes and how it is kept up. pet_on_screen needs at least 48 by 48
 * pixels of overlap with a single monitor. pet_corner_position puts the window 24 pixels in from
 * the bottom-right of the monitor chosen by pet_target_monitor. ensure_pet_window builds a missing
 * window, restores a minimised one, asserts always-on-top and skip-taskbar, moves an off-screen
 * window to the corner, shows it without activating, stores its X11 id in PET_NATIVE_WINDOW and
 * focuses it on request. show_pet, hide_pet and wake_pet set PET_ENABLED and the heartbeat around
 * those calls.
 */
#include "pet/pet_window.h"

#include <gtest/gtest.h>

#include "pet/pet_commands.h"
#include "pet/pet_placement.h"
#include "pet/pet_state.h"
#include "pet/wake_pet.h"
#include "pet/window_fake.h"
#include "platform/clock/clock.h"

namespace veltrix {
namespace {

using shell::PhysicalPosition;
using shell::PhysicalSize;
using testsupport::monitor;

// Position −312,−122 leaves 48 by 48 on screen from the top-left; a 78-wide window at 1890 has 30
// pixels on the first monitor and 48 on the second, and passes only because of the second.
TEST(PetPlacementTest, OnScreenNeedsMoreThan47PixelsOnOneMonitor) {
  const std::vector<shell::Monitor> one{monitor(0, 0, 1920, 1080)};
  const std::vector<shell::Monitor> two{monitor(0, 0, 1920, 1080), monitor(1920, 0, 1280, 1024)};
  struct Case {
    PhysicalPosition position;
    const std::vector<shell::Monitor>* monitors;
    bool on_screen;
    PhysicalSize size{360, 170};
  } cases[] = {
      {{100, 100}, &one, true},
      {{1920 - 48, 1080 - 48}, &one, true},   // 48 x 48 inside
      {{1920 - 47, 100}, &one, false},        // 47 wide
      {{100, 1080 - 47}, &one, false},        // 47 high
      {{-360 + 48, -170 + 48}, &one, true},   // the top-left corner counts the same
      {{-360 + 47, 100}, &one, false},
      {{1920 - 30, 100}, &two, false, {60, 170}},  // 30 px on each monitor, each taken alone
      {{1920 - 30, 100}, &two, true, {78, 170}},   // 30 and 48
      {{1920 + 1280 - 48, 500}, &two, true},  // on the second monitor only
      {{100, 100}, nullptr, false},           // no monitor at all
  };
  const std::vector<shell::Monitor> none;
  for (const auto& c : cases) {
    EXPECT_EQ(pet_on_screen(c.position, c.size, c.monitors ? *c.monitors : none), c.on_screen)
        << c.position.x << "," << c.position.y;
  }
}

TEST(PetPlacementTest, TheCornerIs24PixelsInFromTheTargetMonitorsBottomRight) {
  // −1280 + 1280 − 540 − 24 = −564 and 200 + 1024 − 255 − 24 = 945; the helper makes work area and
  // full area equal here.
  EXPECT_EQ(pet_corner_position(monitor(0, 0, 1920, 1080), {360, 170}), (PhysicalPosition{1536, 886}));
  EXPECT_EQ(pet_corner_position(monitor(-1280, 200, 1280, 1024), {540, 255}), (PhysicalPosition{-564, 945}));
  const std::vector<shell::Monitor> list{monitor(0, 0, 800, 600), monitor(800, 0, 1920, 1080)};
  EXPECT_EQ(pet_target_monitor(list[1], list), list[1]);  // the primary one
  EXPECT_EQ(pet_target_monitor(std::nullopt, list), list[0]);  // no primary: the first
  EXPECT_EQ(pet_target_monitor(list[1], {}), std::nullopt);  // empty list: none
}

class EnsurePetWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::tie(app, fake) = testsupport::geometry_app({"pet"});
    fake->positions["pet"] = {780, 455};
    fake->sizes["pet"] = {360, 170};
    fake->monitors = {monitor(0, 0, 1920, 1080), monitor(1920, 0, 1280, 1024)};
    PET_NATIVE_WINDOW.exchange(0);
  }
  // Everything from the first show onward, which skips the placement calls that vary between
  // cases.
  std::vector<std::string> calls_after_placement() {
    auto calls = fake->recorded();
    auto show = std::find(calls.begin(), calls.end(), "show_without_activating pet");
    return {show, calls.end()};
  }
  shell::AppHandle app;
  std::shared_ptr<testsupport::GeometryFake> fake;
};

// The minimised check comes first and finds false, so no unminimize is sent; focus is the final
// step and only on request.
TEST_F(EnsurePetWindowTest, AnOnScreenWindowStaysAndIsShownWithoutActivationThenFocused) {
  ASSERT_TRUE(ensure_pet_window(app, true));
  EXPECT_EQ(fake->recorded(),
            (std::vector<std::string>{"is_minimized pet", "set_always_on_top pet", "set_skip_taskbar pet",
                                      "outer_position pet", "outer_size pet", "available_monitors",
                                      "show_without_activating pet", "native_handle pet", "set_focus pet"}));
  EXPECT_EQ(PET_NATIVE_WINDOW.load(), fake->handle.id);

  fake->calls.clear();
  ASSERT_TRUE(ensure_pet_window(app, false));
  EXPECT_EQ(calls_after_placement(), (std::vector<std::string>{"show_without_activating pet", "native_handle pet"}));
}

TEST_F(EnsurePetWindowTest, AnOffScreenWindowGoesToTheCornerOfThePrimaryOrFirstMonitor) {
  struct Case {
    std::optional<shell::Monitor> primary;
    PhysicalPosition expected;
  } cases[] = {
      {monitor(1920, 0, 1280, 1024), {1920 + 1280 - 360 - 24, 1024 - 170 - 24}},
      {std::nullopt, {1536, 886}},
  };
  for (const auto& c : cases) {
    // At 1873,980 the window has 47 pixels of width on the first monitor and 44 of height on the
    // second, so it is off-screen; the primary gives 2816,830 and, with none, the first monitor
    // gives 1536,886.
    fake->positions["pet"] = {1920 - 47, 980};  // 47 px wide on the first, 44 px high on the second
    fake->primary = c.primary;
    ASSERT_TRUE(ensure_pet_window(app, false));
    EXPECT_EQ(fake->positions["pet"], c.expected);
  }
}

// With no monitors, the window is centred and shown right after, without an explicit move.
TEST_F(EnsurePetWindowTest, WithNoMonitorTheWindowIsCentredAndShown) {
  fake->monitors.clear();
  fake->positions["pet"] = {-5000, -5000};
  ASSERT_TRUE(ensure_pet_window(app, false));
  auto calls = fake->recorded();
  auto centre = std::find(calls.begin(), calls.end(), "center pet");
  ASSERT_NE(centre, calls.end());
  EXPECT_EQ(*(centre + 1), "show_without_activating pet");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "set_position pet"), 0);
}

// A failed position, size or monitor read skips placement but the window is still shown and the
// call succeeds.
TEST_F(EnsurePetWindowTest, AFailedReadLeavesTheWindowWhereItIsAndStillShowsIt) {
  fake->positions["pet"] = {-5000, -5000};
  for (const char* failing : {"outer_position pet", "outer_size pet", "available_monitors"}) {
    fake->failures = {{failing, "no answer"}};
    fake->calls.clear();
    ASSERT_TRUE(ensure_pet_window(app, false)) << failing;
    auto calls = fake->recorded();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "set_position pet"), 0) << failing;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "show_without_activating pet"), 1) << failing;
  }
  // A failed move or primary question only ends the placement.
  fake->failures = {{"primary_monitor", "no answer"}, {"set_position pet", "cannot move"}};
  EXPECT_TRUE(ensure_pet_window(app, false));
}

// focus must be true for set_focus to be reached; each failure returns the backend's text
// unchanged.
TEST_F(EnsurePetWindowTest, FailuresReturnTheFrameworkText) {
  struct Case {
    std::string failing;
    bool focus;
  } cases[] = {{"set_always_on_top pet", false}, {"set_skip_taskbar pet", false},
               {"show_without_activating pet", false}, {"native_handle pet", false}, {"set_focus pet", true}};
  for (const auto& c : cases) {
    fake->failures = {{c.failing, "boom: " + c.failing}};
    auto r = ensure_pet_window(app, c.focus);
    ASSERT_FALSE(r) << c.failing;
    EXPECT_EQ(r.error(), "boom: " + c.failing);
  }
  fake->failures.clear();
  fake->minimized = true;
  fake->failures = {{"unminimize pet", "cannot restore"}};
  EXPECT_EQ(ensure_pet_window(app, false).error(), "cannot restore");
  // A failed minimised question is ignored.
  fake->failures = {{"is_minimized pet", "no answer"}};
  EXPECT_TRUE(ensure_pet_window(app, false));
}

// A Wayland handle fails with fixed text before the focus step, even though focus was asked for.
TEST_F(EnsurePetWindowTest, AHandleThatIsNotAnX11WindowFails) {
  fake->handle = {shell::NativeHandle::Kind::Wayland, 0};
  auto r = ensure_pet_window(app, true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the pet window has no X11 window handle");
  auto calls = fake->recorded();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "set_focus pet"), 0);
}

// A missing window is built before the minimised check, so a new window that reports minimised is
// restored. It starts hidden and centred, and placement then shows it.
TEST_F(EnsurePetWindowTest, AMissingWindowIsBuiltCentredAndHiddenThenShown) {
  fake->labels.clear();
  fake->minimized = true;
  ASSERT_TRUE(ensure_pet_window(app, false));
  auto calls = fake->recorded();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0], "build_window pet");
  EXPECT_EQ(calls[1], "is_minimized pet");
  EXPECT_EQ(calls[2], "unminimize pet");
  auto a = pet_window_attributes();
  EXPECT_EQ(a.url, "index.html?view=pet");
  EXPECT_EQ(a.title, "Veltrix Assistant");
  EXPECT_EQ(a.inner_size, (shell::LogicalSize{360, 170}));
  EXPECT_EQ(a.min_inner_size, (shell::LogicalSize{320, 128}));
  EXPECT_TRUE(a.transparent && a.cut_to_paint && a.always_on_top && a.skip_taskbar && a.centered);
  EXPECT_FALSE(a.resizable || a.visible || a.decorations || a.shadow || a.background_throttling);
  EXPECT_EQ(a.compositing, shell::Compositing::On);

  fake->labels.clear();
  fake->failures = {{"build_window pet", "cannot build"}};
  EXPECT_EQ(ensure_pet_window(app, false).error(), "cannot build");
}

class PetCommandsTest : public EnsurePetWindowTest {
 protected:
  void TearDown() override {
    platform::clock::set_for_tests(std::nullopt);
    PET_ENABLED.exchange(false);
    LAST_PET_HEARTBEAT.exchange(0);
  }
};

TEST_F(PetCommandsTest, ShowPetEnablesStampsAndEnsuresWithFocus) {
  platform::clock::set_for_tests(platform::clock::TimePoint{std::chrono::milliseconds(1'765'000'000'900)});
  ASSERT_TRUE(show_pet(app));
  EXPECT_TRUE(PET_ENABLED.load());
  // 1765000000900 ms is stored as whole seconds, 1765000000.
  EXPECT_EQ(LAST_PET_HEARTBEAT.load(), 1'765'000'000u);
  EXPECT_EQ(fake->recorded().back(), "set_focus pet");

  // The statics are set even when the window fails; before 1970 the stamp is 0.
  PET_ENABLED.exchange(false);
  // PET_ENABLED and the heartbeat are set before the window is ensured, so a failed show still
  // leaves them set; a pre-1970 clock stamps 0.
  platform::clock::set_for_tests(platform::clock::TimePoint{} - std::chrono::hours(1));
  fake->failures = {{"show_without_activating pet", "cannot map"}};
  EXPECT_EQ(show_pet(app).error(), "cannot map");
  EXPECT_TRUE(PET_ENABLED.load());
  EXPECT_EQ(LAST_PET_HEARTBEAT.load(), 0u);
}

// The flag is cleared before the hide call, so it stays false when hiding fails; with no window,
// hide succeeds.
TEST_F(PetCommandsTest, HidePetClearsTheFlagFirst) {
  PET_ENABLED.exchange(true);
  ASSERT_TRUE(hide_pet(app));
  EXPECT_FALSE(PET_ENABLED.load());
  EXPECT_EQ(fake->recorded(), std::vector<std::string>{"hide pet"});

  PET_ENABLED.exchange(true);
  fake->failures = {{"hide pet", "cannot hide"}};
  EXPECT_EQ(hide_pet(app).error(), "cannot hide");
  EXPECT_FALSE(PET_ENABLED.load());

  PET_ENABLED.exchange(true);
  fake->labels.clear();
  EXPECT_TRUE(hide_pet(app));  // no window is a success
  EXPECT_FALSE(PET_ENABLED.load());
}

// wake_pet drops window errors, such as the failed focus, and its last call emits "enable" on the
// tray-command event.
TEST_F(PetCommandsTest, WakePetShowsWithFocusAndSendsEnable) {
  fake->failures = {{"set_focus pet", "no focus"}};  // dropped
  wake_pet(app);
  EXPECT_TRUE(PET_ENABLED.load());
  EXPECT_NE(LAST_PET_HEARTBEAT.load(), 0u);
  ASSERT_EQ(fake->emitted.size(), 1u);
  EXPECT_EQ(fake->emitted[0].first, "veltrix://tray-command");
  EXPECT_EQ(fake->emitted[0].second, "enable");
  EXPECT_EQ(fake->recorded().back(), "emit");
}

}  // namespace
}  // namespace veltrix
