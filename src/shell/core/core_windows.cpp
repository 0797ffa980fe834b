// Windows: building them and every window operation, on the main thread.
#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "shell/core/core.h"
#include "shell/window/left_face.h"
#include "shell/embed/local_origin.h"
#include "shell/window/monitor_fit.h"
#include "shell/embed/page_message.h"
#include "shell/window/paint_shape.h"
#include "shell/core/view_tag.h"

namespace shell {

namespace {

// Sends a close from the window manager through on_close_request; nothing is destroyed here
// directly.
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* tag = static_cast<Tag*>(data);
  tag->core->on_close_request(tag->label);
  return TRUE;  // the close request decides; a close that passes destroys the window
}

// Returning FALSE lets other map-event handlers run too.
gboolean on_map_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* tag = static_cast<Tag*>(data);
  tag->core->on_mapped(tag->label);
  return FALSE;
}

// The widget is passed along so on_destroyed can ignore a destroy from an older window that had
// the same label.
void on_destroy(GtkWidget* widget, gpointer data) {
  auto* tag = static_cast<Tag*>(data);
  tag->core->on_destroyed(widget, tag->label);
}

// Rounds half away from zero: 799.5 becomes 800 and 799.4 becomes 799.
int logical(double v) { return static_cast<int>(std::lround(v)); }

// Clamped to at least 1, so the divisions by the scale elsewhere never divide by zero.
int scale_of(GtkWidget* window) { return std::max(1, gtk_widget_get_scale_factor(window)); }

// GDK reports monitor geometry in logical pixels, which are multiplied here by the integer scale.
// A 1920 × 1080 monitor at scale 2 reports 3840 × 2160, and a negative width or height becomes 0.
Monitor monitor_of(GdkMonitor* monitor) {
  Monitor out;
  const char* model = gdk_monitor_get_model(monitor);
  if (model) out.name = model;
  int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  GdkRectangle r;
  gdk_monitor_get_geometry(monitor, &r);
  out.position = {r.x * scale, r.y * scale};
  out.size = {static_cast<std::uint32_t>(std::max(0, r.width * scale)),
              static_cast<std::uint32_t>(std::max(0, r.height * scale))};
  gdk_monitor_get_workarea(monitor, &r);
  out.work_area_position = {r.x * scale, r.y * scale};
  out.work_area_size = {static_cast<std::uint32_t>(std::max(0, r.width * scale)),
                        static_cast<std::uint32_t>(std::max(0, r.height * scale))};
  out.scale_factor = scale;
  return out;
}

// The monitor a new window goes on: the primary one, else the first.
GdkMonitor* placement_monitor(GtkWidget* window) {
  GdkDisplay* display = gtk_widget_get_display(window);
  if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
  return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

// The window's size with its frame in logical pixels; the requested size
// while it is not mapped.
void outer_extent(GtkWidget* window, int& width, int& height) {
  GdkWindow* gdk = gtk_widget_get_window(window);
  // Frame extents exist only once the window is mapped; before that, the size comes from GTK's
  // requested size, which does not include the frame.
  if (gdk && gtk_widget_get_mapped(window)) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    width = frame.width;
    height = frame.height;
  } else {
    gtk_window_get_size(GTK_WINDOW(window), &width, &height);
  }
}

// Moves the window (logical pixels); where it is not mapped yet, the place
// is asked again once it is (Core::on_mapped).
void move_to(GtkWidget* window, std::optional<std::pair<int, int>>& place_at_map, int x, int y) {
  // The pending place is kept only while the window is unmapped; a move of a mapped window clears
  // any earlier pending place.
  gtk_window_move(GTK_WINDOW(window), x, y);
  place_at_map = gtk_widget_get_mapped(window) ? std::nullopt : std::optional(std::pair(x, y));
}

