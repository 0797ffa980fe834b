/*
 * Extends FakeBackend with per-label positions and sizes, a monitor list, a primary monitor, a
 * scale, a minimised flag and a native handle that geometry reads return. Each override calls the
 * base first, and the base's outcome, which tests steer through failures, decides success; only
 * then is the fake's value returned. set_position keeps the new position only on success, so later
 * reads see the move. monitor() builds test monitors, and geometry_app returns an AppHandle that
 * shares the fake.
 */
#pragma once

// The recording fake with window geometry: positions, sizes, monitors and
// a native handle per label; moves are kept.

#include <atomic>
#include <map>

#include "lib/fake_backend.h"

namespace testsupport {

class GeometryFake : public FakeBackend {
 public:
  std::map<std::string, shell::PhysicalPosition> positions;
  std::map<std::string, shell::PhysicalSize> sizes;
  std::map<std::string, std::optional<shell::Monitor>> current;
  std::vector<shell::Monitor> monitors;
  std::optional<shell::Monitor> primary;
  double scale = 1.0;
  bool minimized = false;
  // An X11 handle, so ensure_pet_window accepts it unless a test swaps in another kind.
  shell::NativeHandle handle{shell::NativeHandle::Kind::X11, 0x4a00007};
  // Incremented before the base runs the task, so tests can count main-thread posts.
  std::atomic<int> posts{0};  // tasks run through run_on_main_thread

  Outcome<shell::PhysicalPosition> outer_position(const std::string& l) override {
    if (auto r = FakeBackend::outer_position(l); !r) return r;
    // std::map::operator[] inserts a default position for a label with no entry.
    return positions[l];
  }
  Outcome<shell::PhysicalSize> outer_size(const std::string& l) override {
    if (auto r = FakeBackend::outer_size(l); !r) return r;
    return sizes[l];
  }
  Outcome<std::optional<shell::Monitor>> current_monitor(const std::string& l) override {
    if (auto r = FakeBackend::current_monitor(l); !r) return r;
    return current[l];
  }
  Outcome<std::vector<shell::Monitor>> available_monitors() override {
    if (auto r = FakeBackend::available_monitors(); !r) return r;
    return monitors;
  }
  Outcome<std::optional<shell::Monitor>> primary_monitor() override {
    if (auto r = FakeBackend::primary_monitor(); !r) return r;
    return primary;
  }
  Outcome<void> set_position(const std::string& l, shell::PhysicalPosition p) override {
    auto r = FakeBackend::set_position(l, p);
    // Only a successful move is stored, so a failed set_position leaves the old position for the
    // next read.
    if (r) positions[l] = p;
    return r;
  }
  Outcome<double> scale_factor(const std::string& l) override {
    if (auto r = FakeBackend::scale_factor(l); !r) return r;
    return scale;
  }
  Outcome<bool> is_minimized(const std::string& l) override {
    if (auto r = FakeBackend::is_minimized(l); !r) return r;
    return minimized;
  }
  Outcome<void> run_on_main_thread(std::function<void()> task) override {
    ++posts;
    return FakeBackend::run_on_main_thread(std::move(task));
  }
  Outcome<shell::NativeHandle> native_handle(const std::string& l) override {
    if (auto r = FakeBackend::native_handle(l); !r) return r;
    return handle;
  }
};

// The work area is set to the whole monitor, so these tests cannot tell which of the two placement
// uses.
inline shell::Monitor monitor(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) {
  shell::Monitor m;
  m.position = {x, y};
  m.size = {w, h};
  m.work_area_position = m.position;
  m.work_area_size = m.size;
  return m;
}

// The returned pair shares one fake, so tests drive the handle and inspect the fake.
inline std::pair<shell::AppHandle, std::shared_ptr<GeometryFake>> geometry_app(std::vector<std::string> labels) {
  auto backend = std::make_shared<GeometryFake>();
  backend->labels = std::move(labels);
  return {shell::AppHandle(backend), backend};
}

}  // namespace testsupport
