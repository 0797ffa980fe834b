/*
 * Tests how gl_device_from classifies a list of per-device extension strings, and when
 * compositing_off turns compositing off. No list, or an empty one, is Unknown. A list is Software
 * only when every device names EGL_MESA_device_software as a whole word, with surrounding spaces
 * ignored; otherwise it is Hardware. Compositing is never off for Default and always off for Off.
 * HardwareGl turns it off only on a Software device.
 */
#include "shell/gl_device.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(GlDeviceTest, ReadsTheKindFromTheDevicesExtensions) {
  const std::string software = "EGL_MESA_device_software EGL_EXT_device_drm_render_node";
  const std::string gpu = "EGL_EXT_device_drm EGL_EXT_device_drm_render_node";
  struct Case {
    std::optional<std::vector<std::string>> devices;
    GlDevice kind;
  };
  const Case cases[] = {
      {std::nullopt, GlDevice::Unknown},
      {std::vector<std::string>{}, GlDevice::Unknown},
      {std::vector<std::string>{software}, GlDevice::Software},
      {std::vector<std::string>{gpu}, GlDevice::Hardware},
      {std::vector<std::string>{software, gpu}, GlDevice::Hardware},
      {std::vector<std::string>{gpu, software}, GlDevice::Hardware},
      {std::vector<std::string>{""}, GlDevice::Hardware},  // a driver that names no extensions
      {std::vector<std::string>{"EGL_MESA_device_softwareX"}, GlDevice::Hardware},
      {std::vector<std::string>{"  EGL_MESA_device_software  "}, GlDevice::Software},
  };
  for (const auto& c : cases) {
    // Prints the list size, or 99 when there is no list, to tell failing cases apart.
    EXPECT_EQ(gl_device_from(c.devices), c.kind) << (c.devices ? c.devices->size() : 99);
  }
}

TEST(GlDeviceTest, CompositingIsOffOnlyWhereTheWindowAsksForIt) {
  struct Case {
    Compositing wanted;
    GlDevice device;
    bool off;
  };
  const Case cases[] = {
      {Compositing::Default, GlDevice::Unknown, false},
      {Compositing::Default, GlDevice::Software, false},
      {Compositing::Default, GlDevice::Hardware, false},
      {Compositing::Off, GlDevice::Unknown, true},
      {Compositing::Off, GlDevice::Software, true},
      {Compositing::Off, GlDevice::Hardware, true},
      // Unknown keeps WebKit's own choice.
      {Compositing::HardwareGl, GlDevice::Unknown, false},
      {Compositing::HardwareGl, GlDevice::Software, true},
      {Compositing::HardwareGl, GlDevice::Hardware, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compositing_off(c.wanted, c.device), c.off)
        << static_cast<int>(c.wanted) << " " << static_cast<int>(c.device);
  }
}

}  // namespace
}  // namespace shell
