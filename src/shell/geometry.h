#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace shell {

// Screen coordinates in device pixels.
struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

// Sizes in logical pixels (device pixels divided by the scale factor).
struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

// A rectangle in whole pixels, of whichever kind its user says.
struct PixelArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelArea&) const = default;
};

// A monitor's full bounds and its work area, in device pixels.
struct Monitor {
  std::optional<std::string> name;
  PhysicalPosition position;
  PhysicalSize size;
  PhysicalPosition work_area_position;
  PhysicalSize work_area_size;
  double scale_factor = 1.0;
  bool operator==(const Monitor&) const = default;
};

// The windowing system's own handle of a window.
struct NativeHandle {
  enum class Kind { X11, Wayland, Other };
  Kind kind = Kind::Other;
  std::uint64_t id = 0;  // the X11 window id; 0 where the system has no number for it
};

}  // namespace shell
