#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/json/record.h"

namespace veltrix {

// One clickable rectangle as the pet page reports it: CSS pixels from the
// top-left corner of the page's viewport. Read from an object or from an
// array of four numbers.
struct PetHitRegionRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  static constexpr std::string_view json_name = "PetHitRegionRect";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("x", &PetHitRegionRect::x), field("y", &PetHitRegionRect::y),
                      field("width", &PetHitRegionRect::width), field("height", &PetHitRegionRect::height)};
  }
};

// A stored rectangle in physical pixels from the pet window's top-left
// corner; right and bottom are exclusive.
struct PhysicalHitRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const PhysicalHitRect&) const = default;
};

// CSS pixels added on every side of a reported rectangle.
inline constexpr double HIT_REGION_MARGIN = 28;

// Keeps the rectangles with finite values and a positive size, grown by the
// margin and scaled to physical pixels (outwards), in their order.
std::vector<PhysicalHitRect> to_physical_hit_regions(std::span<const PetHitRegionRect> rects, double scale_factor);

// Whether a point at (cx, cy) from the window's corner lets the pointer
// through: false for an empty list, else true unless a rectangle holds it.
bool ignores_cursor_at(std::span<const PhysicalHitRect> rects, std::int32_t cx, std::int32_t cy);

}  // namespace veltrix
