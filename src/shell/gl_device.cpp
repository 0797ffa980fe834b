/*
 * Decides whether GL runs on a hardware or only a software device by asking EGL, without a
 * display, for its devices' extension lists, then maps that and the wanted compositing to a pair
 * of rendering flags (rendering_for).
 */
#include "shell/gl_device.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <sstream>

namespace shell {

namespace {

constexpr const char* SOFTWARE_DEVICE = "EGL_MESA_device_software";
constexpr EGLint MAX_DEVICES = 32;

// Matches whole space-separated words, so a name that is only the start of a longer extension does
// not count.
bool has_extension(const std::string& list, const std::string& name) {
  std::istringstream words(list);
  for (std::string word; words >> word;) {
    if (word == name) return true;
  }
  return false;
}

}  // namespace

// Hardware as soon as one list lacks the software extension, so one GPU beside the software
// rasterizer is enough; Software only when every list names it; no lists at all give Unknown.
GlDevice gl_device_from(const std::optional<std::vector<std::string>>& device_extensions) {
  if (!device_extensions || device_extensions->empty()) return GlDevice::Unknown;
  for (const auto& extensions : *device_extensions) {
    if (!has_extension(extensions, SOFTWARE_DEVICE)) return GlDevice::Hardware;
  }
  return GlDevice::Software;
}

GlDevice probe_gl_device() {
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!client || !has_extension(client, "EGL_EXT_device_enumeration") ||
      !has_extension(client, "EGL_EXT_device_query")) {
    return gl_device_from(std::nullopt);
  }
  auto query_devices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  auto query_string = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
  // Devices past the 32nd are not listed, so they are never looked at.
  EGLDeviceEXT devices[MAX_DEVICES];
  EGLint count = 0;
  if (!query_devices || !query_string || !query_devices(MAX_DEVICES, devices, &count)) {
    return gl_device_from(std::nullopt);
  }
  std::vector<std::string> extensions;
  for (EGLint i = 0; i < count; ++i) {
    const char* list = query_string(devices[i], EGL_EXTENSIONS);
    extensions.emplace_back(list ? list : "");
  }
  return gl_device_from(extensions);
}

// Off gives both flags false; HardwareGl sets both only off a software device; On always sets the
// first and the second as HardwareGl does. Unknown counts as not software.
Rendering rendering_for(Compositing wanted, GlDevice device) {
  const bool gpu = device != GlDevice::Software;
  switch (wanted) {
    case Compositing::Off:
      return {false, false};
    case Compositing::HardwareGl:
      return {gpu, gpu};
    case Compositing::On:
      break;
  }
  return {true, gpu};
}

}  // namespace shell
