#pragma once

// A window's sizes fitted, before it is built, to the monitor it goes on.

#include <gtk/gtk.h>

#include "shell/window_attributes.h"

namespace shell {

// The monitor at the window's position, or for a window placed otherwise
// the primary one (else the first); its work area and, for a decorated
// window, the window manager's frame (fit_to_work_area).
WindowAttributes fitted_to_monitor(const WindowAttributes& a, GdkDisplay* display);

}  // namespace shell
