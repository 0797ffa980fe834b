/*
 * Reads a rectangle of the root window through Xlib into a ScreenImage and writes it as a PNG. It
 * does this by writing a temporary binary PPM that ImageMagick's convert turns into the PNG.
 * paint_root sets and clears the root background. Each function opens and closes its own display
 * connection.
 */
#include "screen_image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace e2e {

std::optional<ScreenImage> grab_screen(int x, int y, int width, int height) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return std::nullopt;
  std::optional<ScreenImage> out;
  // XGetImage gives null for a rectangle off the screen, leaving out empty.
  if (XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, width, height, AllPlanes, ZPixmap)) {
    ScreenImage s{x, y, width, height, {}};
    s.pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
      // Only the low 24 bits are kept, the 0xRRGGBB form ScreenImage holds, in rows from top to
      // bottom.
      for (int column = 0; column < width; ++column) s.pixels.push_back(XGetPixel(image, column, row) & 0xffffff);
    }
    XDestroyImage(image);
    out = std::move(s);
  }
  XCloseDisplay(d);
  return out;
}

bool write_png(const ScreenImage& image, const std::string& path) {
  const std::string ppm = path + ".ppm";
  {
    std::ofstream file(ppm, std::ios::binary);
    // Binary PPM: "P6", width and height, maxval 255, then three bytes per pixel; 0x336699 is
    // written as 0x33 0x66 0x99.
    file << "P6\n" << image.width << ' ' << image.height << "\n255\n";
    for (std::uint32_t p : image.pixels) {
      const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
      file.write(rgb, 3);
    }
    // The inner block closes the file before convert reads it.
    if (!file) return false;
  }
  const std::string command = "convert '" + ppm + "' '" + path + "'";
  const bool written = std::system(command.c_str()) == 0;
  // The PPM is removed whether or not convert succeeded.
  std::filesystem::remove(ppm);
  return written;
}

void paint_root(std::uint32_t colour) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  Window root = DefaultRootWindow(d);
  XSetWindowBackground(d, root, colour);
  XClearWindow(d, root);
  XCloseDisplay(d);
}

}  // namespace e2e
