#include "shell/paint_shape.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#include <X11/extensions/shape.h>
#endif

#include <algorithm>
#include <vector>

#include "shell/paint_mask.h"

namespace shell {

#ifdef GDK_WINDOWING_X11

namespace {

constexpr const char* STATE_KEY = "shell-paint-shape";

struct PaintShape {
  GtkWidget* window = nullptr;
  guint idle = 0;
  bool rendering = false;  // drawing the window for its mask
  bool cut = false;        // the bounding shape is set
  std::vector<PixelArea> shown;
};

PaintShape* state_of(GtkWidget* window) {
  if (gtk_widget_in_destruction(window)) return nullptr;
  return static_cast<PaintShape*>(g_object_get_data(G_OBJECT(window), STATE_KEY));
}

bool composited(GtkWidget* window) { return gdk_screen_is_composited(gtk_widget_get_screen(window)); }

// The bounding shape is set on the X window itself: GDK's own shape would
// also clip what GDK paints, and the window must go on painting everywhere
// for its mask to follow the page.
void set_shape(PaintShape& s, const std::vector<PixelArea>* rects) {
  GdkWindow* gdk = gtk_widget_get_window(s.window);
  if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return;
  Display* display = gdk_x11_display_get_xdisplay(gdk_window_get_display(gdk));
  ::Window xid = gdk_x11_window_get_xid(gdk);
  if (rects) {
    std::vector<XRectangle> xr;
    xr.reserve(rects->size());
    for (const auto& r : *rects) {
      xr.push_back({static_cast<short>(r.x), static_cast<short>(r.y), static_cast<unsigned short>(r.width),
                    static_cast<unsigned short>(r.height)});
    }
    XShapeCombineRectangles(display, xid, ShapeBounding, 0, 0, xr.data(), static_cast<int>(xr.size()), ShapeSet,
                            Unsorted);
    s.shown = *rects;
    s.cut = true;
  } else {
    XShapeCombineMask(display, xid, ShapeBounding, 0, 0, None, ShapeSet);
    s.shown.clear();
    s.cut = false;
  }
  XFlush(display);
}

// What the window paints now, drawn into an image of its own at the
// window's device pixels.
std::vector<PixelArea> painted(PaintShape& s) {
  int scale = std::max(1, gtk_widget_get_scale_factor(s.window));
  int width = gtk_widget_get_allocated_width(s.window) * scale;
  int height = gtk_widget_get_allocated_height(s.window) * scale;
  if (width <= 0 || height <= 0) return {};
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_set_device_scale(image, scale, scale);
  cairo_t* cr = cairo_create(image);
  s.rendering = true;
  gtk_widget_draw(s.window, cr);
  s.rendering = false;
  cairo_destroy(cr);
  cairo_surface_flush(image);
  auto rects = opaque_rectangles(cairo_image_surface_get_data(image), width, height,
                                 cairo_image_surface_get_stride(image));
  cairo_surface_destroy(image);
  return rects;
}

gboolean update(gpointer data) {
  auto* s = static_cast<PaintShape*>(data);
  s->idle = 0;
  // A hidden window is drawn again when it is shown (on_mapped).
  if (gtk_widget_in_destruction(s->window) || !gtk_widget_get_mapped(s->window) || composited(s->window)) {
    return G_SOURCE_REMOVE;
  }
  auto rects = painted(*s);
  if (!s->cut || rects != s->shown) set_shape(*s, &rects);
  return G_SOURCE_REMOVE;
}

// Once the paint under way is done.
void schedule(PaintShape& s) {
  if (s.idle == 0) s.idle = g_idle_add(update, &s);
}

gboolean on_drawn(GtkWidget* window, cairo_t*, gpointer) {
  if (auto* s = state_of(window); s && !s->rendering && !composited(window)) schedule(*s);
  return FALSE;
}

void on_mapped(GtkWidget* window, gpointer) {
  if (auto* s = state_of(window); s && !composited(window)) schedule(*s);
}

void on_composited_changed(GdkScreen*, gpointer data) {
  auto* window = static_cast<GtkWidget*>(data);
  auto* s = state_of(window);
  if (!s) return;
  if (composited(window)) {
    if (s->cut) set_shape(*s, nullptr);
  } else {
    // Nothing of the box shows while the mask is made.
    std::vector<PixelArea> none;
    if (!s->cut) set_shape(*s, &none);
    schedule(*s);
  }
}

void on_destroy(GtkWidget* window, gpointer) {
  if (auto* s = static_cast<PaintShape*>(g_object_get_data(G_OBJECT(window), STATE_KEY)); s && s->idle) {
    g_source_remove(s->idle);
    s->idle = 0;
  }
}

void free_state(gpointer data) { delete static_cast<PaintShape*>(data); }

}  // namespace

void cut_to_paint(GtkWidget* window) {
  GdkWindow* gdk = gtk_widget_get_window(window);
  if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return;
  auto* s = new PaintShape;
  s->window = window;
  g_object_set_data_full(G_OBJECT(window), STATE_KEY, s, free_state);
  g_signal_connect_after(window, "draw", G_CALLBACK(on_drawn), nullptr);
  g_signal_connect_after(window, "map", G_CALLBACK(on_mapped), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), nullptr);
  g_signal_connect_object(gtk_widget_get_screen(window), "composited-changed", G_CALLBACK(on_composited_changed),
                          window, GConnectFlags(0));
  if (!composited(window)) {
    std::vector<PixelArea> none;
    set_shape(*s, &none);
  }
}

#else

void cut_to_paint(GtkWidget*) {}

#endif

}  // namespace shell
