#pragma once

// An X server of the test's own (Xvfb at a chosen size, with a window
// manager, and a compositing manager that the test starts and stops), made
// the display of the test process and of the programs it starts.

#include <sys/types.h>

#include <string>

namespace e2e {

enum class WindowManager {
  openbox,  // stacking, as the test session's
  i3,       // tiling, with no bar and nothing bound
};

struct OwnDisplayOptions {
  int width = 1920;
  int height = 1080;
  bool compositor = false;  // started with the display
  WindowManager window_manager = WindowManager::openbox;
};

class OwnDisplay {
 public:
  explicit OwnDisplay(OwnDisplayOptions options = {});
  ~OwnDisplay();  // stops them all and gives the test its display back
  OwnDisplay(const OwnDisplay&) = delete;
  OwnDisplay& operator=(const OwnDisplay&) = delete;

  // The server runs with its window manager (and the compositor asked for).
  bool ready() const { return ready_; }
  const std::string& error() const { return error_; }
  // Each returns once the screen's compositing-manager selection shows the change.
  bool start_compositor();
  bool stop_compositor();

 private:
  bool ready_ = false;
  std::string error_;
  std::string previous_display_;
  bool had_display_ = false;
  pid_t server_ = -1, window_manager_ = -1, compositor_ = -1;
  std::string window_manager_config_;  // removed at the end
};

}  // namespace e2e
