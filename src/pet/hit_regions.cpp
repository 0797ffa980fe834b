/*
 * Turns the pet page's reported rectangles into physical-pixel hit rectangles and tests the
 * pointer against them. to_physical_hit_regions grows each valid rectangle by HIT_REGION_MARGIN,
 * scales it by the window's scale factor and rounds outwards. ignores_cursor_at then tells whether
 * a point lies outside every stored rectangle.
 */
#include "pet/hit_regions.h"

#include <cmath>
#include <limits>

namespace veltrix {

namespace {

// NaN becomes 0 and values beyond the int32 range are clamped to its ends. Anything else is
// truncated, but the callers pass values already floored or ceiled.
std::int32_t saturate(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

}  // namespace

std::vector<PhysicalHitRect> to_physical_hit_regions(std::span<const PetHitRegionRect> rects, double s) {
  std::vector<PhysicalHitRect> out;
  out.reserve(rects.size());
  for (const auto& r : rects) {
    // A NaN or infinite value, or a width or height of zero or less, drops the rectangle. The
    // scale factor itself is not checked here.
    if (!(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && r.width > 0 &&
          std::isfinite(r.height) && r.height > 0)) {
      continue;
    }
    // Example: with x 10, width 50 and scale 1.5, left is floor((10-28)*1.5) = -27 and right is
    // ceil((10+50+28)*1.5) = 132. Flooring the start and ceiling the end keeps the physical area
    // at least as large as the scaled one.
    out.push_back({saturate(std::floor((r.x - HIT_REGION_MARGIN) * s)),
                   saturate(std::floor((r.y - HIT_REGION_MARGIN) * s)),
                   saturate(std::ceil((r.x + r.width + HIT_REGION_MARGIN) * s)),
                   saturate(std::ceil((r.y + r.height + HIT_REGION_MARGIN) * s))});
  }
  return out;
}

bool ignores_cursor_at(std::span<const PhysicalHitRect> rects, std::int32_t cx, std::int32_t cy) {
  // With no regions the window keeps taking the mouse everywhere, including before the page's
  // first report.
  if (rects.empty()) return false;
  for (const auto& r : rects) {
    // The bounds are half-open, so a point exactly on right or bottom lies outside the rectangle.
    if (r.left <= cx && cx < r.right && r.top <= cy && cy < r.bottom) return false;
  }
  return true;
}

}  // namespace veltrix
