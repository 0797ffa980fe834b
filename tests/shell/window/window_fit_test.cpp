#include "shell/window/window_fit.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

WindowAttributes main_like() {
  WindowAttributes a;
  a.inner_size = {1280, 820};
  a.min_inner_size = LogicalSize{960, 640};
  a.centered = true;
  return a;
}

TEST(WindowFitTest, SizesAreLoweredToTheWorkAreaWithTheFrameAndKeptWhereTheyFit) {
  const FrameExtents openbox{1, 1, 21, 4};
  struct Case {
    const char* name;
    PixelArea monitor, work;
    FrameExtents frame;
    LogicalSize inner, min;
  };
  const Case cases[] = {
      {"1920x1080 holds both", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, openbox, {1280, 820}, {960, 640}},
      {"800x600 lowers both", {0, 0, 800, 600}, {0, 0, 800, 600}, openbox, {798, 575}, {798, 575}},
      {"1093x614 lowers the height", {0, 0, 1093, 614}, {0, 0, 1093, 614}, openbox, {1091, 589}, {960, 589}},
      {"a panel takes from the work area", {0, 0, 1366, 768}, {0, 32, 1366, 736}, openbox, {1280, 711}, {960, 640}},
      {"no frame known", {0, 0, 800, 600}, {0, 0, 800, 600}, {}, {800, 600}, {800, 600}},
      {"exactly fits", {0, 0, 1282, 845}, {0, 0, 1282, 845}, openbox, {1280, 820}, {960, 640}},
      {"a frame wider than the area leaves 1 px", {0, 0, 10, 10}, {0, 0, 10, 10}, {8, 8, 8, 8}, {1, 1}, {1, 1}},
  };
  for (const auto& c : cases) {
    auto fitted = fit_to_work_area(main_like(), c.monitor, c.work, c.frame, 1);
    EXPECT_EQ(fitted.inner_size, c.inner) << c.name;
    EXPECT_EQ(fitted.min_inner_size, c.min) << c.name;
  }

  // Without a minimum, only the initial size; a smaller one stays as it is.
  WindowAttributes small;
  small.inner_size = {320, 380};
  auto fitted = fit_to_work_area(small, {0, 0, 800, 300}, {0, 0, 800, 300}, {}, 1);
  EXPECT_EQ(fitted.inner_size, (LogicalSize{320, 300}));
  EXPECT_FALSE(fitted.min_inner_size);
  // Fractions of a size that fits are kept.
  small.inner_size = {320.5, 170.25};
  EXPECT_EQ(fit_to_work_area(small, {0, 0, 800, 600}, {0, 0, 800, 600}, {}, 1).inner_size, (LogicalSize{320.5, 170.25}));
}

TEST(WindowFitTest, ACentredWindowWhoseFrameWouldLeaveTheWorkAreaIsCentredInIt) {
  const FrameExtents openbox{1, 1, 21, 4};
  // Fits: centred as before, no position.
  auto fits = fit_to_work_area(main_like(), {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, openbox, 1);
  EXPECT_TRUE(fits.centered);
  EXPECT_FALSE(fits.position);

  // At 800x600 the frame's corner would be 1 px and 12 px in, its far
  // edges 1 and 12 px out: it is placed with its frame inside.
  auto small = fit_to_work_area(main_like(), {0, 0, 800, 600}, {0, 0, 800, 600}, openbox, 1);
  EXPECT_FALSE(small.centered);
  EXPECT_EQ(small.position, (PhysicalPosition{0, 0}));

  // A panel at the top: below it; at scale 2 in physical pixels.
  auto panel = fit_to_work_area(main_like(), {0, 0, 1366, 768}, {0, 32, 1366, 736}, openbox, 2);
  EXPECT_FALSE(panel.centered);
  EXPECT_EQ(panel.position, (PhysicalPosition{(1366 - 1282) / 2 * 2, 32 * 2}));

  // A window that is not centred keeps its place.
  auto placed = main_like();
  placed.centered = false;
  placed.position = PhysicalPosition{5, 6};
  EXPECT_EQ(fit_to_work_area(placed, {0, 0, 800, 600}, {0, 0, 800, 600}, openbox, 1).position,
            (PhysicalPosition{5, 6}));
}

}  // namespace
}  // namespace shell
