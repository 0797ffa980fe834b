#pragma once

// A transparent window on a screen without a compositing manager shows its
// transparent parts as an opaque (black) box. Cut to what it paints, it
// shows only those pixels of its page that are mostly opaque.

#include <gtk/gtk.h>

namespace shell {

// For a realized top-level window: while the screen is not composited, its
// X bounding shape follows what the window paints (nothing until it first
// paints); with a compositor it has no shape. Follows a compositor that
// starts or stops. Does nothing where the window is not an X11 window.
void cut_to_paint(GtkWidget* window);

}  // namespace shell
