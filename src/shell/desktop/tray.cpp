/*
 * Publishes each tray icon as a StatusNotifierItem object on the session bus, with a dbusmenu
 * server for its menu. tray_service's start marks the service as added, and build_tray_icon
 * refuses to run before that. Each build makes an Item holding its own bus connection, object
 * registration, menu server, well-known name and a watch on the watcher's name, then stores it in
 * the shared State under its mutex. Host calls reach get_property and method_call through VTABLE,
 * and menu clicks reach on_item_activated. Stop takes every Item out of State and tears each down
 * with remove.
 */
#include "shell/desktop/tray.h"

#include <gio/gio.h>
#include <libdbusmenu-glib/dbusmenu-glib.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace shell {

namespace {

// The first icon uses these paths as they are; later icons get their number appended.
constexpr const char* ITEM_PATH = "/StatusNotifierItem";
constexpr const char* MENU_PATH = "/MenuBar";
constexpr const char* WATCHER_NAME = "org.kde.StatusNotifierWatcher";

// Parsed on every build; only its single interface is registered, and all properties are read-only
// and served by get_property.
constexpr const char* ITEM_XML = R"XML(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)XML";

// One icon's bus-side state. Its raw pointer is the user data of the vtable, the name watch and
// the menu signals, so it must stay at one address until remove runs; State's unique_ptr keeps it
// there.
struct Item {
  AppHandle app;
  TrayIconSpec spec;
  // ARGB bytes computed once from spec.icon; empty when the icon's RGBA length is wrong, and
  // IconPixmap is then an empty list.
  std::string pixmap;
  std::string bus_name;
  std::string item_path;
  std::string menu_path;
  GDBusConnection* bus = nullptr;
  guint registration = 0;
  guint watch = 0;
  bool host_known = false;  // whether the watcher's first lookup has answered
  DbusmenuServer* menu = nullptr;
  // Each menu entry's dbusmenu item with its id (empty for separators); each pointer still holds
  // the reference from dbusmenu_menuitem_new, and remove releases it.
  std::vector<std::pair<DbusmenuMenuitem*, std::string>> items;
};

// Shared between the service and build_tray_icon; every access goes through the mutex.
struct State {
  std::mutex mutex;
  bool added = false;
  std::vector<std::unique_ptr<Item>> items;
};

// A function-local static, so it is constructed on first use.
State& state() {
  static State s;
  return s;
}

// An a(iiay) list with at most one entry: width, height and the ARGB bytes, one byte per element.
GVariant* pixmap_variant(const Item& item) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  if (!item.pixmap.empty()) {
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, item.pixmap.data(), item.pixmap.size(), 1);
    g_variant_builder_add(&list, "(ii@ay)", static_cast<gint32>(item.spec.icon.width),
                          static_cast<gint32>(item.spec.icon.height), bytes);
  }
  return g_variant_builder_end(&list);
}

// The element type is given explicitly because an array with no children cannot infer it.
GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// Answers the host's property reads from the Item. Title and ToolTip both carry the tooltip text,
// Status is always "Active" and WindowId is always 0. An unknown name returns nullptr.
GVariant* get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                       gpointer data) {
  auto* item = static_cast<Item*>(data);
  std::string_view p = name;
  if (p == "Category") return g_variant_new_string("ApplicationStatus");
  if (p == "Id") return g_variant_new_string(item->spec.id.c_str());
  if (p == "Title") return g_variant_new_string(item->spec.tooltip.c_str());
  if (p == "Status") return g_variant_new_string("Active");
  if (p == "WindowId") return g_variant_new_int32(0);
  if (p == "IconPixmap") return pixmap_variant(*item);
  if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap") return empty_pixmaps();
  if (p == "IconName" || p == "OverlayIconName" || p == "AttentionIconName" || p == "AttentionMovieName") {
    return g_variant_new_string("");
  }
  // The tooltip text goes in the third (title) field; the icon name, pixmaps and description stay
  // empty.
  if (p == "ToolTip") {
    return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), item->spec.tooltip.c_str(), "");
  }
  if (p == "ItemIsMenu") return g_variant_new_boolean(item->spec.menu_on_left_click);
  if (p == "Menu") return g_variant_new_object_path(item->menu_path.c_str());
  return nullptr;
}

// Replies with an empty result before running any handler, so a slow handler does not hold up the
// host's call; every method gets this reply. The x, y, delta and orientation arguments are
// ignored.
void method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                 GDBusMethodInvocation* invocation, gpointer data) {
  auto* item = static_cast<Item*>(data);
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (auto event = icon_event_for_call(method, item->spec.id); event && item->spec.on_icon_event) {
    item->spec.on_icon_event(item->app, *event);
  }
}

