/*
 * Tests the pet's mouse hit regions from logical rects to click-through. to_physical_hit_regions
 * scales the page's rects to physical pixels, grows them outward and drops empty or non-finite
 * ones. ignores_cursor_at says a pointer outside every rect passes through the window.
 * set_pet_hit_regions stores the converted list in the shared PET_HIT_REGIONS and makes the window
 * take the mouse. The pet_hit_test poll reads the pointer through a PointerSource and changes
 * click-through only when its decision changes. Tests share the globals PET_ENABLED,
 * PET_NATIVE_WINDOW, PET_CLICK_THROUGH and PET_HIT_REGIONS, so the fixture resets them around each
 * test.
 */
#include "pet/hit_regions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pet/pet_hit_test.h"
#include "pet/pet_state.h"
#include "pet/pet_watchdog.h"
#include "pet/window_fake.h"
#include "shell/command.h"

namespace veltrix {
namespace {

using platform::json::Value;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// The expected values fit a 28-logical-pixel margin on each side, scaled, with left and top
// floored and right and bottom ceiled: at scale 1.25, x 10.2 gives 12.75 − 35 = −22.25, which
// becomes −23, and the right edge 30.2 × 1.25 + 35 = 72.75 becomes 73.
TEST(HitRegionConversionTest, GrowsScalesOutwardsAndDropsEmptyOrNonFiniteRects) {
  struct Case {
    std::vector<PetHitRegionRect> rects;
    double scale;
    std::vector<PhysicalHitRect> expected;
  } cases[] = {
      {{{100, 100, 10, 10}}, 1.5, {{108, 108, 207, 207}}},
      {{{10.2, 0, 20, 20}}, 1.25, {{-23, -35, 73, 60}}},
      {{}, 1, {}},
      // Width 0, a negative height and non-finite values are dropped; the rest keep their order.
      {{{0, 0, 0, 5}, {1, 1, 1, 1}, {0, 0, 5, -1}, {NaN, 0, 1, 1}, {0, Inf, 1, 1}, {0, 0, Inf, 1}, {0, 0, 1, NaN},
        {2, 2, 2, 2}},
       1,
       {{-27, -27, 30, 30}, {-26, -26, 32, 32}}},
      // Saturation at both ends, and a NaN product counts 0.
      {{{-3e9, 0, 1e10, 1}}, 1, {{std::numeric_limits<std::int32_t>::min(), -28, std::numeric_limits<std::int32_t>::max(), 29}}},
      {{{0, 0, 1, 1}}, NaN, {{0, 0, 0, 0}}},
  };
  // A NaN scale makes every product count as 0, giving the all-zero rect, and values beyond int32
  // saturate to its limits instead of wrapping.
  for (const auto& c : cases) EXPECT_EQ(to_physical_hit_regions(c.rects, c.scale), c.expected);
}

// Rects are half-open: left and top edges are inside, while right and bottom are outside, as
// (30,25) and (15,40) show; a point inside any one rect is enough.
TEST(HitRegionConversionTest, RightAndBottomEdgesAreOutside) {
  std::vector<PhysicalHitRect> rects{{10, 20, 30, 40}, {100, 100, 110, 110}};
  struct Case {
    std::int32_t cx, cy;
    bool ignore;
  } cases[] = {{10, 20, false}, {29, 39, false}, {30, 25, true}, {15, 40, true}, {9, 25, true}, {105, 109, false}};
  for (const auto& c : cases) EXPECT_EQ(ignores_cursor_at(rects, c.cx, c.cy), c.ignore) << c.cx << "," << c.cy;
  // true means the window lets the pointer through, so an empty list never ignores the cursor.
  EXPECT_FALSE(ignores_cursor_at({}, 5000, 5000));  // an empty list takes the mouse everywhere
}

// Wraps the JSON array in a {"rects": …} object so it is read the same way as the real command
// argument, including its error prefix.
Outcome<std::vector<PetHitRegionRect>> read_rects(const char* json) {
  auto args = platform::json::parse(std::string(R"({"rects":)") + json + "}");
  if (!args) return fail(args.error());
  return shell::command_arg<std::vector<PetHitRegionRect>>("set_pet_hit_regions", *args, "rects");
}

TEST(HitRegionReaderTest, ObjectsAndFourValueArraysOfNumbers) {
  // Objects may list keys in any order and carry unknown keys, even nested ones, and four-value
  // arrays read as x, y, width, height; a huge integer is kept as a double.
  auto read = read_rects(R"([{"height":4,"x":1,"y":-2,"width":3.5,"extra":[1,{"a":null}]},[1,2,3,4],[0.5,-1,18446744073709551615,0]])");
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), 3u);
  EXPECT_EQ((*read)[0].x, 1);
  EXPECT_EQ((*read)[0].y, -2);
  EXPECT_EQ((*read)[0].width, 3.5);
  EXPECT_EQ((*read)[0].height, 4);
  EXPECT_EQ((*read)[1].height, 4);
  EXPECT_EQ((*read)[2].width, 18446744073709551615.0);
}

