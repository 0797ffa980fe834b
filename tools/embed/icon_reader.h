#pragma once

#include <filesystem>

#include "model.h"
#include "platform/outcome.h"

namespace embed {

// The image as straight RGBA, 4 bytes a pixel.
Outcome<Rgba> read_icon(const std::filesystem::path& file);

}  // namespace embed
