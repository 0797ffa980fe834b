/*
 * Finds out whether EGL's devices are all Mesa's software rasterizer, and turns that into web view
 * rendering settings and web process environment variables. query_gl_device collects each device's
 * extension string through the EGL device extensions, and gl_device_from classifies them.
 * probe_gl_device caches the result for the process. rendering_for maps the wanted compositing
 * onto the device, and set_rendering_environment adds the software-only variables while keeping
 * any already set.
 */
#include "shell/embed/gl_device.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <sstream>

namespace shell {

namespace {

constexpr const char* SOFTWARE_DEVICE = "EGL_MESA_device_software";
// At most 32 devices are asked for; any beyond that are not seen.
constexpr EGLint MAX_DEVICES = 32;

struct Variable {
  const char* name;
  const char* value;
};
// Over a software rasterizer: Skia paints on the CPU, llvmpipe keeps one thread.
constexpr Variable SOFTWARE_RENDERING[] = {{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1"}, {"LP_NUM_THREADS", "1"}};

bool has_extension(const std::string& list, const std::string& name) {
  std::istringstream words(list);
  for (std::string word; words >> word;) {
    if (word == name) return true;
  }
  return false;
}

GlDevice query_gl_device() {
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  // Without the client extensions that list and query devices, the device stays Unknown.
  if (!client || !has_extension(client, "EGL_EXT_device_enumeration") ||
      !has_extension(client, "EGL_EXT_device_query")) {
    return gl_device_from(std::nullopt);
  }
  auto query_devices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  auto query_string = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
  EGLDeviceEXT devices[MAX_DEVICES];
  EGLint count = 0;
  if (!query_devices || !query_string || !query_devices(MAX_DEVICES, devices, &count)) {
    return gl_device_from(std::nullopt);
  }
  std::vector<std::string> extensions;
  for (EGLint i = 0; i < count; ++i) {
    const char* list = query_string(devices[i], EGL_EXTENSIONS);
    // A device with no extension string counts as hardware, since it cannot name the software
    // extension.
    extensions.emplace_back(list ? list : "");
  }
  return gl_device_from(extensions);
}

}  // namespace

GlDevice gl_device_from(const std::optional<std::vector<std::string>>& device_extensions) {
  if (!device_extensions || device_extensions->empty()) return GlDevice::Unknown;
  for (const auto& extensions : *device_extensions) {
    // A single device without the software extension makes the whole result Hardware.
    if (!has_extension(extensions, SOFTWARE_DEVICE)) return GlDevice::Hardware;
  }
  return GlDevice::Software;
}

GlDevice probe_gl_device() {
  // A function-local static, so the EGL query runs only on the first call and its initialisation
  // is thread-safe.
  static const GlDevice device = query_gl_device();
  return device;
}

Rendering rendering_for(Compositing wanted, GlDevice device) {
  const bool gpu = device != GlDevice::Software;
  switch (wanted) {
    case Compositing::Off:
      return {false, false};
    case Compositing::HardwareGl:
      // HardwareGl over a software device turns both settings off; over Hardware or Unknown it
      // keeps both on.
      return {gpu, gpu};
    case Compositing::On:
      break;
  }
  // On always composites, and paints through GL only when the device is not software.
  return {true, gpu};
}

Environment rendering_environment(GlDevice device, const Environment& preset) {
  if (device != GlDevice::Software) return {};
  Environment added;
  for (const auto& [name, value] : SOFTWARE_RENDERING) {
    if (!preset.contains(name)) added[name] = value;
  }
  return added;
}

void set_rendering_environment() {
  Environment preset;
  for (const auto& variable : SOFTWARE_RENDERING) {
    if (const char* value = std::getenv(variable.name)) preset[variable.name] = value;
  }
  for (const auto& [name, value] : rendering_environment(probe_gl_device(), preset)) {
    // The overwrite flag 0 also keeps any value that was set after preset was read.
    setenv(name.c_str(), value.c_str(), 0);
  }
}

}  // namespace shell