// A single bad element fails the whole list; too short and too long arrays report different texts.
TEST(HitRegionReaderTest, OneBadElementRejectsTheCallWithTheReadersText) {
  const std::string prefix = "invalid args `rects` for command `set_pet_hit_regions`: ";
  struct Case {
    const char* json;
    std::string error;
  } cases[] = {
      {R"([[1,2,3]])", "invalid length 3, expected struct PetHitRegionRect with 4 elements"},
      {R"([[1,2,3,4],[1,2,3,4,5]])", "invalid length 5, expected fewer elements in array"},
      {R"(["x"])", "invalid type: string \"x\", expected struct PetHitRegionRect"},
      {R"([5])", "invalid type: integer `5`, expected struct PetHitRegionRect"},
      {R"([{"y":1,"width":1,"height":1}])", "missing field `x`"},
      {R"([{"x":1,"y":1,"height":1}])", "missing field `width`"},
      {R"([{"x":1,"y":"1","width":1,"height":1}])", "invalid type: string \"1\", expected f64"},
      {R"([[1,null,1,1]])", "invalid type: null, expected f64"},
      {R"({"x":1})", "invalid type: map, expected a sequence"},
  };
  for (const auto& c : cases) {
    auto read = read_rects(c.json);
    ASSERT_FALSE(read) << c.json;
    EXPECT_EQ(read.error(), prefix + c.error) << c.json;
  }
}

// The pointer where a test puts it.
struct FakePointer : shell::PointerSource {
  // Reset means the pointer query failed. asked records each window id the poll queried, so tests
  // can count queries.
  std::optional<shell::PointerInWindow> at;
  mutable std::vector<std::uint64_t> asked;
  std::optional<shell::PointerInWindow> pointer_in(std::uint64_t window) const override {
    asked.push_back(window);
    return at;
  }
};

class HitTestTest : public ::testing::Test {
 protected:
  // Scale 1.5 makes 100,100,10,10 become 108..207; the native window id 77 lets the poll run.
  void SetUp() override {
    std::tie(app, fake) = testsupport::geometry_app({"pet"});
    fake->scale = 1.5;
    PET_ENABLED.exchange(true);
    PET_NATIVE_WINDOW.exchange(77);
    PET_CLICK_THROUGH.exchange(false);
    std::lock_guard lock(PET_HIT_REGIONS.mutex);
    PET_HIT_REGIONS.rects.clear();
    PET_HIT_REGIONS.poisoned = false;
  }
  void TearDown() override {
    PET_ENABLED.exchange(false);
    PET_NATIVE_WINDOW.exchange(0);
    LAST_PET_HEARTBEAT.exchange(0);
    std::lock_guard lock(PET_HIT_REGIONS.mutex);
    PET_HIT_REGIONS.poisoned = false;
    PET_HIT_REGIONS.rects.clear();
  }
  std::vector<PhysicalHitRect> stored() {
    std::lock_guard lock(PET_HIT_REGIONS.mutex);
    return PET_HIT_REGIONS.rects;
  }
  // The first point is 1000,500 plus the offset and the second is 1000,500, so tests compare cx,
  // cy directly with the stored physical rects.
  void point_at(std::int32_t cx, std::int32_t cy) { pointer.at = shell::PointerInWindow{{1000 + cx, 500 + cy}, {1000, 500}}; }
  // Counts click-through commands sent to the pet window, which is how tests see a changed
  // decision.
  long commands() {
    auto calls = fake->recorded();
    return std::count(calls.begin(), calls.end(), "set_ignore_cursor_events pet");
  }
  shell::AppHandle app;
  std::shared_ptr<testsupport::GeometryFake> fake;
  FakePointer pointer;
};

