#pragma once

// What the X server knows of a program's top-level windows.

#include <sys/types.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct XWindow {
  unsigned long id = 0;
  std::string title;
  bool mapped = false;
  int x = 0, y = 0, width = 0, height = 0, depth = 0;
  std::vector<std::string> net_wm_state;  // atom names
  std::optional<long> motif_decorations;
  std::optional<std::pair<int, int>> min_size, max_size;
  unsigned long transient_for = 0;  // WM_TRANSIENT_FOR; 0 when none
  // _NET_FRAME_EXTENTS: the window manager's frame on the left, right, top and bottom.
  std::optional<std::array<long, 4>> frame_extents;
};

// The program's windows with this title (matched by _NET_WM_PID).
std::vector<XWindow> windows_of(pid_t pid, const std::string& title);

// Polls until `ready` holds for the window (or it is gone when `gone` is
// asked for); none on time-out.
std::optional<XWindow> wait_for_window(pid_t pid, const std::string& title, bool (*ready)(const XWindow&),
                                       std::chrono::milliseconds timeout = std::chrono::seconds(20));
bool wait_until_gone(pid_t pid, const std::string& title, std::chrono::milliseconds timeout);

// Polls until the window manager no longer lists the window among its
// clients (_NET_CLIENT_LIST): it has seen the window withdrawn or destroyed,
// and whatever came to it before that.
bool wait_until_unmanaged(unsigned long id, std::chrono::milliseconds timeout);

// Sends WM_DELETE_WINDOW, as a window manager does for the title bar's close button.
void request_close(unsigned long id);
// Asks the window manager to minimise the window, as its title bar's button does.
void minimize(unsigned long id);

}  // namespace e2e
