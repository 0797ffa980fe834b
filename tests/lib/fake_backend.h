/*
 * Implements every Backend operation by appending a key built from the operation and label to
 * calls, then failing with the text stored under that exact key in failures. Operations that
 * return a value otherwise give a fixed default, such as false for is_visible or 1.0 for
 * scale_factor. build_window and destroy change labels only when they succeed, and emit keeps its
 * event and payload only when it succeeds, so a failed call leaves the state as it was. Tasks sent
 * to run_on_main_thread run at once on the calling thread, listen never delivers events, and exit
 * codes and exit hooks are only stored. One mutex guards the recorded lists.
 */
#pragma once

// A recording stand-in for the shell's application, for tests of program
// code without a display. Every call is recorded as "operation label"; the
// results come from `failures` (operation label -> error text) or succeed.

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/app_handle.h"
#include "shell/core/backend.h"

namespace testsupport {

class FakeBackend : public shell::Backend {
 public:
  shell::Context context_value;
  std::vector<std::string> labels;
  std::map<std::string, std::string> failures;
  std::vector<std::string> calls;
  std::vector<std::pair<std::string, platform::json::Value>> emitted;
  std::vector<int> exits;

  // Returns a copy taken under the lock, so the caller's list does not change under later calls.
  std::vector<std::string> recorded() {
    std::lock_guard lock(mutex_);
    return calls;
  }

