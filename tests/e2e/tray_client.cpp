/*
 * Calls a StatusNotifierItem and its dbusmenu over a given GDBus connection, as a
 * notification-area host would. `menu_path` reads the item's Menu property. `menu_layout` lists
 * that menu's top-level entries and their ids, and `click` sends an entry a click event. All three
 * go through `call`, which reports a failed call as a non-fatal test failure and returns null.
 * Each caller then gives up and returns an empty result.
 */
#include "tray_client.h"

#include <gtest/gtest.h>

namespace e2e {

GVariant* call(GDBusConnection* bus, const std::string& name, const char* path, const char* interface,
               const char* method, GVariant* args, const char* reply_type) {
  GError* error = nullptr;
  // With a reply type given, GIO also fails the call when the reply does not match that type. The
  // caller owns the returned reference.
  GVariant* reply = g_dbus_connection_call_sync(bus, name.c_str(), path, interface, method, args,
                                                reply_type ? G_VARIANT_TYPE(reply_type) : nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
  if (!reply) {
    // ADD_FAILURE marks the test failed without stopping it, so the caller must still handle the
    // null.
    ADD_FAILURE() << method << ": " << (error ? error->message : "no reply");
    if (error) g_error_free(error);
  }
  return reply;
}

std::vector<std::string> menu_layout(GDBusConnection* bus, const std::string& name, const std::string& path,
                                     std::map<std::string, int>* ids) {
  std::vector<std::string> out;
  const gchar* no_properties[] = {nullptr};
  GVariant* reply = call(bus, name, path.c_str(), "com.canonical.dbusmenu", "GetLayout",
                         g_variant_new("(ii^as)", 0, -1, no_properties), "(u(ia{sv}av))");
  if (!reply) return out;
  GVariant* layout = g_variant_get_child_value(reply, 1);
  // Only the root's direct children are read, so entries of nested submenus are not listed.
  GVariant* children = g_variant_get_child_value(layout, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    gint32 id = 0;
    GVariant* props = nullptr;
    g_variant_get_child(child, 0, "i", &id);
    props = g_variant_get_child_value(child, 1);
    // Absent properties keep these defaults: an empty label, type "standard", and enabled. For
    // example, a disabled "Quit" entry becomes "standard:Quit:disabled".
    const gchar* label = "";
    const gchar* type = "standard";
    g_variant_lookup(props, "label", "&s", &label);
    g_variant_lookup(props, "type", "&s", &type);
    gboolean enabled = TRUE;
    g_variant_lookup(props, "enabled", "b", &enabled);
    out.push_back(std::string(type) + ":" + label + (enabled ? "" : ":disabled"));
    // When two entries share a label, the later entry's id replaces the earlier one.
    if (ids) (*ids)[label] = id;
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(layout);
  g_variant_unref(reply);
  return out;
}

void click(GDBusConnection* bus, const std::string& name, const std::string& path, int id) {
  // The event carries the entry id, "clicked", an int32 0 as data and a zero timestamp.
  GVariant* reply = call(bus, name, path.c_str(), "com.canonical.dbusmenu", "Event",
                         g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
  if (reply) g_variant_unref(reply);
}

std::string menu_path(GDBusConnection* bus, const std::string& name) {
  GVariant* reply = call(bus, name, ITEM_PATH, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", ITEM_INTERFACE, "Menu"), "(v)");
  if (!reply) return {};
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // A Menu value that is not an object path yields an empty string, the same as a failed call.
  std::string out = g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH) ? g_variant_get_string(value, nullptr) : "";
  g_variant_unref(value);
  g_variant_unref(reply);
  return out;
}

}  // namespace e2e
