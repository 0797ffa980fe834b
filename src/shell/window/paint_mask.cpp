#include "shell/window/paint_mask.h"

#include <cstring>

namespace shell {

std::vector<PixelArea> opaque_rectangles(const unsigned char* data, int width, int height, int stride) {
  std::vector<PixelArea> out;
  // The rectangles that reach the row above, by their index in `out`.
  std::vector<std::size_t> open, still_open;
  auto alpha_at = [&](int x, int y) {
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4, 4);
    return static_cast<std::uint8_t>(pixel >> 24);
  };
  for (int y = 0; y < height; ++y) {
    still_open.clear();
    std::size_t next_open = 0;
    for (int x = 0; x < width;) {
      if (alpha_at(x, y) < SHOWN_ALPHA) {
        ++x;
        continue;
      }
      int start = x;
      while (x < width && alpha_at(x, y) >= SHOWN_ALPHA) ++x;
      // Open rectangles are in left-to-right order: skip those left of the run.
      while (next_open < open.size() && out[open[next_open]].x < start) ++next_open;
      if (next_open < open.size() && out[open[next_open]].x == start && out[open[next_open]].width == x - start) {
        ++out[open[next_open]].height;
        still_open.push_back(open[next_open]);
        ++next_open;
      } else {
        out.push_back({start, y, x - start, 1});
        still_open.push_back(out.size() - 1);
      }
    }
    open.swap(still_open);
  }
  return out;
}

}  // namespace shell