// A successful set turns click-through off, and it asks for the scale before sending the window
// command.
TEST_F(HitTestTest, SetStoresPhysicalRectsAndLetsTheWindowTakeTheMouse) {
  PET_CLICK_THROUGH.exchange(true);
  ASSERT_TRUE(set_pet_hit_regions(app, {{100, 100, 10, 10}}));
  EXPECT_EQ(stored(), (std::vector<PhysicalHitRect>{{108, 108, 207, 207}}));
  EXPECT_FALSE(PET_CLICK_THROUGH.load());
  EXPECT_EQ(fake->recorded(), (std::vector<std::string>{"scale_factor pet", "set_ignore_cursor_events pet"}));

  // A failed window command is returned; the new list stays.
  fake->failures = {{"set_ignore_cursor_events pet", "window gone"}};
  // The empty list is already stored when the window command fails, so the stored list and the
  // window can disagree until the next set.
  EXPECT_EQ(set_pet_hit_regions(app, {}).error(), "window gone");
  EXPECT_TRUE(stored().empty());
}

// A failed scale read, a poisoned region store and a missing pet window each return an error
// before the stored list is replaced.
TEST_F(HitTestTest, SetFailuresLeaveTheStoredListAsItWas) {
  ASSERT_TRUE(set_pet_hit_regions(app, {{100, 100, 10, 10}}));
  const auto before = stored();
  fake->failures = {{"scale_factor pet", "no scale"}};
  EXPECT_EQ(set_pet_hit_regions(app, {}).error(), "no scale");
  fake->failures.clear();
  {
    std::lock_guard lock(PET_HIT_REGIONS.mutex);
    PET_HIT_REGIONS.poisoned = true;
  }
  EXPECT_EQ(set_pet_hit_regions(app, {}).error(), "桌面助手点击区域暂时不可用");
  {
    std::lock_guard lock(PET_HIT_REGIONS.mutex);
    PET_HIT_REGIONS.poisoned = false;
  }
  fake->labels.clear();
  EXPECT_EQ(set_pet_hit_regions(app, {}).error(), "找不到桌面助手窗口");
  EXPECT_EQ(stored(), before);
}

// Two polls at the right edge send one command, because the second finds the decision unchanged;
// all four polls query window 77.
TEST_F(HitTestTest, ThePollSendsAWindowCommandOnlyWhenTheDecisionChanges) {
  ASSERT_TRUE(set_pet_hit_regions(app, {{100, 100, 10, 10}}));  // 108..207 at scale 1.5
  fake->calls.clear();
  point_at(150, 150);
  pet_hit_test(app, pointer);  // over the pet: it already takes the mouse
  EXPECT_EQ(commands(), 0);
  point_at(207, 150);  // the right edge is outside
  pet_hit_test(app, pointer);
  pet_hit_test(app, pointer);
  EXPECT_TRUE(PET_CLICK_THROUGH.load());
  EXPECT_EQ(commands(), 1);
  point_at(206, 206);
  pet_hit_test(app, pointer);
  EXPECT_FALSE(PET_CLICK_THROUGH.load());
  EXPECT_EQ(commands(), 2);
  EXPECT_EQ(pointer.asked, (std::vector<std::uint64_t>(4, 77)));

  // A failed command puts the old decision back, so the next poll tries again.
  fake->failures = {{"set_ignore_cursor_events pet", "window gone"}};
  // After the failure the flag is back to false, so the next poll sees a change again; the count
  // of four includes the failed attempt.
  point_at(0, 0);
  pet_hit_test(app, pointer);
  EXPECT_FALSE(PET_CLICK_THROUGH.load());
  fake->failures.clear();
  pet_hit_test(app, pointer);
  EXPECT_TRUE(PET_CLICK_THROUGH.load());
  EXPECT_EQ(commands(), 4);
}

