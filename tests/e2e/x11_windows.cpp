/*
 * Finds a program's X windows by process id and title and reports their geometry and
 * window-manager properties for tests to check or wait on. windows_of walks the whole window tree
 * from the root and matches _NET_WM_PID and the title on each window; the wait functions poll it
 * or the root's client list. Each call opens its own connection through Display_, whose error
 * handler ignores X errors so that windows vanishing mid-walk do not end the test. request_close
 * and minimize send what a user's close or minimize action would.
 */
#include "x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace e2e {

namespace {

// Windows of other programs come and go while the tree is walked.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

struct Display_ {
  Display* d = [] {
    // The handler is process-wide, is set before the connection opens and stays installed
    // afterwards.
    XSetErrorHandler(ignore_errors);
    return XOpenDisplay(nullptr);
  }();
  ~Display_() {
    if (d) XCloseDisplay(d);
  }
};

std::optional<std::vector<unsigned long>> property(Display* d, Window w, const char* name, Atom type) {
  // Only an existing atom is looked up: if the name was never interned, no window can carry the
  // property.
  Atom atom = XInternAtom(d, name, True);
  if (atom == None) return std::nullopt;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // On a type mismatch Xlib returns the actual type with no items, so the result is an empty list
  // rather than none.
  if (XGetWindowProperty(d, w, atom, 0, 1024, False, type, &actual, &format, &count, &after, &data) != Success ||
      actual == None) {
    if (data) XFree(data);
    return std::nullopt;
  }
  std::vector<unsigned long> out;
  for (unsigned long i = 0; i < count; ++i) out.push_back(reinterpret_cast<unsigned long*>(data)[i]);
  XFree(data);
  return out;
}

std::string title_of(Display* d, Window w) {
  // The UTF-8 title first; WM_NAME holds other text in another encoding.
  Atom net_name = XInternAtom(d, "_NET_WM_NAME", True);
  if (net_name != None) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Only non-empty 8-bit UTF8_STRING data is taken; otherwise the WM_NAME fallback below is
    // used.
    if (XGetWindowProperty(d, w, net_name, 0, 1024, False, XInternAtom(d, "UTF8_STRING", False), &actual, &format,
                           &count, &after, &data) == Success &&
        data && format == 8 && count > 0) {
      // Built from count bytes, because the property data need not end in a null byte.
      std::string text(reinterpret_cast<char*>(data), count);
      XFree(data);
      return text;
    }
    if (data) XFree(data);
  }
  char* name = nullptr;
  std::string out;
  if (XFetchName(d, w, &name) && name) {
    out = name;
    XFree(name);
  }
  return out;
}

void collect(Display* d, Window w, pid_t pid, const std::string& title, std::vector<XWindow>& out) {
  auto pids = property(d, w, "_NET_WM_PID", XA_CARDINAL);
  // Only the first _NET_WM_PID value counts, and windows without the property never match.
  if (pids && !pids->empty() && static_cast<pid_t>((*pids)[0]) == pid && title_of(d, w) == title) {
    XWindow info;
    info.id = w;
    info.title = title;
    XWindowAttributes a;
    if (XGetWindowAttributes(d, w, &a)) {
      info.mapped = a.map_state == IsViewable;
      info.width = a.width;
      info.height = a.height;
      info.depth = a.depth;
      Window child;
      // The window's origin in root coordinates.
      XTranslateCoordinates(d, w, a.root, 0, 0, &info.x, &info.y, &child);
    }
    if (auto states = property(d, w, "_NET_WM_STATE", XA_ATOM)) {
      for (auto atom : *states) {
        // The name of each state atom, such as "_NET_WM_STATE_FULLSCREEN".
        char* name = XGetAtomName(d, atom);
        if (name) {
          info.net_wm_state.push_back(name);
          XFree(name);
        }
      }
    }
    if (auto motif = property(d, w, "_MOTIF_WM_HINTS", AnyPropertyType); motif && motif->size() >= 3) {
      // The decorations item is read only when bit 2 of the flags marks it as given.
      if ((*motif)[0] & 2) info.motif_decorations = static_cast<long>((*motif)[2]);
    }
    XSizeHints hints;
    long supplied = 0;
    if (XGetWMNormalHints(d, w, &hints, &supplied)) {
      if (hints.flags & PMinSize) info.min_size = std::pair{hints.min_width, hints.min_height};
      if (hints.flags & PMaxSize) info.max_size = std::pair{hints.max_width, hints.max_height};
    }
    // Four values (left, right, top, bottom) as EWMH defines them; any other length is ignored.
    if (auto extents = property(d, w, "_NET_FRAME_EXTENTS", XA_CARDINAL); extents && extents->size() == 4) {
      info.frame_extents = std::array<long, 4>{static_cast<long>((*extents)[0]), static_cast<long>((*extents)[1]),
                                               static_cast<long>((*extents)[2]), static_cast<long>((*extents)[3])};
    }
    Window owner = None;
    if (XGetTransientForHint(d, w, &owner)) info.transient_for = owner;
    out.push_back(std::move(info));
  }
  // Every child is visited, matched or not, so windows inside a match are found too, in
  // depth-first order from the root.
  Window root, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) collect(d, children[i], pid, title, out);
    if (children) XFree(children);
  }
}

}  // namespace

std::vector<XWindow> windows_of(pid_t pid, const std::string& title) {
  Display_ display;
  std::vector<XWindow> out;
  if (!display.d) return out;
  collect(display.d, DefaultRootWindow(display.d), pid, title, out);
  return out;
}

std::optional<XWindow> wait_for_window(pid_t pid, const std::string& title, bool (*ready)(const XWindow&),
                                       std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    for (auto& w : windows_of(pid, title)) {
      // A null ready takes the first match; otherwise the tree is read again every 100 ms.
      if (!ready || ready(w)) return w;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

bool wait_until_gone(pid_t pid, const std::string& title, std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    // Gone means no window of that pid and title is left anywhere in the tree.
    if (windows_of(pid, title).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

bool wait_until_unmanaged(unsigned long id, std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    Display_ display;
    if (!display.d) return false;
    auto clients = property(display.d, DefaultRootWindow(display.d), "_NET_CLIENT_LIST", XA_WINDOW);
    // Unmanaged means missing from _NET_CLIENT_LIST; a root without that list never counts as
    // unmanaged.
    if (clients && std::find(clients->begin(), clients->end(), id) == clients->end()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void request_close(unsigned long id) {
  Display_ display;
  if (!display.d) return;
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  // WM_DELETE_WINDOW through WM_PROTOCOLS, sent to the window itself with no event mask, as a
  // window manager's close button would send it; the program decides whether to close.
  event.xclient.message_type = XInternAtom(display.d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display.d, id, False, NoEventMask, &event);
  XFlush(display.d);
}

void minimize(unsigned long id) {
  Display_ display;
  if (!display.d) return;
  // XIconifyWindow asks the window manager to iconify the window; the flush sends the request
  // before the connection closes.
  XIconifyWindow(display.d, id, DefaultScreen(display.d));
  XFlush(display.d);
}

}  // namespace e2e
