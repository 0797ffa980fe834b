/*
 * Starts a private Xvfb server, a window manager and, optionally, a compositing manager as child
 * processes, and points this process's DISPLAY at the new server so that children started later
 * inherit it. The constructor works step by step; on the first failure it records error_ and
 * returns with ready_ false, leaving whatever already runs for the destructor to stop. Readiness
 * is read from the X server itself: the window manager by the root window's supporting-WM
 * property, the compositor by the owner of screen 0's compositing-manager selection. The
 * destructor stops the children in reverse order and restores DISPLAY.
 */
#include "own_display.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace e2e {

namespace {

using namespace std::chrono_literals;

// Without file actions, the child's stdout and stderr go to /dev/null. posix_spawnp searches PATH
// for argv[0], and the child gets this process's current environment, including any DISPLAY
// already set. Returns -1 when spawning fails.
pid_t spawn(std::vector<std::string> args, const posix_spawn_file_actions_t* actions = nullptr) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn_file_actions_t quiet;
  if (!actions) {
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  }
  int rc = posix_spawnp(&pid, argv[0], actions ? actions : &quiet, nullptr, argv.data(), environ);
  if (!actions) posix_spawn_file_actions_destroy(&quiet);
  return rc == 0 ? pid : -1;
}

// Sends SIGTERM and reaps the child; resetting pid to -1 makes a second stop do nothing.
void stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  pid = -1;
}

// Opens its own connection to the current DISPLAY and checks the condition every 20 ms; the
// condition is checked once even when the timeout is zero.
bool poll_until(const std::function<bool(Display*)>& holds, std::chrono::milliseconds timeout) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  bool ok = false;
  for (auto until = std::chrono::steady_clock::now() + timeout; !(ok = holds(d)) && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(20ms);
  }
  XCloseDisplay(d);
  return ok;
}

bool has_compositor(Display* d) {
  return XGetSelectionOwner(d, XInternAtom(d, "_NET_WM_CM_S0", False)) != None;
}

bool has_window_manager(Display* d) {
  Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Only the existence of a one-item property on the root window is checked, not the window it
  // names.
  bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type, &format, &count,
                                  &after, &data) == Success &&
               count == 1;
  if (data) XFree(data);
  return found;
}

}  // namespace

OwnDisplay::OwnDisplay(OwnDisplayOptions options) {
  if (const char* d = std::getenv("DISPLAY")) {
    had_display_ = true;
    previous_display_ = d;
  }
  // The server picks a free display and writes its number once it accepts connections.
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "pipe failed";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child closes the read end; this process closes its write end after spawning, so EOF on the
  // pipe means the server exited without writing.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  server_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                   std::to_string(options.width) + "x" + std::to_string(options.height) + "x24", "-nolisten", "tcp"},
                  &actions);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // Reads the display number up to the newline. Each byte waits up to 30 s, and EOF or a timeout
  // ends the loop with what was read so far.
  for (char c; poll(&p, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n';) number += c;
  close(fds[0]);
  if (server_ <= 0 || number.empty()) {
    error_ = "the X server did not start";
    return;
  }
  // For example, a number of "1" sets DISPLAY to ":1". It is set before the window manager starts
  // so that the manager connects here.
  setenv("DISPLAY", (":" + number).c_str(), 1);
  if (options.window_manager == WindowManager::i3) {
    char path[] = "/tmp/veltrix-i3.XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
      error_ = "cannot write the window manager's configuration";
      return;
    }
    constexpr std::string_view config = "# i3 config file (v4)\nfont pango:monospace 8\n";
    bool written = write(fd, config.data(), config.size()) == static_cast<ssize_t>(config.size());
    close(fd);
    window_manager_config_ = path;
    if (!written) {
      error_ = "cannot write the window manager's configuration";
      return;
    }
    window_manager_ = spawn({"i3", "-c", window_manager_config_});
  } else {
    window_manager_ = spawn({"openbox"});
  }
  if (!poll_until(has_window_manager, 20s)) {
    error_ = "the window manager did not start";
    return;
  }
  if (options.compositor && !start_compositor()) {
    error_ = "the compositor did not start";
    return;
  }
  ready_ = true;
}

OwnDisplay::~OwnDisplay() {
  stop(compositor_);
  stop(window_manager_);
  stop(server_);
  if (!window_manager_config_.empty()) unlink(window_manager_config_.c_str());
  if (had_display_) {
    setenv("DISPLAY", previous_display_.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

bool OwnDisplay::start_compositor() {
  // When the compositor already runs, nothing is started twice.
  if (compositor_ > 0) return true;
  compositor_ = spawn({"xcompmgr"});
  return compositor_ > 0 && poll_until(has_compositor, 20s);
}

bool OwnDisplay::stop_compositor() {
  stop(compositor_);
  return poll_until([](Display* d) { return !has_compositor(d); }, 20s);
}

}  // namespace e2e
