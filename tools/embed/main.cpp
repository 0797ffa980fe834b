// veltrix-embed: compiles the application configuration, the permission
// files and the built pages into one generated C++ source and its data blob.
//
//   veltrix-embed --config DIR --pages DIR --out DIR [--development]
//
// Writes DIR/app_context.cpp and DIR/app_assets.bin, each only when its
// contents changed, so an unchanged input rebuilds nothing.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "config_reader.h"
#include "cpp_writer.h"
#include "icon_reader.h"
#include "pages_reader.h"

namespace {

// Returns true without writing when the file already holds these bytes, so its timestamp stays and
// dependent builds do not rerun.
bool write_if_changed(const std::filesystem::path& file, const std::string& bytes) {
  {
    std::ifstream in(file, std::ios::binary);
    if (in) {
      std::stringstream old;
      old << in.rdbuf();
      if (old.str() == bytes) return true;
    }
  }
  // Writing to a side file and renaming means the target is only ever replaced by a complete file.
  auto partial = file;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failed open or a short write both return false.
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(partial, file, ec);
  // A failed rename is reported as a failed write.
  return !ec;
}

int usage() {
  std::cerr << "usage: veltrix-embed --config DIR --pages DIR --out DIR [--development]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path config_dir, pages_dir, out_dir;
  bool development = false;
  // Each value option must be followed by its value. A trailing "--config" with nothing after it,
  // or any unknown argument, falls through to usage.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--development") {
      development = true;
    } else if (i + 1 < argc && arg == "--config") {
      config_dir = argv[++i];
    } else if (i + 1 < argc && arg == "--pages") {
      pages_dir = argv[++i];
    } else if (i + 1 < argc && arg == "--out") {
      out_dir = argv[++i];
    } else {
      return usage();
    }
  }
  // --pages may be omitted; it then defaults to the configured frontend folder below the config
  // folder.
  if (config_dir.empty() || out_dir.empty()) return usage();

  auto config = embed::read_config(config_dir);
  if (!config) {
    std::cerr << "veltrix-embed: " << config.error() << "\n";
    return 1;
  }
  // Set after reading, since development comes only from the command line.
  config->development = development;
  if (pages_dir.empty()) pages_dir = config_dir / config->frontend_dist;
  auto pages = embed::read_pages(pages_dir);
  if (!pages) {
    std::cerr << "veltrix-embed: " << pages.error() << "\n";
    return 1;
  }
  auto icon = embed::read_icon(config_dir / config->window_icon);
  if (!icon) {
    std::cerr << "veltrix-embed: " << icon.error() << "\n";
    return 1;
  }
  // A zero width is refused explicitly. Otherwise a 0x0 image would pass the equality test.
  if (icon->width == 0 || icon->width != icon->height) {
    std::cerr << "veltrix-embed: the window icon must be a square image\n";
    return 1;
  }

  std::filesystem::create_directories(out_dir);
  // The path is made absolute because the generated source refers to the blob by this path.
  auto blob_path = std::filesystem::absolute(out_dir / "app_assets.bin");
  // The blob is written first. The source is not written if the blob write fails.
  if (!write_if_changed(blob_path, embed::blob_bytes(*pages, *icon)) ||
      !write_if_changed(out_dir / "app_context.cpp", embed::context_source(*config, *pages, *icon, blob_path))) {
    std::cerr << "veltrix-embed: cannot write to " << out_dir << "\n";
    return 1;
  }
  return 0;
}
