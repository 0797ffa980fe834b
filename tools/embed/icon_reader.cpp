/*
 * Loads the window icon with gdk-pixbuf and returns it as tightly packed RGBA rows. If the image
 * has no alpha channel, an opaque one is added first. The pixbuf references are released on every
 * path.
 */
#include "icon_reader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace embed {

Outcome<Rgba> read_icon(const std::filesystem::path& file) {
  GError* error = nullptr;
  GdkPixbuf* loaded = gdk_pixbuf_new_from_file(file.c_str(), &error);
  if (!loaded) {
    // Uses the library's message when one was given, and frees the GError before returning.
    std::string text = file.string() + ": " + (error ? error->message : "cannot be read");
    if (error) g_error_free(error);
    return fail(text);
  }
  GdkPixbuf* pixbuf = loaded;
  if (!gdk_pixbuf_get_has_alpha(loaded)) {
    // FALSE means no colour is made transparent; every pixel gets full alpha. The original
    // reference is dropped because the copy replaces it.
    pixbuf = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
    g_object_unref(loaded);
  }
  Rgba out;
  out.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
  out.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    // Rows may be padded to rowstride, so each row is copied as width*4 bytes. Width 3 gives 12
    // bytes per row even when stride is 16.
    out.pixels.append(reinterpret_cast<const char*>(pixels + static_cast<std::size_t>(y) * stride), out.width * 4);
  }
  g_object_unref(pixbuf);
  return out;
}

}  // namespace embed
