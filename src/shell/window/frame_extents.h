#pragma once

// The frame the window manager puts around a decorated window, asked of it
// before any window of ours is shown.

#include <gtk/gtk.h>

#include <optional>

#include "shell/window/window_fit.h"

namespace shell {

// Logical pixels on each side; none where the window manager does not
// answer _NET_REQUEST_FRAME_EXTENTS in time (or the display is not X11).
std::optional<FrameExtents> ask_frame_extents(GdkDisplay* display, int scale);

}  // namespace shell
