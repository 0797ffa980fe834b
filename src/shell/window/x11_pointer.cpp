/*
 * Answers where the pointer and a top-level window are, in root coordinates, over a private X
 * connection whose display name is shared with setters under a mutex and whose errors an extension
 * error hook swallows.
 */
#include "shell/window/x11_pointer.h"

#include <mutex>

#include <X11/Xlib.h>
#include <X11/Xlibint.h>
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
  // A nonzero return tells Xlib the error is handled, so the default handler does not run.
  return 1;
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
  // An empty name lets Xlib use the DISPLAY environment variable.
  Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (!display) return;
  XExtCodes* codes = XAddExtension(display);
  if (!codes) {
    XCloseDisplay(display);
    return;
  }
  XESetError(display, codes->extension, swallow_error);
  display_ = display;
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
  // win_x and win_y are the pointer relative to the window, so subtracting them from the root
  // coordinates gives the window's corner.
  return PointerInWindow{{root_x, root_y}, {root_x - win_x, root_y - win_y}};
}

}  // namespace shell
