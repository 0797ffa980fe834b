/*
 * Wraps FakeBackend so main-window tests can read back each URL navigated to and the last window
 * attributes built, and can choose the URL, native handle and minimised state the fake reports.
 * Each override calls the base first, and the base's outcome decides success; only on success is
 * the fake's own value returned. The navigated and built records are guarded by one mutex.
 * main_window_app returns an AppHandle and the same backend, so a test drives the app and inspects
 * the fake.
 */
#pragma once

// The recording fake application with what main-window tests look at: the
// addresses navigated to, the attributes a window was built with, the
// window's current address and an X11 native handle.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/fake_backend.h"

namespace testsupport {

class MainWindowBackend : public FakeBackend {
 public:
  std::string current_url;
  shell::NativeHandle handle{shell::NativeHandle::Kind::X11, 42};

  // The URL is pushed even when the base call failed, because the base result is returned only
  // after recording.
  Outcome<void> navigate(const std::string& label, const std::string& url) override {
    auto r = FakeBackend::navigate(label, url);
    std::lock_guard lock(m_);
    navigated_.push_back(url);
    return r;
  }
  Outcome<void> build_window(const shell::WindowAttributes& a) override {
    {
      std::lock_guard lock(m_);
      built_ = a;
    }
    return FakeBackend::build_window(a);
  }
  // current_url is returned only when the base accepts the label; otherwise the base's error
  // passes through.
  Outcome<std::string> url(const std::string& label) override {
    auto r = FakeBackend::url(label);
    if (!r) return r;
    return current_url;
  }
  Outcome<shell::NativeHandle> native_handle(const std::string& label) override {
    auto r = FakeBackend::native_handle(label);
    if (!r) return r;
    return handle;
  }
  Outcome<bool> is_minimized(const std::string& label) override {
    auto r = FakeBackend::is_minimized(label);
    if (!r) return r;
    return minimized;
  }

  bool minimized = false;

  std::vector<std::string> navigated() {
    std::lock_guard lock(m_);
    return navigated_;
  }
  std::optional<shell::WindowAttributes> built() {
    std::lock_guard lock(m_);
    return built_;
  }
  // The events sent, as "event payload-json".
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const auto& [event, payload] : emitted) out.push_back(event + " " + platform::json::dump(payload));
    return out;
  }

 private:
  std::mutex m_;
  std::vector<std::string> navigated_;
  std::optional<shell::WindowAttributes> built_;
};

// Both halves share one backend, so calls made through the handle are visible on the pointer; by
// default both "pet" and "veltrix" windows exist.
inline std::pair<shell::AppHandle, std::shared_ptr<MainWindowBackend>> main_window_app(
    std::vector<std::string> labels = {"pet", "veltrix"}) {
  auto backend = std::make_shared<MainWindowBackend>();
  backend->labels = std::move(labels);
  return {shell::AppHandle(backend), backend};
}

}  // namespace testsupport