// No set_property entry, since every property is read-only.
const GDBusInterfaceVTable VTABLE = {method_call, get_property, nullptr, {}};

// Runs each time a watcher appears on the bus, so the icon is registered again with every new
// watcher. The call has no reply callback, so a failed registration goes unnoticed.
void register_with_watcher(GDBusConnection* bus, const gchar*, const gchar*, gpointer data) {
  auto* item = static_cast<Item*>(data);
  item->host_known = true;
  g_dbus_connection_call(bus, WATCHER_NAME, "/StatusNotifierWatcher", WATCHER_NAME, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", item->bus_name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         nullptr, nullptr);
}

void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
  auto* item = static_cast<Item*>(data);
  // Once host_known is set, a watcher has either appeared already or absence has already been
  // reported. on_no_host therefore fires at most once, and never after a watcher was seen.
  if (item->host_known) return;
  item->host_known = true;
  if (item->spec.on_no_host) item->spec.on_no_host(item->app);
}

// A linear search for the activated menu item; separators have no signal connected, so only
// entries with ids report.
void on_item_activated(DbusmenuMenuitem* menuitem, guint, gpointer data) {
  auto* item = static_cast<Item*>(data);
  for (const auto& [entry, id] : item->items) {
    if (entry != menuitem) continue;
    if (item->spec.on_menu_event) item->spec.on_menu_event(item->app, TrayMenuEvent{id});
    return;
  }
}

