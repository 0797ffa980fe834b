/*
 * Tests pet_keep_alive_tick, which runs only while PET_ENABLED is set. Each tick shows the pet
 * without activating it. A missing heartbeat, or one at least 45 seconds old, also destroys and
 * rebuilds the window and stamps the heartbeat with the current time. An off-screen pet is moved
 * back to the corner. The clock comes from platform::clock::set_for_tests and is reset in
 * TearDown, so cases do not leak into each other.
 */
#include "pet/pet_watchdog.h"

#include <gtest/gtest.h>

#include "pet/pet_state.h"
#include "pet/window_fake.h"
#include "platform/clock/clock.h"

namespace veltrix {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t NOW = 1'765'000'000;

class KeepAliveTickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::tie(app, fake) = testsupport::geometry_app({"pet"});
    // The pet starts fully on the one 1920x1080 monitor, so only the tick's own decisions move it.
    fake->positions["pet"] = {780, 455};
    fake->sizes["pet"] = {360, 170};
    fake->monitors = {testsupport::monitor(0, 0, 1920, 1080)};
    PET_ENABLED.exchange(true);
    PET_NATIVE_WINDOW.exchange(0);
  }
  void TearDown() override {
    platform::clock::set_for_tests(std::nullopt);
    PET_ENABLED.exchange(false);
    LAST_PET_HEARTBEAT.exchange(0);
  }
  void clock_at(std::int64_t secs) {
    platform::clock::set_for_tests(platform::clock::TimePoint{std::chrono::seconds(secs)});
  }
  long count(const std::string& call) {
    auto calls = fake->recorded();
    return std::count(calls.begin(), calls.end(), call);
  }
  shell::AppHandle app;
  std::shared_ptr<testsupport::GeometryFake> fake;
};

// Age 44 keeps the window and 45 rebuilds it; a heartbeat in the future counts as age 0. With a
// clock before 1970, now reads as 0, so heartbeat 5 is not rebuilt, while heartbeat 0 still means
// none and is rebuilt with stamp 0.
TEST_F(KeepAliveTickTest, AFreshHeartbeatOnlyReassertsTheWindowAndAnOldOneRebuildsIt) {
  struct Case {
    std::uint64_t last;
    std::int64_t now;
    bool rebuilt;
    std::uint64_t heartbeat_after;
  } cases[] = {
      {NOW - 44, NOW, false, NOW - 44},
      {NOW + 100, NOW, false, NOW + 100},  // a heartbeat in the future: age 0
      {NOW - 45, NOW, true, NOW},
      {NOW - 4000, NOW, true, NOW},
      {0, NOW, true, NOW},          // none yet
      {5, -3600, false, 5},         // the clock reads before 1970: only re-asserted
      {0, -3600, true, 0},          // and with no heartbeat it is rebuilt, stamped 0
  };
  for (const auto& c : cases) {
    fake->calls.clear();
    fake->labels = {"pet"};
    LAST_PET_HEARTBEAT.exchange(c.last);
    clock_at(c.now);
    pet_keep_alive_tick(app);
    EXPECT_EQ(count("destroy pet"), c.rebuilt ? 1 : 0) << c.last << " " << c.now;
    EXPECT_EQ(count("build_window pet"), c.rebuilt ? 1 : 0) << c.last << " " << c.now;
    EXPECT_EQ(count("show_without_activating pet"), 1) << c.last << " " << c.now;
    EXPECT_EQ(count("set_focus pet"), 0);
    EXPECT_EQ(LAST_PET_HEARTBEAT.load(), c.heartbeat_after) << c.last << " " << c.now;
  }
}

// A failed destroy leaves the old window to be shown, and a failed build leaves no window; either
// way the heartbeat is stamped, so the next tick does not retry at once.
TEST_F(KeepAliveTickTest, ARebuildGoesOnWhenTheDestroyOrTheBuildFails) {
  LAST_PET_HEARTBEAT.exchange(0);
  clock_at(NOW);
  fake->failures = {{"destroy pet", "cannot destroy"}};
  pet_keep_alive_tick(app);
  EXPECT_EQ(count("show_without_activating pet"), 1);  // the old window is ensured
  EXPECT_EQ(LAST_PET_HEARTBEAT.load(), NOW);

  fake->failures = {{"build_window pet", "cannot build"}};
  LAST_PET_HEARTBEAT.exchange(0);
  pet_keep_alive_tick(app);
  EXPECT_TRUE(fake->labels.empty());
  EXPECT_EQ(LAST_PET_HEARTBEAT.load(), NOW);
}

// The corner is 1920 − 360 − 24 = 1536 and 1080 − 170 − 24 = 886.
TEST_F(KeepAliveTickTest, AnOffScreenPetReturnsToTheCorner) {
  LAST_PET_HEARTBEAT.exchange(NOW - 10);
  clock_at(NOW);
  fake->positions["pet"] = {-2000, 300};
  pet_keep_alive_tick(app);
  EXPECT_EQ(fake->positions["pet"], (shell::PhysicalPosition{1536, 886}));
}

TEST_F(KeepAliveTickTest, ATickAfterHidePetTouchesNothing) {
  PET_ENABLED.exchange(false);
  pet_keep_alive_tick(app);
  EXPECT_TRUE(fake->recorded().empty());
}

}  // namespace
}  // namespace veltrix