// Centres the window on the monitor's full geometry, not its work area, using integer division. A
// window 800 wide on a monitor at x = 0 that is 1920 wide goes to x = (1920 − 800) / 2 = 560. A
// null monitor leaves the window where it is.
void center_on(GtkWidget* window, std::optional<std::pair<int, int>>& place_at_map, GdkMonitor* monitor) {
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  int width = 0, height = 0;
  outer_extent(window, width, height);
  move_to(window, place_at_map, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

// The size limits the window manager is told. A window that is not
// resizable gets one size as both limits (GTK's own fixed-size mode would
// follow the page's natural size instead).
void apply_size_hints(GtkWindow* window, const WindowAttributes& a, LogicalSize size) {
  // For a non-resizable window of 800 × 600, the minimum and the maximum are both 800 × 600. A
  // resizable window with no limits gets mask 0, which clears any earlier hints.
  GdkGeometry geometry{};
  int mask = 0;
  if (!a.resizable) {
    geometry.min_width = geometry.max_width = logical(size.width);
    geometry.min_height = geometry.max_height = logical(size.height);
    mask = GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
  } else {
    if (a.min_inner_size) {
      geometry.min_width = logical(a.min_inner_size->width);
      geometry.min_height = logical(a.min_inner_size->height);
      mask |= GDK_HINT_MIN_SIZE;
    }
    if (a.max_inner_size) {
      geometry.max_width = logical(a.max_inner_size->width);
      geometry.max_height = logical(a.max_inner_size->height);
      mask |= GDK_HINT_MAX_SIZE;
    }
  }
  gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(mask));
}

// The minimum is applied before the maximum, so when a maximum is smaller than the minimum, the
// maximum wins.
LogicalSize clamp_size(LogicalSize size, const WindowAttributes& a) {
  if (a.min_inner_size) {
    size.width = std::max(size.width, a.min_inner_size->width);
    size.height = std::max(size.height, a.min_inner_size->height);
  }
  if (a.max_inner_size) {
    size.width = std::min(size.width, a.max_inner_size->width);
    size.height = std::min(size.height, a.max_inner_size->height);
  }
  return size;
}

}  // namespace

// A window that is being destroyed counts as gone, so operations on it fail as "not found" even
// though its record is still in windows_.
WindowRecord* Core::find(const std::string& label) {
  auto it = windows_.find(label);
  if (it == windows_.end() || it->second->destroying) return nullptr;
  return it->second.get();
}

std::vector<std::string> Core::window_labels() {
  return on_main([&] {
    std::vector<std::string> labels;
    for (const auto& [label, record] : windows_) {
      if (!record->destroying) labels.push_back(label);
    }
    return labels;
  });
}

// Runs the build on the main thread and returns its outcome to the caller.
Outcome<void> Core::build_window(const WindowAttributes& attributes) {
  return on_main([&] { return build_window_here(attributes); });
}

// Builds and registers a window. The label, duplicate and exiting checks run before any GTK object
// is made. Every later step uses the attributes as fitted to the monitor, not the ones asked for.
Outcome<void> Core::build_window_here(const WindowAttributes& asked) {
  if (asked.label.empty()) return fail("a window label must not be empty");
  if (windows_.count(asked.label)) return fail("a window with label `" + asked.label + "` already exists");
  if (exiting_) return fail("the event loop is not running");
  // Never larger than the monitor's work area, the window's frame counted.
  const WindowAttributes a = fitted_to_monitor(asked, gdk_display_get_default());

  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, a.title.c_str());
  if (a.transparent) {
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget))) {
      gtk_widget_set_visual(widget, visual);
    }
    gtk_widget_set_app_paintable(widget, TRUE);
  }
  gtk_window_set_decorated(window, a.decorations);
  // Always resizable at the GTK level; fixed-size windows are held by the min/max hints from
  // apply_size_hints.
  gtk_window_set_resizable(window, TRUE);
  gtk_window_set_deletable(window, a.closable);
  gtk_window_set_accept_focus(window, a.focus);
  gtk_window_set_focus_on_map(window, a.focus);
  gtk_window_set_keep_above(window, a.always_on_top);
  // Keep-above takes precedence: a window asked to be both on top and on bottom is only kept on
  // top.
  gtk_window_set_keep_below(window, a.always_on_bottom && !a.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, a.skip_taskbar);
  if (a.kind == WindowKind::Utility) gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
  // Called before this window is in windows_, so it links to an existing parent and also adopts
  // existing windows that named this label as their parent.
  link_transients(a.label, a.transient_for, window);

  LogicalSize size = clamp_size(a.inner_size, a);
  std::string channel_key = new_channel_key();
  WebKitWebView* view = make_view(a.label, a, channel_key);
  gtk_window_set_default_size(window, logical(size.width), logical(size.height));
  apply_size_hints(window, a, size);
  GtkWidget* left_face = nullptr;
  if (a.left_face) {
    // The callback holds only a weak reference, so the left face does not keep the core alive.
    auto self = weak_from_this();
    FacedView faced = with_left_face(GTK_WIDGET(view), *a.left_face, [self, label = a.label] {
      if (auto core = self.lock()) core->on_window_shown(label);
    });
    gtk_container_add(GTK_CONTAINER(widget), faced.child);
    left_face = faced.face;
  } else {
    gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
  }

  connect_tagged(widget, "delete-event", on_delete_event, this, a.label);
  connect_tagged(widget, "destroy", on_destroy, this, a.label);
  connect_tagged(widget, "map-event", on_map_event, this, a.label);

  // Realising creates the native window, which cut_to_paint and gdk_window_set_functions need.
  gtk_widget_realize(widget);
  if (a.cut_to_paint) cut_to_paint(widget);
  // The window manager functions are set only when minimize or maximize is to be withheld. Move
  // and close are always kept, and resize is kept only for resizable windows.
  if (!a.minimizable || !a.maximizable) {
    int functions = GDK_FUNC_MOVE | GDK_FUNC_CLOSE | (a.resizable ? GDK_FUNC_RESIZE : 0);
    if (a.minimizable) functions |= GDK_FUNC_MINIMIZE;
    if (a.maximizable) functions |= GDK_FUNC_MAXIMIZE;
    gdk_window_set_functions(gtk_widget_get_window(widget), static_cast<GdkWMFunction>(functions));
  }
  std::optional<std::pair<int, int>> place_at_map;
  if (a.centered) {
    center_on(widget, place_at_map, placement_monitor(widget));
  } else if (a.position) {
    // The position is given in physical pixels and GTK takes logical ones, so it is divided by the
    // integer scale: 300 at scale 2 becomes 150.
    int scale = scale_of(widget);
    move_to(widget, place_at_map, a.position->x / scale, a.position->y / scale);
  }
  if (a.maximized) gtk_window_maximize(window);
  if (a.fullscreen) gtk_window_fullscreen(window);

  // The record is stored before the first load starts, so load and message callbacks can find the
  // window by its label.
  auto record = std::make_unique<WindowRecord>();
  record->label = a.label;
  record->attributes = a;
  record->window = widget;
  record->view = view;
  record->channel_key = std::move(channel_key);
  record->place_at_map = place_at_map;
  record->left_face = left_face;
  windows_[a.label] = std::move(record);

  webkit_web_view_load_uri(view, resolve_page_url(context_, a.url).c_str());
  if (a.visible) gtk_widget_show(widget);
  return {};
}

