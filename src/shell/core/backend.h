#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/value.h"
#include "platform/outcome.h"
#include "shell/context.h"
#include "shell/events.h"
#include "shell/geometry.h"
#include "shell/window_attributes.h"

namespace shell {

// What an application handle reaches: the real GTK application or, in
// tests, a fake. Every method may be called from any thread; window work
// runs on the main thread and its result comes back. Failures are texts.
class Backend {
 public:
  virtual ~Backend() = default;

  virtual const Context& context() = 0;

  virtual std::vector<std::string> window_labels() = 0;
  virtual Outcome<void> build_window(const WindowAttributes& attributes) = 0;

  virtual Outcome<void> show(const std::string& label) = 0;
  // Maps or raises the window without activating it.
  virtual Outcome<void> show_without_activating(const std::string& label) = 0;
  virtual Outcome<void> hide(const std::string& label) = 0;
  virtual Outcome<void> close(const std::string& label) = 0;  // a close request, as from the title bar
  virtual Outcome<void> destroy(const std::string& label) = 0;
  virtual Outcome<bool> is_visible(const std::string& label) = 0;
  virtual Outcome<bool> is_minimized(const std::string& label) = 0;
  virtual Outcome<void> minimize(const std::string& label) = 0;
  virtual Outcome<void> unminimize(const std::string& label) = 0;
  virtual Outcome<void> set_focus(const std::string& label) = 0;
  virtual Outcome<void> set_always_on_top(const std::string& label, bool on) = 0;
  virtual Outcome<void> set_skip_taskbar(const std::string& label, bool skip) = 0;
  virtual Outcome<void> center(const std::string& label) = 0;
  virtual Outcome<PhysicalPosition> outer_position(const std::string& label) = 0;
  virtual Outcome<PhysicalSize> outer_size(const std::string& label) = 0;
  virtual Outcome<PhysicalSize> inner_size(const std::string& label) = 0;
  virtual Outcome<double> scale_factor(const std::string& label) = 0;
  virtual Outcome<std::optional<Monitor>> current_monitor(const std::string& label) = 0;
  virtual Outcome<std::vector<Monitor>> available_monitors() = 0;
  virtual Outcome<std::optional<Monitor>> primary_monitor() = 0;
  virtual Outcome<void> set_position(const std::string& label, PhysicalPosition position) = 0;
  virtual Outcome<void> set_size(const std::string& label, LogicalSize size) = 0;
  virtual Outcome<void> set_ignore_cursor_events(const std::string& label, bool ignore) = 0;
  virtual Outcome<void> navigate(const std::string& label, const std::string& url) = 0;
  virtual Outcome<std::string> url(const std::string& label) = 0;
  virtual Outcome<NativeHandle> native_handle(const std::string& label) = 0;
  // De-iconifies and raises the window and asks the window manager to make
  // it the active window (X11: _NET_ACTIVE_WINDOW with a timestamp).
  virtual Outcome<void> raise_and_activate(const std::string& label) = 0;
  // The window waits no more on its page for repeated ends
  // (WindowAttributes::url_after_ends): its own page loads as itself again.
  virtual Outcome<void> end_wait_after_ends(const std::string& label) = 0;

  // To every window that listens (target none) or to one window, and to
  // the native listeners of the event.
  virtual Outcome<void> emit(const std::string& event, const platform::json::Value& payload,
                             const std::optional<std::string>& target) = 0;
  virtual std::uint64_t listen(const std::string& event, EventHandler handler) = 0;
  virtual void unlisten(std::uint64_t id) = 0;

  // Queues the task on the main thread; fails when the event loop is gone.
  virtual Outcome<void> run_on_main_thread(std::function<void()> task) = 0;
  // Asks the event loop to exit with the code (an exit request that the
  // run-event handler may refuse).
  virtual void exit(int code) = 0;
  // Opens the URL with the system's default handler; no scope applies.
  virtual Outcome<void> open_url(const std::string& url) = 0;
  // Runs at exit, before the services stop; the last one added runs first
  // (the notification-area icon is removed this way).
  virtual void on_exit(std::function<void()> cleanup) = 0;
};

}  // namespace shell
