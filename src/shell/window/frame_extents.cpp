/*
 * Learns the window manager's frame ahead of time: it creates a probe window that is never shown,
 * asks for the probe's frame extents with an EWMH client message, and polls the probe's
 * _NET_FRAME_EXTENTS property until it appears or a short wait ends. X errors met on the way are
 * trapped and dropped.
 */
#include "shell/window/frame_extents.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#endif

#include <chrono>
#include <cstring>
#include <thread>

namespace shell {

#ifdef GDK_WINDOWING_X11

namespace {

constexpr auto ANSWER_WITHIN = std::chrono::milliseconds(250);

// Accepts only four 32-bit CARDINALs, which Xlib hands back as longs; any other shape or a missing
// property gives none.
std::optional<FrameExtents> read_extents(Display* d, ::Window w, Atom property, int scale) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<FrameExtents> out;
  if (XGetWindowProperty(d, w, property, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      type == XA_CARDINAL && format == 32 && count == 4) {
    const auto* v = reinterpret_cast<const long*>(data);
    // Rounds up from device pixels: 5 at scale 2 gives 3.
    auto logical = [scale](long px) { return static_cast<int>((px + scale - 1) / scale); };
    out = FrameExtents{logical(v[0]), logical(v[1]), logical(v[2]), logical(v[3])};
  }
  if (data) XFree(data);
  return out;
}

}  // namespace

std::optional<FrameExtents> ask_frame_extents(GdkDisplay* display, int scale) {
  if (!GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  GdkScreen* screen = gdk_display_get_default_screen(display);
  // Without the window manager's support nothing would answer, so the wait is skipped.
  if (!gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"))) {
    return std::nullopt;
  }
  Display* d = gdk_x11_display_get_xdisplay(display);
  ::Window root = DefaultRootWindow(d);
  gdk_x11_display_error_trap_push(display);
  // A window of the kind asked about (a normal, decorated one), never shown.
  ::Window probe = XCreateSimpleWindow(d, root, 0, 0, 100, 100, 0, 0, 0);
  Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = probe;
  event.xclient.message_type = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
  event.xclient.format = 32;
  // Sent to the root with the redirect and notify masks, as EWMH asks for client messages; XSync
  // makes sure the message has gone out before polling starts.
  XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(d, False);
  std::optional<FrameExtents> out;
  // Reads once, then again every 2 milliseconds, until the extents appear or 250 milliseconds
  // pass; the condition assigns out, so it holds the last read.
  for (auto until = std::chrono::steady_clock::now() + ANSWER_WITHIN;
       !(out = read_extents(d, probe, extents, scale)) && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  XDestroyWindow(d, probe);
  gdk_x11_display_error_trap_pop_ignored(display);
  return out;
}

#else

std::optional<FrameExtents> ask_frame_extents(GdkDisplay*, int) { return std::nullopt; }

#endif

}  // namespace shell