// Links a window to its transient parent, and links existing windows that name this label as their
// parent; a parent that doesn't exist yet is linked later, when it is built.
void Core::link_transients(const std::string& label, const std::string& parent, GtkWindow* window) {
  if (!parent.empty()) {
    if (WindowRecord* owner = find(parent)) gtk_window_set_transient_for(window, GTK_WINDOW(owner->window));
  }
  for (const auto& [other, record] : windows_) {
    if (!record->destroying && record->attributes.transient_for == label) {
      gtk_window_set_transient_for(GTK_WINDOW(record->window), window);
    }
  }
}

// Window event handlers may prevent the close. The record is looked up again afterwards, because a
// handler may already have closed or destroyed the window.
void Core::on_close_request(const std::string& label) {
  if (!find(label)) return;
  WindowEvent event;
  event.kind = WindowEvent::Kind::CloseRequested;
  window_events_(Window(handle(), label), event);
  if (event.close_prevented) return;
  if (auto* record = find(label)) {
    record->destroying = true;
    gtk_widget_destroy(record->window);
  }
}

// The widget must match the stored one, so a destroy signal from an older window with the same
// label does not remove its replacement.
void Core::on_destroyed(GtkWidget* window, const std::string& label) {
  auto it = windows_.find(label);
  if (it == windows_.end() || it->second->window != window) return;
  windows_.erase(it);
  std::erase_if(page_listeners_, [&](const PageListener& l) { return l.label == label; });
  WindowEvent event;
  event.kind = WindowEvent::Kind::Destroyed;
  window_events_(Window(handle(), label), event);
  // The last window is gone: the shell asks to exit, without a code.
  if (windows_.empty() && running_) request_exit(std::nullopt);
}

// Applies the place recorded while the window was unmapped, once, and skips it if the window came
// up maximized or fullscreen.
void Core::on_mapped(const std::string& label) {
  WindowRecord* w = find(label);
  if (!w || !w->place_at_map) return;
  const auto [x, y] = *std::exchange(w->place_at_map, std::nullopt);
  GdkWindow* gdk = gtk_widget_get_window(w->window);
  if (gdk_window_get_state(gdk) & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) return;
  int at_x = 0, at_y = 0;
  gdk_window_get_root_origin(gdk, &at_x, &at_y);
  // GTK asks only for a place that differs from its last request.
  if (at_x != x || at_y != y) gdk_window_move(gdk, x, y);
}

Outcome<void> Core::show(const std::string& label) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<void> {
    revive_if_left(w);
    gtk_widget_show(w.window);
    return {};
  });
}

