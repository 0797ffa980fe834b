#pragma once

#include <filesystem>
#include <string>

#include "model.h"

namespace embed {

// The generated source: the function that builds the application context,
// over the data blob (assets and icon) that the source includes with .incbin.
std::string context_source(const AppConfig& config, const Pages& pages, const Rgba& icon,
                           const std::filesystem::path& blob_path);

// The blob: every compressed file, then the icon pixels.
std::string blob_bytes(const Pages& pages, const Rgba& icon);

}  // namespace embed
