/*
 * Acts on the X server the way a user would, with XTest for the pointer and keys and EWMH messages
 * for activation, and reads back the state tests wait for: the active window, a window's input
 * shape and the window under the pointer. Each free function opens a short-lived connection
 * through Connection and closes it on return, so calls share no state. ClickTarget instead keeps
 * one connection for the life of its window, because its button presses queue on that connection.
 */
#include "x11_input.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

#include <thread>

namespace e2e {

namespace {

using namespace std::chrono_literals;

// XOpenDisplay(nullptr) uses $DISPLAY; when it fails d stays null, and each caller then does
// nothing or returns its default.
struct Connection {
  Display* d = XOpenDisplay(nullptr);
  ~Connection() {
    if (d) XCloseDisplay(d);
  }
};

}  // namespace

unsigned long active_window() {
  Connection c;
  if (!c.d) return 0;
  Atom atom = XInternAtom(c.d, "_NET_ACTIVE_WINDOW", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  unsigned long out = 0;
  // Reads one item of type WINDOW; Xlib hands back 32-bit items as longs, hence the unsigned long
  // read below.
  if (XGetWindowProperty(c.d, DefaultRootWindow(c.d), atom, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      data && count == 1) {
    out = reinterpret_cast<unsigned long*>(data)[0];
  }
  if (data) XFree(data);
  return out;
}

bool wait_for_active(unsigned long id, std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  // Polls every 50 ms until the window is active or the time runs out.
  while (std::chrono::steady_clock::now() < until) {
    if (active_window() == id) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

bool wait_for_click_through(unsigned long id, bool expected, std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  do {
    Connection c;
    if (!c.d) return false;
    int count = 0, ordering = 0;
    // A window with no input rectangles gets no pointer input, so a count of 0 is read as
    // click-through.
    XRectangle* rects = XShapeGetRectangles(c.d, id, ShapeInput, &count, &ordering);
    if (rects) XFree(rects);
    // With expected false this waits until the shape holds at least one rectangle again.
    if ((count == 0) == expected) return true;
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

bool wait_for_pointer_over(unsigned long id, std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  do {
    Connection c;
    if (!c.d) return false;
    // Down from the root through the window under the pointer at each level,
    // as the server finds it (input shapes counted).
    for (Window w = DefaultRootWindow(c.d), root = 0, child = 0; w != None; w = child) {
      if (w == id) return true;
      int rx = 0, ry = 0, wx = 0, wy = 0;
      unsigned int mask = 0;
      // False means the pointer is on another screen.
      if (!XQueryPointer(c.d, w, &root, &child, &rx, &ry, &wx, &wy, &mask)) break;
    }
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

void move_pointer(int x, int y) {
  Connection c;
  if (!c.d) return;
  // A screen of -1 means the current screen.
  XTestFakeMotionEvent(c.d, -1, x, y, CurrentTime);
  // XSync makes sure the server has processed the event before the connection closes and the
  // caller goes on.
  XSync(c.d, False);
}

void click_at(int x, int y, unsigned button) {
  Connection c;
  if (!c.d) return;
  // Moves first so that the press and the release both land at x, y.
  XTestFakeMotionEvent(c.d, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(c.d, button, True, CurrentTime);
  XTestFakeButtonEvent(c.d, button, False, CurrentTime);
  XSync(c.d, False);
}

void hold_key(unsigned long keysym, bool down) {
  Connection c;
  if (!c.d) return;
  // A keysym with no key in the current keymap gives keycode 0.
  XTestFakeKeyEvent(c.d, XKeysymToKeycode(c.d, keysym), down ? True : False, CurrentTime);
  XSync(c.d, False);
}

void press_key(unsigned long keysym) {
  hold_key(keysym, true);
  hold_key(keysym, false);
}

ClickTarget::ClickTarget(int x, int y, int width, int height, const std::string& title) {
  display_ = XOpenDisplay(nullptr);
  if (!display_) return;
  Window root = DefaultRootWindow(display_);
  window_ = XCreateSimpleWindow(display_, root, x, y, width, height, 0, 0, WhitePixel(display_, 0));
  XStoreName(display_, window_, title.c_str());
  XSizeHints hints{};
  // The US flags ask the window manager to keep the given position and size.
  hints.flags = USPosition | USSize;
  hints.x = x;
  hints.y = y;
  hints.width = width;
  hints.height = height;
  XSetWMNormalHints(display_, window_, &hints);
  // Button presses are selected so that presses() can find them queued on this connection.
  XSelectInput(display_, window_, ButtonPressMask | StructureNotifyMask);
  XMapWindow(display_, window_);
  // Mapped once the window manager has placed it.
  for (const auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
    XWindowAttributes a;
    if (XGetWindowAttributes(display_, window_, &a) && a.map_state == IsViewable) break;
    std::this_thread::sleep_for(20ms);
  }
}

ClickTarget::~ClickTarget() {
  if (display_) XCloseDisplay(display_);
}

std::pair<int, int> ClickTarget::origin() const {
  int x = 0, y = 0;
  Window child;
  // The window's own origin in root coordinates, so any frame the window manager added is
  // accounted for.
  XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y};
}

void ClickTarget::activate() const {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window_;
  e.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;  // from a pager: the window manager obeys
  e.xclient.data.l[1] = CurrentTime;
  // An EWMH client message goes to the root window with these masks so that the window manager
  // receives it.
  XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(display_);
}

int ClickTarget::presses(std::chrono::milliseconds timeout) {
  int count = 0;
  auto until = std::chrono::steady_clock::now() + timeout;
  do {
    XEvent e;
    while (XCheckTypedWindowEvent(display_, window_, ButtonPress, &e)) ++count;
    if (count) break;
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < until);
  return count;
}

}  // namespace e2e