// Shows the window without focus by switching focus-on-map off just for the show and then
// restoring it; an already visible window is only raised.
Outcome<void> Core::show_without_activating(const std::string& label) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<void> {
    revive_if_left(w);
    GtkWidget* widget = w.window;
    GtkWindow* window = GTK_WINDOW(widget);
    if (!gtk_widget_get_visible(widget)) {
      // A user time of 0 on the map tells the window manager not to focus it.
      gboolean focus_on_map = gtk_window_get_focus_on_map(window);
      gtk_window_set_focus_on_map(window, FALSE);
      gtk_widget_show(widget);
      gtk_window_set_focus_on_map(window, focus_on_map);
    }
    if (GdkWindow* gdk = gtk_widget_get_window(widget)) gdk_window_raise(gdk);
    return {};
  });
}

Outcome<void> Core::hide(const std::string& label) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<void> {
    gtk_widget_hide(w.window);
    return {};
  });
}

// Unlike destroy below, this goes through the close request, so window event handlers can prevent
// it.
Outcome<void> Core::close(const std::string& label) {
  return on_window(label, [&](WindowRecord&) -> Outcome<void> {
    on_close_request(label);
    return {};
  });
}

// Marks the window as destroying first, so find stops returning it while GTK tears it down.
Outcome<void> Core::destroy(const std::string& label) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<void> {
    w.destroying = true;
    gtk_widget_destroy(w.window);
    return {};
  });
}

Outcome<bool> Core::is_visible(const std::string& label) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<bool> {
    return static_cast<bool>(gtk_widget_get_visible(w.window));
  });
}

// A window with no native window yet counts as not minimized.
Outcome<bool> Core::is_minimized(const std::string& label) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<bool> {
    GdkWindow* gdk = gtk_widget_get_window(w.window);
    return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  });
}

Outcome<void> Core::minimize(const std::string& label) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<void> {
    gtk_window_iconify(GTK_WINDOW(w.window));
    return {};
  });
}

Outcome<void> Core::unminimize(const std::string& label) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<void> {
    revive_if_left(w);
    gtk_window_deiconify(GTK_WINDOW(w.window));
    return {};
  });
}

Outcome<void> Core::set_focus(const std::string& label) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<void> {
    revive_if_left(w);
    gtk_window_present(GTK_WINDOW(w.window));
    return {};
  });
}

Outcome<void> Core::set_always_on_top(const std::string& label, bool on) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<void> {
    gtk_window_set_keep_above(GTK_WINDOW(w.window), on);
    return {};
  });
}

Outcome<void> Core::set_skip_taskbar(const std::string& label, bool skip) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<void> {
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(w.window), skip);
    return {};
  });
}

// Centres the window on the monitor it is currently on, else on the primary or first monitor, and
// fails only when the display has no monitor at all.
Outcome<void> Core::center(const std::string& label) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<void> {
    GtkWidget* window = w.window;
    GdkWindow* gdk = gtk_widget_get_window(window);
    GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(gtk_widget_get_display(window), gdk) : nullptr;
    if (!monitor) monitor = placement_monitor(window);
    if (!monitor) return fail("no monitor to centre the window on");
    center_on(window, w.place_at_map, monitor);
    return {};
  });
}

// GTK reports the position in logical pixels, which are scaled back to physical: (150, 100) at
// scale 2 gives (300, 200).
Outcome<PhysicalPosition> Core::outer_position(const std::string& label) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<PhysicalPosition> {
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(w.window), &x, &y);
    int scale = scale_of(w.window);
    return PhysicalPosition{x * scale, y * scale};
  });
}

Outcome<PhysicalSize> Core::outer_size(const std::string& label) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<PhysicalSize> {
    GtkWidget* window = w.window;
    int scale = scale_of(window);
    int width = 0, height = 0;
    outer_extent(window, width, height);
    return PhysicalSize{static_cast<std::uint32_t>(std::max(0, width * scale)),
                        static_cast<std::uint32_t>(std::max(0, height * scale))};
  });
}

// Unlike outer_size, this never includes the frame; it is GTK's own window size scaled to physical
// pixels.
Outcome<PhysicalSize> Core::inner_size(const std::string& label) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<PhysicalSize> {
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
    int scale = scale_of(w.window);
    return PhysicalSize{static_cast<std::uint32_t>(std::max(0, width * scale)),
                        static_cast<std::uint32_t>(std::max(0, height * scale))};
  });
}

Outcome<double> Core::scale_factor(const std::string& label) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<double> {
    return static_cast<double>(scale_of(w.window));
  });
}