// After the first poll at each point, a hundred more post nothing to the main thread; going back
// inside posts exactly once.
TEST_F(HitTestTest, APollThatChangesNothingNeverReachesTheMainThread) {
  ASSERT_TRUE(set_pet_hit_regions(app, {{100, 100, 10, 10}}));  // 108..207 at scale 1.5
  for (auto [cx, cy] : {std::pair{150, 150}, std::pair{0, 0}}) {
    point_at(cx, cy);
    pet_hit_test(app, pointer);  // the one that may change the window
    fake->posts = 0;
    for (int i = 0; i < 100; ++i) pet_hit_test(app, pointer);
    EXPECT_EQ(fake->posts, 0) << cx << "," << cy;
  }
  point_at(150, 150);
  pet_hit_test(app, pointer);
  EXPECT_EQ(fake->posts, 1);  // a change goes to the main thread, once
}

// Disabled and windowless polls stop before the pointer query; the poisoned and failed-pointer
// polls reach it, which gives the two asks.
TEST_F(HitTestTest, ThePollDoesNothingWhenItCannotDecide) {
  ASSERT_TRUE(set_pet_hit_regions(app, {{100, 100, 10, 10}}));
  fake->calls.clear();
  point_at(0, 0);
  PET_ENABLED.exchange(false);  // disabled
  pet_hit_test(app, pointer);
  PET_ENABLED.exchange(true);
  PET_NATIVE_WINDOW.exchange(0);  // no pet window
  pet_hit_test(app, pointer);
  PET_NATIVE_WINDOW.exchange(77);
  {
    std::lock_guard lock(PET_HIT_REGIONS.mutex);
    PET_HIT_REGIONS.poisoned = true;
  }
  pet_hit_test(app, pointer);  // poisoned
  {
    std::lock_guard lock(PET_HIT_REGIONS.mutex);
    PET_HIT_REGIONS.poisoned = false;
  }
  pointer.at.reset();  // the pointer query failed
  pet_hit_test(app, pointer);
  EXPECT_EQ(commands(), 0);
  EXPECT_FALSE(PET_CLICK_THROUGH.load());
  EXPECT_EQ(pointer.asked.size(), 2u);
}

// The tick resets the flag to false, so the poll at 0,0 finds a change and sends one command to
// make the new window pass the pointer through.
TEST_F(HitTestTest, APetWindowRebuiltForASilentPageIsDecidedAfreshByTheNextPoll) {
  ASSERT_TRUE(set_pet_hit_regions(app, {{100, 100, 10, 10}}));  // 108..207 at scale 1.5
  point_at(0, 0);
  pet_hit_test(app, pointer);
  ASSERT_TRUE(PET_CLICK_THROUGH.load());  // the old window lets the pointer through

  // No heartbeat: the tick destroys the window and builds a fresh one, which
  // takes the mouse everywhere; its page never reports any regions.
  LAST_PET_HEARTBEAT.exchange(0);
  pet_keep_alive_tick(app);
  ASSERT_EQ(std::count(fake->calls.begin(), fake->calls.end(), "build_window pet"), 1);
  EXPECT_FALSE(PET_CLICK_THROUGH.load());
  fake->calls.clear();
  pet_hit_test(app, pointer);
  EXPECT_EQ(commands(), 1);
  EXPECT_TRUE(PET_CLICK_THROUGH.load());
}

}  // namespace
}  // namespace veltrix
