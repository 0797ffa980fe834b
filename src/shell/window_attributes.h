#pragma once

#include <functional>
#include <optional>
#include <string>

#include "shell/geometry.h"

namespace shell {

// What a window's navigation rule makes of a navigation of its top-level
// page: load it, or keep the page and run `instead`.
struct NavigationAnswer {
  bool load = true;
  std::function<void()> instead;
  // For an address that no frame shows (mail, phone): a user's click on it
  // in any frame of the page runs `instead` as well, and the frame stays.
  bool on_frame_click = false;
};

// What a window whose page was left shows over its view: a line and a
// button that loads its page again (left_face.h).
struct LeftPageFace {
  std::string line;
  std::string button;
};

// Whether WebKit draws the page through its accelerated compositor. Over a
// software rasterizer compositing costs more than painting directly, but a
// transparent page draws right only composited (painted directly, WebKit
// leaves each frame over the last).
enum class Compositing {
  On,          // composited, as WebKit does by default
  Off,         // painted directly, never composited
  HardwareGl,  // composited where GL runs on a GPU, else painted directly
};

// What a window is, as the window manager is told: a tiling one tiles the
// normal windows and floats the others at their own size and place.
enum class WindowKind {
  Normal,
  Utility,  // a small panel that belongs to another window
};

// Everything a window is built from. The defaults are the framework's.
struct WindowAttributes {
  std::string label;
  // A path on the local page origin ("index.html?view=pet") or an absolute URL.
  std::string url = "index.html";
  // The page loaded instead of the last one when the window's pages keep
  // ending its web process (process_ends.h); empty: `url`. From then on
  // the window waits on it: each load of `url` loads it instead, until
  // the program ends the wait (page_after_ends.h).
  std::string url_after_ends;
  // The page loaded in place of the engine's error page when a load of the
  // top-level page fails; empty: the engine's error page.
  std::string url_after_failed_load;
  // Shown over the view while the window's page is left; none: nothing.
  std::optional<LeftPageFace> left_face;
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  std::optional<LogicalSize> max_inner_size;
  std::optional<PhysicalPosition> position;  // none: the window manager places it
  bool centered = false;
  bool resizable = true;
  bool visible = true;
  bool focus = true;  // able to take the focus
  bool minimizable = true;
  bool maximizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;  // transparent window and page background
  // Without a compositing manager a transparent window shows as an opaque
  // box: this cuts it then to what its page paints (paint_shape.h).
  bool cut_to_paint = false;
  bool decorations = true;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  WindowKind kind = WindowKind::Normal;
  // The label of the window this one belongs to (none when empty): the
  // window manager keeps it over that window, and a tiling one floats it.
  // Linked whenever either of the two is built.
  std::string transient_for;
  bool shadow = true;             // no effect on X11
  bool content_protected = false;  // no effect on X11
  bool drag_drop = true;
  std::optional<bool> devtools;  // none: off
  std::optional<std::string> user_agent;
  bool background_throttling = true;
  Compositing compositing = Compositing::On;
  // The rule for navigations of the top-level page. Every frame's
  // navigation is asked, but the answer binds the top-level page only:
  // `instead` runs (on the main thread, after the view's decision) once the
  // navigation is known to be the top-level page's, and a sub-frame loads
  // as its page allows. A new-window request with the user's click is
  // asked too, for http(s) addresses only; loaded, it loads in place.
  std::function<NavigationAnswer(const std::string& url)> on_navigation;
  // A download asks the user where to save it; otherwise none is made.
  bool downloads = false;
};

}  // namespace shell