// An empty optional, not an error, when the window is not realised or on no monitor.
Outcome<std::optional<Monitor>> Core::current_monitor(const std::string& label) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<std::optional<Monitor>> {
    GdkWindow* gdk = gtk_widget_get_window(w.window);
    if (!gdk) return std::optional<Monitor>{};
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(w.window), gdk);
    if (!monitor) return std::optional<Monitor>{};
    return std::optional<Monitor>{monitor_of(monitor)};
  });
}

Outcome<std::vector<Monitor>> Core::available_monitors() {
  return on_main([&]() -> Outcome<std::vector<Monitor>> {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return fail("no display");
    std::vector<Monitor> out;
    int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
      if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) out.push_back(monitor_of(monitor));
    }
    return out;
  });
}

Outcome<std::optional<Monitor>> Core::primary_monitor() {
  return on_main([&]() -> Outcome<std::optional<Monitor>> {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return fail("no display");
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) return std::optional<Monitor>{};
    return std::optional<Monitor>{monitor_of(monitor)};
  });
}

// Integer division by the scale drops the remainder, so an odd physical coordinate at scale 2
// moves by the next lower one: 301 becomes 150.
Outcome<void> Core::set_position(const std::string& label, PhysicalPosition position) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<void> {
    int scale = scale_of(w.window);
    move_to(w.window, w.place_at_map, position.x / scale, position.y / scale);
    return {};
  });
}

Outcome<void> Core::set_size(const std::string& label, LogicalSize size) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<void> {
    // NaN, infinity and anything below 1 are refused before clamping, so clamp_size never sees
    // them.
    if (!(std::isfinite(size.width) && std::isfinite(size.height)) || size.width < 1 || size.height < 1) {
      return fail("invalid window size");
    }
    const auto& a = w.attributes;
    size = clamp_size(size, a);
    int width = logical(size.width), height = logical(size.height);
    // A fixed-size window gets new equal min/max hints first; otherwise the old hints would hold
    // it at the previous size.
    if (!a.resizable) apply_size_hints(GTK_WINDOW(w.window), a, size);
    gtk_window_resize(GTK_WINDOW(w.window), width, height);
    return {};
  });
}

Outcome<void> Core::set_ignore_cursor_events(const std::string& label, bool ignore) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<void> {
    // An empty input region lets clicks pass through the window, and a null region restores normal
    // input.
    if (ignore) {
      cairo_region_t* empty = cairo_region_create();
      gtk_widget_input_shape_combine_region(w.window, empty);
      cairo_region_destroy(empty);
    } else {
      gtk_widget_input_shape_combine_region(w.window, nullptr);
    }
    return {};
  });
}

// Loads the address that address_in chooses, which depends on the window's after-ends state. When
// revive succeeds the left face is hidden; otherwise the process-ends record notes the move.
Outcome<void> Core::navigate(const std::string& label, const std::string& url) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<void> {
    // Sent to a page by the program: a page that was left is left no more.
    if (revive(w.process_ends)) {
      show_left_face(w.left_face, false);
    } else {
      note_moved_on(w.process_ends);
    }
    webkit_web_view_load_uri(w.view, address_in(w, url).c_str());
    return {};
  });
}

Outcome<std::string> Core::url(const std::string& label) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<std::string> {
    const char* uri = webkit_web_view_get_uri(w.view);
    return std::string(uri ? uri : "");
  });
}

// On Wayland no numeric id is available, so the handle carries 0 with the Wayland kind.
Outcome<NativeHandle> Core::native_handle(const std::string& label) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<NativeHandle> {
    GdkWindow* gdk = gtk_widget_get_window(w.window);
    if (!gdk) return fail("the window has no native window yet");
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_WINDOW(gdk)) return NativeHandle{NativeHandle::Kind::X11, gdk_x11_window_get_xid(gdk)};
#endif
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_WINDOW(gdk)) return NativeHandle{NativeHandle::Kind::Wayland, 0};
#endif
    return NativeHandle{NativeHandle::Kind::Other, 0};
  });
}

Outcome<void> Core::raise_and_activate(const std::string& label) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<void> {
    revive_if_left(w);
    GtkWidget* window = w.window;
    GdkWindow* gdk = gtk_widget_get_window(window);
    if (!gdk) return fail("the window has no native window yet");
    gtk_window_deiconify(GTK_WINDOW(window));
    gdk_window_raise(gdk);
    // On X11 the server's own time is used as the focus timestamp in place of the current-time
    // constant.
    guint32 timestamp = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_WINDOW(gdk)) timestamp = gdk_x11_get_server_time(gdk);
#endif
    gdk_window_focus(gdk, timestamp);
    return {};
  });
}

}  // namespace shell
