/*
 * Shrinks a window's initial and minimum inner sizes to what the work area holds inside the frame,
 * and replaces a centred placement with an explicit position when the frame, centred on the
 * monitor, would cross the work area's edges.
 */
#include "shell/window/window_fit.h"

#include <algorithm>
#include <cmath>

namespace shell {

namespace {

int whole(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

WindowAttributes fit_to_work_area(WindowAttributes a, const PixelArea& monitor, const PixelArea& work_area,
                                  const FrameExtents& frame, int scale) {
  const double room_width = std::max(1, work_area.width - frame.left - frame.right);
  const double room_height = std::max(1, work_area.height - frame.top - frame.bottom);
  if (a.min_inner_size) {
    // Capped first, so raising inner_size to the minimum below cannot push it past the room.
    a.min_inner_size->width = std::min(a.min_inner_size->width, room_width);
    a.min_inner_size->height = std::min(a.min_inner_size->height, room_height);
  }
  a.inner_size.width = std::min(a.inner_size.width, room_width);
  a.inner_size.height = std::min(a.inner_size.height, room_height);
  if (a.min_inner_size) {
    a.inner_size.width = std::max(a.inner_size.width, a.min_inner_size->width);
    a.inner_size.height = std::max(a.inner_size.height, a.min_inner_size->height);
  }
  if (!a.centered) return a;

  // Centred as a window that is not yet shown is: its frame's corner where
  // its inner size would be centred on the monitor.
  const int outer_width = frame.left + whole(a.inner_size.width) + frame.right;
  const int outer_height = frame.top + whole(a.inner_size.height) + frame.bottom;
  // Centred by inner size, not outer. Example: monitor 1280x800, work area 1280x760 at 0,0, frame
  // top 28, inner 600x730: y is 35, and the frame ends at 35 + 758 = 793, past 760.
  const int x = monitor.x + (monitor.width - whole(a.inner_size.width)) / 2;
  const int y = monitor.y + (monitor.height - whole(a.inner_size.height)) / 2;
  const bool inside = x >= work_area.x && y >= work_area.y && x + outer_width <= work_area.x + work_area.width &&
                      y + outer_height <= work_area.y + work_area.height;
  if (inside) return a;
  a.centered = false;
  // For that example, y is (760 - 758) / 2 = 1, then times scale.
  a.position = PhysicalPosition{(work_area.x + std::max(0, (work_area.width - outer_width) / 2)) * scale,
                                (work_area.y + std::max(0, (work_area.height - outer_height) / 2)) * scale};
  return a;
}

}  // namespace shell
