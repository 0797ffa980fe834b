#include "shell/window/paint_shape.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#include <X11/extensions/shape.h>
#endif

#include <algorithm>
#include <utility>
#include <vector>

#include "shell/window/paint_mask.h"

namespace shell {

#ifdef GDK_WINDOWING_X11

namespace {

constexpr const char* STATE_KEY = "shell-paint-shape";

// A paint of the window into an image of its own, at its device pixels.
struct Paint {
  cairo_surface_t* image = nullptr;
  Paint() = default;
  explicit Paint(cairo_surface_t* i) : image(i) {}
  Paint(Paint&& o) noexcept : image(std::exchange(o.image, nullptr)) {}
  Paint& operator=(Paint&& o) noexcept {
    std::swap(image, o.image);
    return *this;
  }
  ~Paint() {
    if (image) cairo_surface_destroy(image);
  }
};

struct PaintShape {
  GtkWidget* window = nullptr;
  bool rendering = false;  // drawing the window for its mask
  bool cut = false;        // the bounding shape is set
  std::vector<PixelArea> shown;
  Paint last;  // what the window shows now
};

PaintShape* state_of(GtkWidget* window) {
  if (gtk_widget_in_destruction(window)) return nullptr;
  return static_cast<PaintShape*>(g_object_get_data(G_OBJECT(window), STATE_KEY));
}

bool composited(GtkWidget* window) { return gdk_screen_is_composited(gtk_widget_get_screen(window)); }

Display* display_of(GdkWindow* gdk) { return gdk_x11_display_get_xdisplay(gdk_window_get_display(gdk)); }

// The bounding shape is set on the X window itself: GDK's own shape would
// also clip what GDK paints, and the window must go on painting everywhere
// for its mask to follow the page.
void set_shape(PaintShape& s, const std::vector<PixelArea>* rects) {
  GdkWindow* gdk = gtk_widget_get_window(s.window);
  if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return;
  Display* display = display_of(gdk);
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

Paint paint_of(PaintShape& s) {
  int scale = std::max(1, gtk_widget_get_scale_factor(s.window));
  int width = gtk_widget_get_allocated_width(s.window) * scale;
  int height = gtk_widget_get_allocated_height(s.window) * scale;
  if (width <= 0 || height <= 0) return {};
  Paint out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  cairo_surface_set_device_scale(out.image, scale, scale);
  cairo_t* cr = cairo_create(out.image);
  s.rendering = true;
  gtk_widget_draw(s.window, cr);
  s.rendering = false;
  cairo_destroy(cr);
  cairo_surface_flush(out.image);
  return out;
}

std::vector<PixelArea> opaque_parts(const Paint& p) {
  if (!p.image) return {};
  return opaque_rectangles(cairo_image_surface_get_data(p.image), cairo_image_surface_get_width(p.image),
                           cairo_image_surface_get_height(p.image), cairo_image_surface_get_stride(p.image));
}

// Puts a paint into the X window at once. Where the shape grows, the X
// server exposes the window and clears what it had there (to black, its
// transparent pixels) until GTK's next frame paints it again.
void put(PaintShape& s, const Paint& p) {
  GdkWindow* gdk = gtk_widget_get_window(s.window);
  if (!p.image || !gdk || gdk_visual_get_depth(gdk_window_get_visual(gdk)) != 32) return;
  Display* display = display_of(gdk);
  const int width = cairo_image_surface_get_width(p.image), height = cairo_image_surface_get_height(p.image);
  // Cairo's premultiplied ARGB32 is the ARGB visual's own pixel format.
  XImage* image = XCreateImage(display, gdk_x11_visual_get_xvisual(gdk_window_get_visual(gdk)), 32, ZPixmap, 0,
                               reinterpret_cast<char*>(cairo_image_surface_get_data(p.image)), width, height, 32,
                               cairo_image_surface_get_stride(p.image));
  if (!image) return;
  ::Window xid = gdk_x11_window_get_xid(gdk);
  GC gc = XCreateGC(display, xid, 0, nullptr);
  XPutImage(display, xid, gc, image, 0, 0, 0, 0, width, height);
  XFreeGC(display, gc);
  image->data = nullptr;  // cairo's
  XDestroyImage(image);
  XFlush(display);
}

// Every paint of a cut window covers all of it: the web view draws only
// what changed in its last frame, so a paint of a part alone would leave
// the rest of that part empty, that is black.
void paint_whole(GdkWindow* gdk, cairo_region_t* region) {
  gpointer widget = nullptr;
  gdk_window_get_user_data(gdk, &widget);
  if (!widget || composited(GTK_WIDGET(widget))) return;
  const cairo_rectangle_int_t all{0, 0, gdk_window_get_width(gdk), gdk_window_get_height(gdk)};
  cairo_region_union_rectangle(region, &all);
}

// The paint under way is the one the screen shows next: the shape is made
// from the same frame and reaches the X server before the paint does, so
// what shows inside the shape is always this paint, and what takes clicks
// is what shows.
gboolean on_drawn(GtkWidget* window, cairo_t*, gpointer) {
  auto* s = state_of(window);
  if (!s || s->rendering || composited(window)) return FALSE;
  Paint paint = paint_of(*s);
  auto rects = opaque_parts(paint);
  if (!s->cut || rects != s->shown) {
    set_shape(*s, &rects);
    put(*s, paint);
  }
  s->last = std::move(paint);
  return FALSE;
}

// An exposure cleared part of the window: what it showed goes back at once.
GdkFilterReturn on_x_event(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  auto* s = static_cast<PaintShape*>(data);
  if (static_cast<XEvent*>(xevent)->type == Expose && s->cut && s->last.image) put(*s, s->last);
  return GDK_FILTER_CONTINUE;
}

// A window mapped with an empty shape is not exposed: it is painted here.
void on_mapped(GtkWidget* window, gpointer) {
  if (state_of(window) && !composited(window)) gtk_widget_queue_draw(window);
}

void on_unrealized(GtkWidget* window, gpointer) {
  auto* s = static_cast<PaintShape*>(g_object_get_data(G_OBJECT(window), STATE_KEY));
  if (GdkWindow* gdk = gtk_widget_get_window(window); s && gdk) gdk_window_remove_filter(gdk, on_x_event, s);
}

void on_composited_changed(GdkScreen*, gpointer data) {
  auto* window = static_cast<GtkWidget*>(data);
  auto* s = state_of(window);
  if (!s) return;
  if (composited(window)) {
    if (s->cut) set_shape(*s, nullptr);
  } else {
    // Nothing shows until the next paint, which cuts the window to itself.
    std::vector<PixelArea> none;
    set_shape(*s, &none);
    s->last = Paint();
    gtk_widget_queue_draw(window);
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
  g_signal_connect(window, "unrealize", G_CALLBACK(on_unrealized), nullptr);
  gdk_window_set_invalidate_handler(gdk, paint_whole);
  gdk_window_add_filter(gdk, on_x_event, s);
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
