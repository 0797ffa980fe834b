#pragma once

// What the generator reads: the application configuration, the permission
// files and the built pages, ready to be written out as C++.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace embed {

struct WindowEntry {
  std::string label, url, title;
  double width = 800, height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<std::int32_t> x, y;
  bool create = true, center = false, resizable = true, visible = true, focus = true, minimizable = true,
       maximizable = true, closable = true, fullscreen = false, maximized = false, transparent = false,
       cut_to_paint = false,
       decorations = true, always_on_top = false, always_on_bottom = false, skip_taskbar = false, shadow = true,
       content_protected = false, drag_drop = true, background_throttling = true;
  std::optional<bool> devtools;
  std::optional<std::string> user_agent;
  std::string compositing = "on";  // "on", "off" or "hardware-gl"
};

struct CapabilityEntry {
  std::string identifier, description;
  std::vector<std::string> windows;
  bool local = true;
  std::vector<std::string> remote_urls, operations, url_allow, url_deny;
};

struct AppConfig {
  std::string product_name, version, identifier, package_name, description;
  std::string dev_url, frontend_dist;
  bool development = false;  // pages from dev_url
  std::vector<WindowEntry> windows;
  std::vector<std::pair<std::string, std::vector<std::string>>> csp;
  bool extend_csp = true, asset_protocol = false;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::string> bundle_icons;
  std::string window_icon;  // path below the configuration folder
  std::vector<std::string> deep_link_schemes;
  std::vector<CapabilityEntry> capabilities;
};

struct PageFile {
  std::string key;         // "/assets/main-x.js"
  std::string compressed;  // Brotli
  std::size_t size = 0;
};

struct Pages {
  std::vector<PageFile> files;  // sorted by key
  std::vector<std::string> script_hashes;
  std::vector<std::pair<std::string, std::vector<std::string>>> inline_hashes;
};

struct Rgba {
  std::uint32_t width = 0, height = 0;
  std::string pixels;
};

}  // namespace embed
