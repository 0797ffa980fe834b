#pragma once

// The pointer as seen from one top-level window, asked of the X server over
// a connection of its own, so any thread may ask without GTK.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "shell/geometry.h"

struct _XDisplay;

namespace shell {

// Both in root-window coordinates.
struct PointerInWindow {
  PhysicalPosition pointer;
  PhysicalPosition window;  // the window's top-left corner
};

class PointerSource {
 public:
  virtual ~PointerSource() = default;
  // None when the window is gone or the pointer is on another screen.
  virtual std::optional<PointerInWindow> pointer_in(std::uint64_t window) const = 0;
};

// One X connection to the application's display, for one thread at a time.
// Each question is one round trip and allocates nothing; X errors on this
// connection (a window destroyed meanwhile) are answers, never fatal.
//
// Between questions it can wait for what may move the pointer against a
// window: pointer motion anywhere (XInput 2 raw motion, which the server
// reports during other clients' grabs too, but not for a pointer that a
// program warps) and the followed window's moves and resizes.
class X11PointerProbe final : public PointerSource {
 public:
  X11PointerProbe();
  ~X11PointerProbe() override;
  X11PointerProbe(const X11PointerProbe&) = delete;
  X11PointerProbe& operator=(const X11PointerProbe&) = delete;

  bool connected() const { return display_ != nullptr; }
  std::optional<PointerInWindow> pointer_in(std::uint64_t window) const override;

  // Whether the server reports pointer motion (XInput 2.1 or later).
  bool can_wait() const { return hears_motion_; }
  // Hears of this window's moves and resizes from now on (0: of none), no
  // more of the one before.
  void follow(std::uint64_t window);
  // Drops what was heard so far.
  void forget_changes();
  // Returns once something was heard since forget_changes, `wake` is
  // readable, or after `timeout`.
  void wait_for_change(int wake, std::chrono::milliseconds timeout);

 private:
  _XDisplay* display_ = nullptr;
  bool hears_motion_ = false;
  std::uint64_t followed_ = 0;
};

// The display the application opened; the shell records it at start.
void set_x11_display_name(std::string name);

}  // namespace shell
