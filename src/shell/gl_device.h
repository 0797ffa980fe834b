#pragma once

// What draws GL on this machine, as EGL reports its devices, and what that
// means for a web view's compositing.

#include <optional>
#include <string>
#include <vector>

#include "shell/window_attributes.h"

namespace shell {

enum class GlDevice { Unknown, Software, Hardware };

// From the extension strings of the EGL devices (none: EGL cannot list
// them): hardware when one device is not Mesa's software rasterizer.
GlDevice gl_device_from(const std::optional<std::vector<std::string>>& device_extensions);

// Asks EGL once per call; cheap (no display, no context).
GlDevice probe_gl_device();

// Whether WebKit composites the view's page; where the device is not
// known, as WebKit does by default.
bool composited(Compositing wanted, GlDevice device);

}  // namespace shell
