#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/embed/assets.h"
#include "shell/embed/permissions.h"
#include "shell/window_attributes.h"

namespace shell {

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;  // also names the web views' data folder
  std::string package_name;
  std::string description;
};

// A window the configuration declares; `create` builds it before set-up.
struct WindowConfig {
  WindowAttributes attributes;
  bool create = true;
};

// A square RGBA image, 4 bytes a pixel, rows top down.
struct Icon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string_view rgba;
};

// The constant configuration an application is built from.
struct Context {
  Identity identity;
  std::vector<WindowConfig> windows;

  // Security: the content security policy of every local page (without
  // script-src, which the shell adds when `extend_csp` is on), the extra
  // response headers, the file-serving asset protocol (unsupported: must stay off).
  std::string csp;
  bool extend_csp = true;
  std::vector<std::pair<std::string, std::string>> headers;
  bool asset_protocol = false;

  // Pages: from `dev_url` in a development build, else from `assets`,
  // built from the folder `frontend_dist`.
  bool development = false;
  std::string dev_url;
  std::string frontend_dist;
  AssetTable assets;

  std::vector<std::string> bundle_icons;
  std::optional<Icon> default_window_icon;

  std::vector<Capability> capabilities;
  std::vector<std::string> deep_link_schemes;
};

// The local page origin, "app://localhost".
inline constexpr std::string_view LOCAL_SCHEME = "app";
inline constexpr std::string_view LOCAL_HOST = "localhost";
inline constexpr std::string_view LOCAL_ORIGIN = "app://localhost";

}  // namespace shell
