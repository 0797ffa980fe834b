#pragma once

// Pointer input and window activation as a user causes them, for tests
// under the test session's X server and window manager.

#include <chrono>
#include <string>
#include <utility>

struct _XDisplay;

namespace e2e {

// _NET_ACTIVE_WINDOW of the root window; 0 when none.
unsigned long active_window();
bool wait_for_active(unsigned long id, std::chrono::milliseconds timeout);

// Whether the window's input shape is empty (the pointer passes through),
// waiting up to `timeout` for it to be `expected`.
bool wait_for_click_through(unsigned long id, bool expected, std::chrono::milliseconds timeout);

// Whether the X server finds the pointer over the window (or one inside
// it), its frame's and its own input shapes counted: a click there now goes
// to it. Waits up to `timeout`.
bool wait_for_pointer_over(unsigned long id, std::chrono::milliseconds timeout);

// Synthetic pointer input (XTest), in root coordinates.
void move_pointer(int x, int y);
void click_at(int x, int y, unsigned button = 1);
// Presses and releases the key of the keysym (XK_Return, XK_Escape, ...).
void press_key(unsigned long keysym);
// Holds the key down (a modifier for the clicks that follow), or lets it go.
void hold_key(unsigned long keysym, bool down);

// A plain top-level window of the test itself that counts button presses.
class ClickTarget {
 public:
  ClickTarget(int x, int y, int width, int height, const std::string& title);
  ~ClickTarget();
  ClickTarget(const ClickTarget&) = delete;
  ClickTarget& operator=(const ClickTarget&) = delete;

  unsigned long id() const { return window_; }
  // Where the window manager put it, in root coordinates.
  std::pair<int, int> origin() const;
  // Asks the window manager to activate it, as a pager does.
  void activate() const;
  // Presses received since the last call, waiting up to `timeout` for one.
  int presses(std::chrono::milliseconds timeout);

 private:
  _XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
};

}  // namespace e2e
