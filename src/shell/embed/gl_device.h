#pragma once

// What draws GL on this machine, as EGL reports its devices, and what that
// means for a web view's compositing and for its web process.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/window_attributes.h"

namespace shell {

enum class GlDevice { Unknown, Software, Hardware };

// From the extension strings of the EGL devices (none: EGL cannot list
// them): hardware when one device is not Mesa's software rasterizer.
GlDevice gl_device_from(const std::optional<std::vector<std::string>>& device_extensions);

// Asks EGL the first time only; cheap (no display, no context).
GlDevice probe_gl_device();

// What a web view's settings say: whether WebKit composites the page, and
// whether it paints layers and canvases through GL. Over a software
// rasterizer GL painting is an emulation that costs more than painting on
// the CPU. Where the device is not known, both stay as WebKit has them.
struct Rendering {
  bool composited = true;
  bool gl_painting = true;
  bool operator==(const Rendering&) const = default;
};
Rendering rendering_for(Compositing wanted, GlDevice device);

// Environment variables by name.
using Environment = std::map<std::string, std::string>;

// The variables a web process is started with beside those already set
// (`preset`, whose values always stay): over a software rasterizer Skia
// paints on the CPU, and llvmpipe, which still composites, keeps to one
// thread. With a GPU or an unknown device, nothing.
Environment rendering_environment(GlDevice device, const Environment& preset);

// Probes the device and adds rendering_environment to this process's
// environment, which every web process inherits. Call first in start-up,
// before any other thread or web process starts: setenv is not thread-safe.
void set_rendering_environment();

}  // namespace shell
