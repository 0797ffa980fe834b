#pragma once

// Which pixels of a painted ARGB image show when nothing blends them with
// what lies below.

#include <cstdint>
#include <vector>

#include "shell/geometry.h"

namespace shell {

// A pixel at least this opaque shows; a fainter one (a soft shadow) would
// show as a dark smudge.
inline constexpr std::uint8_t SHOWN_ALPHA = 128;

// The pixels of a premultiplied ARGB32 image (native-endian 32-bit words,
// `stride` bytes a row) whose alpha is at least SHOWN_ALPHA, as rectangles:
// runs of each row, a run that continues the same run of the row above
// making that rectangle taller. Rows top down, runs left to right.
std::vector<PixelArea> opaque_rectangles(const unsigned char* data, int width, int height, int stride);

}  // namespace shell
