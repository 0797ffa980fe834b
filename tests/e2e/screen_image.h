#pragma once

// What the X server's screen shows in a rectangle, read back from the root
// window, for tests that look at the pixels a user sees.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct ScreenImage {
  int x = 0, y = 0, width = 0, height = 0;  // root coordinates
  std::vector<std::uint32_t> pixels;        // 0xRRGGBB, rows top down

  std::uint32_t at(int column, int row) const { return pixels[static_cast<std::size_t>(row) * width + column]; }
};

// None when the display cannot be opened or the rectangle is off the screen.
std::optional<ScreenImage> grab_screen(int x, int y, int width, int height);

// Writes the image as a PNG (through ImageMagick); false on a failure.
bool write_png(const ScreenImage& image, const std::string& path);

// Paints the root window in one colour (0xRRGGBB) and clears it.
void paint_root(std::uint32_t colour);

}  // namespace e2e
