/*
 * Checks the configuration that generated_context returns: product identity and build settings,
 * the single pet window declaration, the content security policy, and the one capability that
 * grants window, event and opener operations.
 */
#include "lib/generated_context.h"

#include <gtest/gtest.h>

#include <set>

namespace veltrix {
namespace {

TEST(GeneratedContextTest, CarriesTheIdentityAndTheBuildSettings) {
  auto c = generated_context();
  EXPECT_EQ(c.identity.product_name, "Veltrix Desktop");
  EXPECT_EQ(c.identity.version, "0.6.20");
  EXPECT_EQ(c.identity.identifier, "org.veltrix.desktop");
  EXPECT_EQ(c.identity.package_name, "veltrix-desktop");
  EXPECT_EQ(c.identity.description, "Windows-first Veltrix desktop app and case assistant.");
  EXPECT_EQ(c.dev_url, "http://localhost:1420/");
  EXPECT_EQ(c.frontend_dist, "../dist");
  EXPECT_FALSE(c.development);
  EXPECT_EQ(c.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                                      "icons/icon.icns", "icons/icon.ico"}));
  ASSERT_TRUE(c.default_window_icon);
  EXPECT_EQ(c.default_window_icon->width, 32u);
  EXPECT_EQ(c.default_window_icon->height, 32u);
  // For example, a 32 by 32 icon with 4 bytes per pixel holds 32 × 32 × 4 = 4096 bytes.
  EXPECT_EQ(c.default_window_icon->rgba.size(), 4096u);
  EXPECT_EQ(c.deep_link_schemes, std::vector<std::string>{"veltrix-desktop"});
}

TEST(GeneratedContextTest, DeclaresOnlyThePetWindowWithItsAttributes) {
  auto c = generated_context();
  // Only the pet window is declared, and it is created at startup.
  ASSERT_EQ(c.windows.size(), 1u);
  const auto& w = c.windows[0];
  const auto& a = w.attributes;
  EXPECT_TRUE(w.create);
  EXPECT_EQ(a.label, "pet");
  EXPECT_EQ(a.url, "index.html");
  EXPECT_EQ(a.title, "Veltrix Assistant");
  // The parentheses keep the commas inside the braces from splitting the macro arguments.
  EXPECT_EQ(a.inner_size, (shell::LogicalSize{360, 170}));
  EXPECT_EQ(a.min_inner_size, (shell::LogicalSize{320, 128}));
  EXPECT_FALSE(a.max_inner_size);
  EXPECT_FALSE(a.position);
  EXPECT_EQ(a.compositing, shell::Compositing::On);
  // Each entry pairs the actual flag with the expected one under its name, so a failure names the
  // flag.
  const std::pair<const char*, std::pair<bool, bool>> flags[] = {
      {"visible", {a.visible, false}},
      {"centered", {a.centered, true}},
      {"resizable", {a.resizable, false}},
      {"transparent", {a.transparent, true}},
      {"cut_to_paint", {a.cut_to_paint, true}},
      {"decorations", {a.decorations, false}},
      {"always_on_top", {a.always_on_top, true}},
      {"always_on_bottom", {a.always_on_bottom, false}},
      {"skip_taskbar", {a.skip_taskbar, true}},
      {"shadow", {a.shadow, false}},
      {"background_throttling", {a.background_throttling, false}},
      {"focus", {a.focus, true}},
      {"minimizable", {a.minimizable, true}},
      {"maximizable", {a.maximizable, true}},
      {"closable", {a.closable, true}},
      {"fullscreen", {a.fullscreen, false}},
      {"maximized", {a.maximized, false}},
      {"content_protected", {a.content_protected, false}},
      {"drag_drop", {a.drag_drop, true}},
  };
  for (const auto& [name, values] : flags) EXPECT_EQ(values.first, values.second) << name;
  EXPECT_FALSE(a.devtools);
  EXPECT_FALSE(a.user_agent);
}

TEST(GeneratedContextTest, HasThePolicyOfFourDirectives) {
  auto c = generated_context();
  // The four directives are separated by "; ". No script-src is given here, and served pages get
  // one appended, as the embedded assets test shows.
  EXPECT_EQ(c.csp,
            "default-src 'self'; img-src 'self' asset: asset://localhost data:; style-src 'self' 'unsafe-inline'; "
            "connect-src ipc: ipc://localhost");
  EXPECT_TRUE(c.extend_csp);
  // Asset protocol access is off even though img-src names asset: sources.
  EXPECT_FALSE(c.asset_protocol);
  EXPECT_TRUE(c.headers.empty());
}

TEST(GeneratedContextTest, GrantsTheThirteenOperationsToTheThreeWindowsOnLocalPages) {
  auto c = generated_context();
  ASSERT_EQ(c.capabilities.size(), 1u);
  const auto& p = c.capabilities[0];
  // A single capability covers all three windows and applies only to local pages, with no remote
  // URLs.
  EXPECT_EQ(std::set<std::string>(p.windows.begin(), p.windows.end()),
            (std::set<std::string>{"assistant-chat", "veltrix", "pet"}));
  EXPECT_TRUE(p.local);
  EXPECT_TRUE(p.remote_urls.empty());
  const std::set<std::string> expected{
      "shell:event|emit",          "shell:event|emit_to",      "shell:event|listen",
      "shell:event|unlisten",      "shell:opener|open_url",    "shell:opener|reveal",
      "shell:window|current_monitor", "shell:window|hide",     "shell:window|outer_position",
      "shell:window|outer_size",   "shell:window|scale_factor", "shell:window|set_position",
      "shell:window|set_size"};
  // The size check catches duplicate operations, which the set comparison would merge.
  EXPECT_EQ(p.operations.size(), 13u);
  EXPECT_EQ(std::set<std::string>(p.operations.begin(), p.operations.end()), expected);
  // Compared as a vector, so the order of the allowed URL patterns matters as well.
  EXPECT_EQ(p.url_allow, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_TRUE(p.url_deny.empty());
}

}  // namespace
}  // namespace veltrix
