/*
 * Writes screenshots only when VELTRIX_SHOTS_DIR is set and non-empty. shoot saves the page from
 * the driver's /screenshot endpoint, a base64 PNG, plus the whole screen via ImageMagick's import.
 * shoot_screen saves only the screen. shoot_as_seen crops the screen to the window's rectangle.
 * The page shots wait two animation frames first, so that what was last drawn is shown.
 */
#include "screenshots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace e2e {

namespace {

// Characters outside the alphabet, '=' padding and newlines included, are skipped. Each character
// adds 6 bits, and a byte is emitted whenever 8 or more are held. For "TWE=": T and W give 12
// bits, out 'M'; E gives 10 bits, out 'a'.
std::string base64_decode(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    const auto at = alphabet.find(c);
    if (at == std::string::npos) continue;
    buffer = (buffer << 6) | static_cast<unsigned>(at);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xff));
    }
  }
  return out;
}

const char* shots_dir() {
  const char* dir = std::getenv("VELTRIX_SHOTS_DIR");
  // nullptr tells every caller to write nothing.
  if (dir == nullptr || *dir == '\0') return nullptr;
  std::filesystem::create_directories(dir);
  return dir;
}

void capture_screen(const std::string& path, const std::string& crop = "") {
  // The crop options, if any, go before the output path, which is single-quoted.
  const std::string command = "import -window root " + crop + " '" + path + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace

void shoot(WebDriver& driver, const std::string& name) {
  const char* dir = shots_dir();
  if (!dir) return;
  // A hidden view has nothing to show (and the driver waits long for it).
  auto visible = driver.execute("return document.visibilityState;");
  const bool shown = visible && *visible == "visible";
  // What the page drew last: wait for its next frames first.
  if (shown) {
    (void)driver.execute("return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))));");
  }
  // The null Json stands for "no page shot": it is not a string, so only the desktop shot is
  // written.
  auto png = shown ? driver.request("GET", "/screenshot") : Outcome<Json>(Json());
  if (png && png->is_string()) {
    std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary) << base64_decode(png->get<std::string>());
  }
  capture_screen(std::string(dir) + "/" + name + "-desktop.png");
}

void shoot_screen(const std::string& name) {
  const char* dir = shots_dir();
  if (!dir) return;
  capture_screen(std::string(dir) + "/" + name + "-desktop.png");
}

void shoot_as_seen(WebDriver& driver, const std::string& name) {
  const char* dir = shots_dir();
  if (!dir) return;
  (void)driver.execute("return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))));");
  auto rect = driver.request("GET", "/window/rect");
  ASSERT_TRUE(rect && rect->contains("width")) << (rect ? rect->dump() : rect.error());
  // Rect values become strings; width 300, height 200, x 10, y 20 give "-crop 300x200+10+20
  // +repage", and +repage drops the offset left in the cropped PNG.
  const auto at = [&](const char* key) { return std::to_string((*rect)[key].get<long>()); };
  capture_screen(std::string(dir) + "/" + name + ".png",
               "-crop " + at("width") + "x" + at("height") + "+" + at("x") + "+" + at("y") + " +repage");
  capture_screen(std::string(dir) + "/" + name + "-desktop.png");
}

}  // namespace e2e
