/*
 * Tests how the shell classifies the EGL device and turns that into WebKit rendering choices.
 * gl_device_from reads each device's extension string, rendering_for combines the window's
 * compositing wish with that device kind, and rendering_environment returns only the variables to
 * add for web processes. Each test runs a table of inputs and expected results.
 */
#include "shell/embed/gl_device.h"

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
  // A missing or empty device list is Unknown, and a single device without the software token
  // makes the result Hardware whatever the order of the list.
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
    EXPECT_EQ(gl_device_from(c.devices), c.kind) << (c.devices ? c.devices->size() : 99);
  }
}

TEST(GlDeviceTest, TheWindowsWishAndTheDeviceDecideHowThePageIsDrawn) {
  struct Case {
    Compositing wanted;
    GlDevice device;
    Rendering rendering;  // composited, painted through GL
  };
  // Each Rendering is {composited, gl_painting}: On keeps compositing on a software device but
  // paints on the CPU, while HardwareGl turns both off there.
  const Case cases[] = {
      // Composited everywhere; painted on the CPU over a software rasterizer.
      {Compositing::On, GlDevice::Unknown, {true, true}},
      {Compositing::On, GlDevice::Software, {true, false}},
      {Compositing::On, GlDevice::Hardware, {true, true}},
      {Compositing::Off, GlDevice::Unknown, {false, false}},
      {Compositing::Off, GlDevice::Software, {false, false}},
      {Compositing::Off, GlDevice::Hardware, {false, false}},
      // An unknown device keeps WebKit's defaults.
      {Compositing::HardwareGl, GlDevice::Unknown, {true, true}},
      {Compositing::HardwareGl, GlDevice::Software, {false, false}},
      {Compositing::HardwareGl, GlDevice::Hardware, {true, true}},
  };
  for (const auto& c : cases) {
    const Rendering r = rendering_for(c.wanted, c.device);
    EXPECT_EQ(r, c.rendering) << static_cast<int>(c.wanted) << " " << static_cast<int>(c.device) << ": "
                              << r.composited << r.gl_painting;
  }
}

TEST(GlDeviceTest, WebProcessesPaintOnTheCpuOverASoftwareRasterizerUnlessTheUserSaidOtherwise) {
  // These are the two variables added for a software device: CPU painting in WebKit and one thread
  // for Mesa's software rasterizer.
  const Environment software{{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1"}, {"LP_NUM_THREADS", "1"}};
  struct Case {
    GlDevice device;
    Environment preset;
    Environment web_process;  // the two variables as the web processes get them
  };
  const Case cases[] = {
      {GlDevice::Software, {}, software},
      // A user's own value wins, whatever it is; the other is still added.
      {GlDevice::Software, {{"LP_NUM_THREADS", "4"}}, {{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1"}, {"LP_NUM_THREADS", "4"}}},
      {GlDevice::Software, {{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0"}}, {{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0"}, {"LP_NUM_THREADS", "1"}}},
      {GlDevice::Software, {{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", ""}, {"LP_NUM_THREADS", "0"}},
       {{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", ""}, {"LP_NUM_THREADS", "0"}}},
      // A GPU, or a device EGL cannot tell, keeps WebKit's and Mesa's defaults.
      {GlDevice::Hardware, {}, {}},
      {GlDevice::Unknown, {}, {}},
      {GlDevice::Hardware, {{"LP_NUM_THREADS", "2"}}, {{"LP_NUM_THREADS", "2"}}},
  };
  for (const auto& c : cases) {
    // Only the additions are returned; the loop checks that none of them replaces a name the user
    // set, then merges them onto the preset to build what a web process would get.
    const Environment added = rendering_environment(c.device, c.preset);
    Environment got = c.preset;
    for (const auto& [name, value] : added) {
      // A value the user set counts even when it is empty or zero, and it is never replaced.
      EXPECT_FALSE(c.preset.contains(name)) << name << " was set by the user";
      got[name] = value;
    }
    EXPECT_EQ(got, c.web_process) << static_cast<int>(c.device) << " " << c.preset.size();
  }
}

}  // namespace
}  // namespace shell
