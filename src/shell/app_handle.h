/*
 * AppHandle wraps a shared Backend, and Window pairs an AppHandle with a label. Every Window
 * operation is a one-line call into app_.backend() with that label, so all state lives in the
 * backend and both types are cheap to copy. A default-constructed AppHandle holds no backend, so
 * only valid is usable on it.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/value.h"
#include "platform/outcome.h"
#include "shell/core/backend.h"

namespace shell {

// Forward declaration: AppHandle's methods return Window, which is defined below and needs
// AppHandle to be complete.
class Window;

// The application, usable from any thread and cheap to copy.
class AppHandle {
 public:
  // Holds no backend; valid() reports false and every other member dereferences backend_.
  AppHandle() = default;
  // Copies share one backend through the shared_ptr, which keeps it alive as long as any handle
  // does.
  explicit AppHandle(std::shared_ptr<Backend> backend) : backend_(std::move(backend)) {}

  std::optional<Window> get_window(std::string_view label) const;
  std::vector<Window> windows() const;
  Outcome<Window> build_window(const WindowAttributes& attributes) const;

  Outcome<void> emit(std::string_view event, const platform::json::Value& payload) const;
  Outcome<void> emit_to(std::string_view label, std::string_view event, const platform::json::Value& payload) const;
  // The returned id is the only way to remove this listener through unlisten.
  std::uint64_t listen(std::string_view event, EventHandler handler) const;
  void unlisten(std::uint64_t id) const;

  Outcome<void> run_on_main_thread(std::function<void()> task) const;
  void exit(int code) const;
  Outcome<void> open_url(std::string_view url) const;
  // Hooks run at exit newest first, before the services stop (see Core::finish).
  void on_exit(std::function<void()> cleanup) const { backend_->on_exit(std::move(cleanup)); }

  const Context& context() const;
  std::optional<Icon> default_window_icon() const;

  // Returns a reference without checking backend_, so the handle must be valid.
  Backend& backend() const { return *backend_; }
  bool valid() const { return backend_ != nullptr; }

 private:
  std::shared_ptr<Backend> backend_;
};

// A window by its label. Every operation looks the window up again, so a
// handle of a destroyed window fails with "window not found".
class Window {
 public:
  // Creates no window and checks nothing: the label is only looked up when an operation runs.
  Window(AppHandle app, std::string label) : app_(std::move(app)), label_(std::move(label)) {}

  const std::string& label() const { return label_; }
  const AppHandle& app() const { return app_; }

  Outcome<void> show() const { return app_.backend().show(label_); }
  Outcome<void> show_without_activating() const { return app_.backend().show_without_activating(label_); }
  Outcome<void> hide() const { return app_.backend().hide(label_); }
  Outcome<void> close() const { return app_.backend().close(label_); }
  Outcome<void> destroy() const { return app_.backend().destroy(label_); }
  Outcome<bool> is_visible() const { return app_.backend().is_visible(label_); }
  Outcome<bool> is_minimized() const { return app_.backend().is_minimized(label_); }
  Outcome<void> minimize() const { return app_.backend().minimize(label_); }
  Outcome<void> unminimize() const { return app_.backend().unminimize(label_); }
  Outcome<void> set_focus() const { return app_.backend().set_focus(label_); }
  Outcome<void> set_always_on_top(bool on) const { return app_.backend().set_always_on_top(label_, on); }
  Outcome<void> set_skip_taskbar(bool skip) const { return app_.backend().set_skip_taskbar(label_, skip); }
  Outcome<void> center() const { return app_.backend().center(label_); }
  Outcome<PhysicalPosition> outer_position() const { return app_.backend().outer_position(label_); }
  Outcome<PhysicalSize> outer_size() const { return app_.backend().outer_size(label_); }
  Outcome<PhysicalSize> inner_size() const { return app_.backend().inner_size(label_); }
  Outcome<double> scale_factor() const { return app_.backend().scale_factor(label_); }
  Outcome<std::optional<Monitor>> current_monitor() const { return app_.backend().current_monitor(label_); }
  // These two ignore label_ and query the backend's monitors directly.
  Outcome<std::vector<Monitor>> available_monitors() const { return app_.backend().available_monitors(); }
  Outcome<std::optional<Monitor>> primary_monitor() const { return app_.backend().primary_monitor(); }
  // Position is in physical pixels but set_size takes a logical size, unlike outer_size and
  // inner_size, which report physical ones.
  Outcome<void> set_position(PhysicalPosition p) const { return app_.backend().set_position(label_, p); }
  Outcome<void> set_size(LogicalSize s) const { return app_.backend().set_size(label_, s); }
  Outcome<void> set_ignore_cursor_events(bool ignore) const {
    return app_.backend().set_ignore_cursor_events(label_, ignore);
  }
  Outcome<void> navigate(std::string_view url) const { return app_.backend().navigate(label_, std::string(url)); }
  Outcome<std::string> url() const { return app_.backend().url(label_); }
  Outcome<NativeHandle> native_handle() const { return app_.backend().native_handle(label_); }
  Outcome<void> raise_and_activate() const { return app_.backend().raise_and_activate(label_); }
  Outcome<void> end_wait_after_ends() const { return app_.backend().end_wait_after_ends(label_); }

 private:
  // A full AppHandle copy keeps the backend alive as long as the Window exists.
  AppHandle app_;
  std::string label_;
};

}  // namespace shell