// Undoes build_tray_icon. Every step checks its own field, so it also works on a partly built Item
// from build's failure paths.
void remove(Item& item) {
  if (item.watch) g_bus_unwatch_name(item.watch);
  if (item.registration) g_dbus_connection_unregister_object(item.bus, item.registration);
  if (item.menu) g_object_unref(item.menu);
  for (auto& [entry, id] : item.items) g_object_unref(entry);
  item.items.clear();
  if (item.bus) {
    // The name is released synchronously, waiting at most 2 seconds, and the flush sends it out
    // before the connection reference is dropped.
    GVariant* reply = g_dbus_connection_call_sync(item.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ReleaseName",
                                                  g_variant_new("(s)", item.bus_name.c_str()), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    g_dbus_connection_flush_sync(item.bus, nullptr, nullptr);
    g_object_unref(item.bus);
  }
  // Resetting to a default Item makes a second remove do nothing.
  item = Item{};
}

// Takes ownership of the error and frees it; a null error gives "unknown error".
std::string take_error(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

}  // namespace

// Reorders each RGBA pixel to A,R,G,B. For example, bytes 10,20,30,255 become 255,10,20,30. The
// pixel count is computed in size_t; a 2x2 icon needs exactly 16 bytes, and any other length gives
// an empty result.
std::string argb_pixmap(const Icon& icon) {
  std::string out;
  const std::size_t pixels = std::size_t{icon.width} * icon.height;
  if (icon.rgba.size() != pixels * 4) return out;
  out.resize(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    out[i * 4] = icon.rgba[i * 4 + 3];
    out[i * 4 + 1] = icon.rgba[i * 4];
    out[i * 4 + 2] = icon.rgba[i * 4 + 1];
    out[i * 4 + 3] = icon.rgba[i * 4 + 2];
  }
  return out;
}

// Activate, SecondaryActivate and ContextMenu give a click with the left, middle and right button.
// Scroll gives a scroll whose button stays None. State is always Up, and any other method name
// gives none.
std::optional<TrayIconEvent> icon_event_for_call(std::string_view method, std::string_view id) {
  TrayIconEvent event;
  event.id = std::string(id);
  if (method == "Activate") {
    event.button = TrayIconEvent::Button::Left;
  } else if (method == "SecondaryActivate") {
    event.button = TrayIconEvent::Button::Middle;
  } else if (method == "ContextMenu") {
    event.button = TrayIconEvent::Button::Right;
  } else if (method == "Scroll") {
    event.kind = TrayIconEvent::Kind::Scroll;
  } else {
    return std::nullopt;
  }
  return event;
}

// Start only marks the service as added. Stop swaps the items out under the lock and removes them
// after releasing it, because each remove can block for up to 2 seconds on ReleaseName.
Service tray_service() {
  Service service;
  service.name = "tray";
  service.start = [](const AppHandle&) -> Outcome<void> {
    std::lock_guard lock(state().mutex);
    state().added = true;
    return {};
  };
  service.stop = [] {
    std::vector<std::unique_ptr<Item>> items;
    {
      std::lock_guard lock(state().mutex);
      items.swap(state().items);
    }
    for (auto& item : items) remove(*item);
  };
  return service;
}

// Fails until tray_service has started.
Outcome<void> build_tray_icon(const AppHandle& app, TrayIconSpec spec) {
  {
    std::lock_guard lock(state().mutex);
    if (!state().added) return fail("the notification-area service is not part of the application");
  }
  // An atomic counter numbers icons uniquely across threads. For example, the third icon of
  // process 4321 gets the name org.kde.StatusNotifierItem-4321-3, /StatusNotifierItem3 and
  // /MenuBar3.
  static std::atomic<int> counter{0};
  const int n = ++counter;
  auto item = std::make_unique<Item>();
  item->app = app;
  // Computed before spec is moved into the Item.
  item->pixmap = argb_pixmap(spec.icon);
  item->spec = std::move(spec);
  item->bus_name = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(n);
  item->item_path = n == 1 ? ITEM_PATH : std::string(ITEM_PATH) + std::to_string(n);
  item->menu_path = n == 1 ? MENU_PATH : std::string(MENU_PATH) + std::to_string(n);

  GError* error = nullptr;
  item->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!item->bus) return fail("no session bus for the notification-area icon: " + take_error(error));

  // The menu.
  DbusmenuMenuitem* root = dbusmenu_menuitem_new();
  // Separators get only the separator type, with no label and no activation handler; their
  // recorded id is empty.
  for (const auto& entry : item->spec.menu) {
    DbusmenuMenuitem* child = dbusmenu_menuitem_new();
    if (entry.separator) {
      dbusmenu_menuitem_property_set(child, DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
    } else {
      dbusmenu_menuitem_property_set(child, DBUSMENU_MENUITEM_PROP_LABEL, entry.text.c_str());
      dbusmenu_menuitem_property_set_bool(child, DBUSMENU_MENUITEM_PROP_ENABLED, TRUE);
      dbusmenu_menuitem_property_set_bool(child, DBUSMENU_MENUITEM_PROP_VISIBLE, TRUE);
      // item.get() stays valid after the unique_ptr is moved into State, because the Item itself
      // does not move.
      g_signal_connect(child, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_item_activated), item.get());
    }
    dbusmenu_menuitem_child_append(root, child);
    item->items.emplace_back(child, entry.separator ? std::string() : entry.id);
  }
  item->menu = dbusmenu_server_new(item->menu_path.c_str());
  dbusmenu_server_set_root(item->menu, root);
  // The server keeps the root from here.
  g_object_unref(root);

  // The item object and its well-known name.
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(ITEM_XML, &error);
  // Each failure path removes the partial Item, which unwinds the menu, the registration and the
  // bus reference taken so far.
  if (!node) {
    remove(*item);
    return fail("the notification-area item description is invalid: " + take_error(error));
  }
  // interfaces[0] is the StatusNotifierItem interface, the only one in ITEM_XML. There is no
  // destroy notify, so remove unregisters the object before the Item is reset.
  item->registration = g_dbus_connection_register_object(item->bus, item->item_path.c_str(), node->interfaces[0],
                                                         &VTABLE, item.get(), nullptr, &error);
  g_dbus_node_info_unref(node);
  if (!item->registration) {
    remove(*item);
    return fail("cannot put the notification-area icon on the bus: " + take_error(error));
  }
  GVariant* reply = g_dbus_connection_call_sync(
      item->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", item->bus_name.c_str(), 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (!reply) {
    remove(*item);
    return fail("cannot name the notification-area icon on the bus: " + take_error(error));
  }
  guint32 result = 0;
  g_variant_get(reply, "(u)", &result);
  g_variant_unref(reply);
  // A reply of 1 means this connection became the primary owner; any other value means the name is
  // not this icon's, and the build fails.
  if (result != 1) {
    remove(*item);
    return fail("the bus name " + item->bus_name + " is taken");
  }
  // Registered now if a watcher runs, and again whenever one appears.
  item->watch = g_bus_watch_name_on_connection(item->bus, WATCHER_NAME, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                               register_with_watcher, on_watcher_vanished, item.get(), nullptr);
  // The Item is added to State only when fully built, so stop never sees a half-built icon.
  std::lock_guard lock(state().mutex);
  state().items.push_back(std::move(item));
  return {};
}

}  // namespace shell
