/*
 * Picks the monitor a window will go on and hands its bounds, work area and scale, plus the frame
 * extents for a decorated window, to fit_to_work_area.
 */
#include "shell/window/monitor_fit.h"

#include <algorithm>

#include "shell/window/frame_extents.h"
#include "shell/window/window_fit.h"

namespace shell {

namespace {

GdkMonitor* monitor_for(const WindowAttributes& a, GdkDisplay* display) {
  if (a.position && !a.centered) {
    // Physical pixels; monitors are looked up in logical ones.
    int scale = 1;
    if (GdkMonitor* first = gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr) {
      scale = std::max(1, gdk_monitor_get_scale_factor(first));
    }
    // Converted with the first monitor's scale: a position of (3840, 0) at scale 2 looks up the
    // point (1920, 0).
    return gdk_display_get_monitor_at_point(display, a.position->x / scale, a.position->y / scale);
  }
  if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
  return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

PixelArea area_of(const GdkRectangle& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

WindowAttributes fitted_to_monitor(const WindowAttributes& a, GdkDisplay* display) {
  // With no display or no monitor, the attributes come back as they were.
  if (!display) return a;
  GdkMonitor* monitor = monitor_for(a, display);
  if (!monitor) return a;
  GdkRectangle bounds, work;
  gdk_monitor_get_geometry(monitor, &bounds);
  gdk_monitor_get_workarea(monitor, &work);
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  FrameExtents frame;
  // A window manager that does not answer gives a default FrameExtents.
  if (a.decorations) frame = ask_frame_extents(display, scale).value_or(FrameExtents{});
  return fit_to_work_area(a, area_of(bounds), area_of(work), frame, scale);
}

}  // namespace shell
