/*
 * Tests opaque_rectangles on 4-byte pixels whose rows carry padding. A pixel counts as shown when
 * its alpha is at least SHOWN_ALPHA. In each row, every run of shown pixels extends the rectangle
 * above it only when the span is exactly the same; otherwise it starts a new rectangle. Each
 * PixelArea is x, y, width, height.
 */
#include "shell/window/paint_mask.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace shell {
namespace {

// An image from rows of characters: '#' opaque, '+' just opaque enough,
// '-' just too faint, '.' clear; 2 bytes of padding at the end of each row.
std::vector<unsigned char> image(const std::vector<std::string>& rows, int& stride) {
  const int width = static_cast<int>(rows.at(0).size());
  // Two bytes past the pixels, so the function must step rows by stride, not by width times four.
  stride = width * 4 + 2;
  // Filled with 0xff so that the padding bytes would read as opaque if rows were stepped wrongly.
  std::vector<unsigned char> data(static_cast<std::size_t>(stride) * rows.size(), 0xff);
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t alpha = 0;
      switch (rows[y][x]) {
        case '#': alpha = 255; break;
        case '+': alpha = SHOWN_ALPHA; break;
        case '-': alpha = SHOWN_ALPHA - 1; break;
        default: break;
      }
      // Colour bits set everywhere: only the alpha counts.
      std::uint32_t pixel = (alpha << 24) | 0x00ffffff;
      // Copies the 32-bit value in host byte order, with alpha in the top eight bits.
      std::memcpy(data.data() + y * stride + x * 4, &pixel, 4);
    }
  }
  return data;
}

TEST(PaintMaskTest, OpaqueRunsBecomeRectanglesThatGrowDownWhileTheyKeepTheirSpan) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::vector<PixelArea> rects;
  };
  const Case cases[] = {
      {"all clear", {"....", "...."}, {}},
      {"faint pixels do not show", {"--", "--"}, {}},
      {"a block", {"....", ".##.", ".#+.", "...."}, {{1, 1, 2, 2}}},
      {"two runs in a row", {"#..#"}, {{0, 0, 1, 1}, {3, 0, 1, 1}}},
      {"a run that widens starts anew", {".#..", "###.", "###."}, {{1, 0, 1, 1}, {0, 1, 3, 2}}},
      {"a run that moves starts anew", {"##..", ".##."}, {{0, 0, 2, 1}, {1, 1, 2, 1}}},
      {"a gap row ends a rectangle", {"#", ".", "#"}, {{0, 0, 1, 1}, {0, 2, 1, 1}}},
      {"side by side columns", {"#.#", "#.#", "..#"}, {{0, 0, 1, 2}, {2, 0, 1, 3}}},
      {"edges of the image", {"#--#", "####"}, {{0, 0, 1, 1}, {3, 0, 1, 1}, {0, 1, 4, 1}}},
  };
  for (const auto& c : cases) {
    int stride = 0;
    auto data = image(c.rows, stride);
    // In "a run that widens", row 0 gives {1,0,1,1}. Row 1's span 0..2 differs, so it starts
    // {0,1,3,1}, and row 2 repeats that span and grows it to height 2.
    EXPECT_EQ(opaque_rectangles(data.data(), static_cast<int>(c.rows[0].size()), static_cast<int>(c.rows.size()), stride),
              c.rects)
        << c.name;
  }
}

}  // namespace
}  // namespace shell