  const shell::Context& context() override { return context_value; }
  std::vector<std::string> window_labels() override {
    std::lock_guard lock(mutex_);
    return labels;
  }
  Outcome<void> build_window(const shell::WindowAttributes& a) override {
    auto r = record("build_window", a.label);
    if (r) {
      std::lock_guard lock(mutex_);
      labels.push_back(a.label);
    }
    return r;
  }
  Outcome<void> show(const std::string& l) override { return record("show", l); }
  Outcome<void> show_without_activating(const std::string& l) override { return record("show_without_activating", l); }
  Outcome<void> hide(const std::string& l) override { return record("hide", l); }
  Outcome<void> close(const std::string& l) override { return record("close", l); }
  Outcome<void> destroy(const std::string& l) override {
    auto r = record("destroy", l);
    if (r) {
      std::lock_guard lock(mutex_);
      std::erase(labels, l);
    }
    return r;
  }
  Outcome<bool> is_visible(const std::string& l) override { return value("is_visible", l, false); }
  Outcome<bool> is_minimized(const std::string& l) override { return value("is_minimized", l, false); }
  Outcome<void> minimize(const std::string& l) override { return record("minimize", l); }
  Outcome<void> unminimize(const std::string& l) override { return record("unminimize", l); }
  Outcome<void> set_focus(const std::string& l) override { return record("set_focus", l); }
  Outcome<void> set_always_on_top(const std::string& l, bool) override { return record("set_always_on_top", l); }
  Outcome<void> set_skip_taskbar(const std::string& l, bool) override { return record("set_skip_taskbar", l); }
  Outcome<void> center(const std::string& l) override { return record("center", l); }
  Outcome<shell::PhysicalPosition> outer_position(const std::string& l) override {
    return value("outer_position", l, shell::PhysicalPosition{});
  }
  Outcome<shell::PhysicalSize> outer_size(const std::string& l) override {
    return value("outer_size", l, shell::PhysicalSize{});
  }
  Outcome<shell::PhysicalSize> inner_size(const std::string& l) override {
    return value("inner_size", l, shell::PhysicalSize{});
  }
  // Returns 1.0 unless a failure is set for the key "scale_factor <label>".
  Outcome<double> scale_factor(const std::string& l) override { return value("scale_factor", l, 1.0); }
  Outcome<std::optional<shell::Monitor>> current_monitor(const std::string& l) override {
    return value("current_monitor", l, std::optional<shell::Monitor>{});
  }
  Outcome<std::vector<shell::Monitor>> available_monitors() override {
    // There is no window here, so the empty label makes the key the bare operation name.
    return value("available_monitors", "", std::vector<shell::Monitor>{});
  }
  Outcome<std::optional<shell::Monitor>> primary_monitor() override {
    return value("primary_monitor", "", std::optional<shell::Monitor>{});
  }
  Outcome<void> set_position(const std::string& l, shell::PhysicalPosition) override {
    return record("set_position", l);
  }
  Outcome<void> set_size(const std::string& l, shell::LogicalSize) override { return record("set_size", l); }
  Outcome<void> set_ignore_cursor_events(const std::string& l, bool) override {
    return record("set_ignore_cursor_events", l);
  }
  // Only the window label is recorded, and the target URL is dropped.
  Outcome<void> navigate(const std::string& l, const std::string&) override { return record("navigate", l); }
  Outcome<std::string> url(const std::string& l) override { return value("url", l, std::string()); }
  Outcome<shell::NativeHandle> native_handle(const std::string& l) override {
    return value("native_handle", l, shell::NativeHandle{});
  }
  Outcome<void> raise_and_activate(const std::string& l) override { return record("raise_and_activate", l); }
  Outcome<void> end_wait_after_ends(const std::string& l) override { return record("end_wait_after_ends", l); }
  Outcome<void> emit(const std::string& event, const platform::json::Value& payload,
                     const std::optional<std::string>& target) override {
    // With no target the label is empty, so a broadcast is recorded as "emit" and a targeted emit
    // as "emit <window>".
    auto r = record("emit", target.value_or(""));
    if (r) {
      std::lock_guard lock(mutex_);
      emitted.emplace_back(event, payload);
    }
    return r;
  }
  // The handler is dropped, so no event ever reaches it, and the same id 1 is returned for every
  // listen.
  std::uint64_t listen(const std::string&, shell::EventHandler) override { return 1; }
  void unlisten(std::uint64_t) override {}
  Outcome<void> run_on_main_thread(std::function<void()> task) override {
    // The task runs without the lock held. Tasks that call other operations lock the non-recursive
    // mutex in record, which would deadlock if the lock were held here.
    task();
    return {};
  }
  void exit(int code) override {
    std::lock_guard lock(mutex_);
    exits.push_back(code);
  }
  Outcome<void> open_url(const std::string& url) override { return record("open_url", url); }
  void on_exit(std::function<void()> cleanup) override {
    std::lock_guard lock(mutex_);
    // Hooks are only stored. This class never runs them, and exit does not run them either.
    exit_hooks.push_back(std::move(cleanup));
  }
  std::vector<std::function<void()>> exit_hooks;

 private:
  Outcome<void> record(const std::string& op, const std::string& label) {
    std::lock_guard lock(mutex_);
    // For example, "show" with "pet" is recorded as "show pet", and an empty label gives "show"
    // alone.
    std::string key = label.empty() ? op : op + " " + label;
    calls.push_back(key);
    // The call is recorded before the failure is checked, so failed calls still appear in calls.
    if (auto it = failures.find(key); it != failures.end()) return fail(it->second);
    return {};
  }
  template <class T>
  Outcome<T> value(const std::string& op, const std::string& label, T v) {
    auto r = record(op, label);
    // A failure wins over the default value. Without one, v is returned as it was passed in.
    if (!r) return fail(r.error());
    return v;
  }

  std::mutex mutex_;
};

// An application handle over a fresh fake with the given windows.
inline std::pair<shell::AppHandle, std::shared_ptr<FakeBackend>> fake_app(std::vector<std::string> labels = {}) {
  // The labels are set before the handle is built, and the returned shared pointer lets the test
  // read what the handle's calls recorded.
  auto backend = std::make_shared<FakeBackend>();
  backend->labels = std::move(labels);
  return {shell::AppHandle(backend), backend};
}

}  // namespace testsupport
