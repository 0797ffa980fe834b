#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/value.h"
#include "platform/outcome.h"

namespace shell {

// An event as native listeners receive it.
struct Event {
  std::string name;
  std::uint64_t id = 0;  // the listener's id
  platform::json::Value payload;
};

using EventHandler = std::function<void(const Event&)>;

// Event names: letters, digits and "-", "/", ":", "_"; not empty.
Outcome<void> check_event_name(std::string_view name);

// A window event. Only a close request can be refused; a destroy never asks.
struct WindowEvent {
  enum class Kind { CloseRequested, Destroyed };
  Kind kind = Kind::CloseRequested;
  bool close_prevented = false;
  void prevent_close() { close_prevented = true; }
};

// A run event of the event loop. ExitRequested carries the code asked for,
// none for the shell's automatic request when no window is left.
struct RunEvent {
  enum class Kind { Ready, ExitRequested, Exit };
  Kind kind = Kind::Ready;
  std::optional<int> code;
  bool exit_prevented = false;
  void prevent_exit() { exit_prevented = true; }
};

}  // namespace shell
