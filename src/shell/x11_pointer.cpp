/*
 * Answers pointer queries over a private X connection, and can also block until raw pointer motion
 * or a move or resize of one followed window arrives. Events are never read for their content:
 * forget_changes drains the queue, and wait_for_change returns at once while anything is queued,
 * so a caller drains, queries, then waits.
 */
#include "shell/x11_pointer.h"

#include <poll.h>

#include <mutex>

#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/extensions/XInput2.h>
#undef min
#undef max

namespace shell {

namespace {

std::mutex display_mutex;
std::string display_name;

// Takes every error of the probe's own connection, so none reaches the
// process-wide handler that the toolkit installed.
int swallow_error(Display*, xError*, XExtCodes*, int* result) {
  *result = 0;
  return 1;
}

// Raw motion of every master pointer, on every screen. From XInput 2.1 on,
// raw events reach the root window during other clients' grabs too.
bool select_raw_motion(Display* display) {
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return false;
  int major = 2, minor = 2;
  // Asks for 2.2 and gets back the version both sides use; below 2.1, waiting is turned off.
  if (XIQueryVersion(display, &major, &minor) != Success || (major == 2 && minor < 1)) return false;
  unsigned char bits[XIMaskLen(XI_RawMotion)] = {};
  XISetMask(bits, XI_RawMotion);
  XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
  for (int screen = 0; screen < ScreenCount(display); ++screen) {
    // One root window refusing the selection turns waiting off altogether, leaving can_wait false.
    if (XISelectEvents(display, RootWindow(display, screen), &mask, 1) != Success) return false;
  }
  return true;
}

}  // namespace

void set_x11_display_name(std::string name) {
  std::lock_guard lock(display_mutex);
  display_name = std::move(name);
}

X11PointerProbe::X11PointerProbe() {
  std::string name;
  {
    std::lock_guard lock(display_mutex);
    name = display_name;
  }
  Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (!display) return;
  XExtCodes* codes = XAddExtension(display);
  if (!codes) {
    XCloseDisplay(display);
    return;
  }
  XESetError(display, codes->extension, swallow_error);
  display_ = display;
  hears_motion_ = select_raw_motion(display);
}

X11PointerProbe::~X11PointerProbe() {
  if (display_) XCloseDisplay(display_);
}

std::optional<PointerInWindow> X11PointerProbe::pointer_in(std::uint64_t window) const {
  if (!display_ || window == 0) return std::nullopt;
  ::Window root = 0, child = 0;
  int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(display_, static_cast<::Window>(window), &root, &child, &root_x, &root_y, &win_x, &win_y,
                     &mask)) {
    return std::nullopt;
  }
  return PointerInWindow{{root_x, root_y}, {root_x - win_x, root_y - win_y}};
}

void X11PointerProbe::follow(std::uint64_t window) {
  if (!display_ || window == followed_) return;
  // A window gone meanwhile gives an error, which this connection swallows.
  if (followed_) XSelectInput(display_, static_cast<::Window>(followed_), NoEventMask);
  followed_ = window;
  // StructureNotifyMask brings ConfigureNotify, the event for moves and resizes.
  if (window) XSelectInput(display_, static_cast<::Window>(window), StructureNotifyMask);
}

void X11PointerProbe::forget_changes() {
  if (!display_) return;
  // Reading every queued event empties the queue that wait_for_change checks.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
  }
}

void X11PointerProbe::wait_for_change(int wake, std::chrono::milliseconds timeout) {
  // QueuedAfterFlush also sends pending requests; an event already in Xlib's buffer would not make
  // the socket readable, so poll would miss it.
  if (!display_ || XEventsQueued(display_, QueuedAfterFlush) > 0) return;
  // A negative wake descriptor is left out of the poll.
  pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake, POLLIN, 0}};
  (void)poll(fds, wake >= 0 ? 2 : 1, static_cast<int>(timeout.count()));
}

}  // namespace shell
