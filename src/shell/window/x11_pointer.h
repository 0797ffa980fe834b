#pragma once

// The pointer as seen from one top-level window, asked of the X server over
// a connection of its own, so any thread may ask without GTK.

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
class X11PointerProbe final : public PointerSource {
 public:
  X11PointerProbe();
  ~X11PointerProbe() override;
  X11PointerProbe(const X11PointerProbe&) = delete;
  X11PointerProbe& operator=(const X11PointerProbe&) = delete;

  bool connected() const { return display_ != nullptr; }
  std::optional<PointerInWindow> pointer_in(std::uint64_t window) const override;

 private:
  _XDisplay* display_ = nullptr;
};

// The display the application opened; the shell records it at start.
void set_x11_display_name(std::string name);

}  // namespace shell
