/*
 * Runs a StatusNotifierWatcher on its own thread with its own GLib main loop and records each item
 * that registers. The constructor starts the thread and blocks until `run` has connected,
 * registered the object and requested the name. After that, D-Bus calls arrive in `on_call` on
 * that thread. They append to `registrations_` under `mutex_` and signal `changed_`, which
 * `wait_for` sleeps on. The destructor stops the loop and joins the thread.
 */
#include "status_watcher.h"

#include <string_view>

namespace e2e {

namespace {

constexpr const char* WATCHER_NAME = "org.kde.StatusNotifierWatcher";
constexpr const char* WATCHER_XML = R"XML(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  </interface>
</node>)XML";

}  // namespace

StatusWatcher::StatusWatcher(const std::string& address) : address_(address) {
  thread_ = std::thread([this] { run(); });
  std::unique_lock lock(mutex_);
  // `ready_` is set in `run` even when the connection failed, so construction never hangs. In that
  // case `wait_for` simply times out with nothing recorded.
  changed_.wait(lock, [&] { return ready_; });
}

StatusWatcher::~StatusWatcher() {
  // Runs inside the loop, so a quit cannot come before the loop starts.
  g_main_context_invoke(
      context_,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      loop_);
  // `run` releases the connection, loop and context only after its loop returns, so they are all
  // gone once this join completes.
  thread_.join();
}

void StatusWatcher::run() {
  context_ = g_main_context_new();
  // The context is made the thread default before connecting and registering, so GIO dispatches
  // the object's method calls into this thread's loop.
  g_main_context_push_thread_default(context_);
  loop_ = g_main_loop_new(context_, FALSE);
  connection_ = g_dbus_connection_new_for_address_sync(
      address_.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  guint registration = 0;
  if (connection_) {
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(WATCHER_XML, nullptr);
    // Only a method-call handler is given, so the interface has no properties or signals.
    static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
    registration = g_dbus_connection_register_object(connection_, "/StatusNotifierWatcher", node->interfaces[0],
                                                     &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", WATCHER_NAME, 4u), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
  }
  {
    std::lock_guard lock(mutex_);
    ready_ = true;
  }
  changed_.notify_all();
  // Blocks until the destructor's quit runs inside this loop.
  g_main_loop_run(loop_);
  if (connection_) {
    if (registration) g_dbus_connection_unregister_object(connection_, registration);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  g_main_loop_unref(loop_);
  g_main_context_pop_thread_default(context_);
  g_main_context_unref(context_);
}

void StatusWatcher::on_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  auto* watcher = static_cast<StatusWatcher*>(self);
  const gchar* service = nullptr;
  // Both declared methods take a single string argument, so one format fits either call.
  g_variant_get(parameters, "(&s)", &service);
  // Hosts get an empty reply but are not recorded. Only items are.
  if (std::string_view(method) == "RegisterStatusNotifierItem") {
    std::lock_guard lock(watcher->mutex_);
    // A call without a sender is stored with an empty sender.
    watcher->registrations_.push_back({service, sender ? sender : ""});
  }
  watcher->changed_.notify_all();
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// Returns a copy of what has been recorded so far, even when the timeout passes with fewer than n
// entries, so callers must check the size.
std::vector<StatusWatcher::Registration> StatusWatcher::wait_for(std::size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return registrations_.size() >= n; });
  return registrations_;
}

}  // namespace e2e
