#pragma once

// Sizes a window is built with on a monitor smaller than it asks for.

#include "shell/window_attributes.h"

namespace shell {

// What the window manager's frame adds on each side, in logical pixels.
struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  bool operator==(const FrameExtents&) const = default;
};

// The monitor, its work area and the frame are in logical pixels.
// The attributes with the initial and minimum inner sizes lowered, where
// they are larger, to what the work area holds with the frame around it
// (at least 1 px). A centred window whose frame would then leave the work
// area where it is centred on the monitor is placed centred in the work
// area instead (physical pixels at `scale`). Everything that fits stays.
WindowAttributes fit_to_work_area(WindowAttributes a, const PixelArea& monitor, const PixelArea& work_area,
                                  const FrameExtents& frame, int scale);

}  // namespace shell
