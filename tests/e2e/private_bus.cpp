#include "private_bus.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <stdexcept>

extern char** environ;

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

std::vector<std::string> environment_with(const std::map<std::string, std::string>& changes) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [k, v] : changes) env[k] = v;
  std::vector<std::string> out;
  for (const auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

PrivateBus::PrivateBus() {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<std::string> args{"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"};
  auto argv = pointers(args);
  int rc = posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    throw std::runtime_error("cannot start dbus-daemon");
  }
  FILE* out = fdopen(fds[0], "r");
  char line[1024] = {};
  if (!std::fgets(line, sizeof line, out)) {
    std::fclose(out);
    throw std::runtime_error("dbus-daemon printed no address");
  }
  std::fclose(out);
  address_ = line;
  while (!address_.empty() && (address_.back() == '\n' || address_.back() == '\r')) address_.pop_back();
}

PrivateBus::~PrivateBus() {
  if (connection_) {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

GDBusConnection* PrivateBus::connection() {
  if (!connection_) {
    connection_ = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!connection_) throw std::runtime_error("cannot connect to the private bus");
  }
  return connection_;
}

bool PrivateBus::has_owner(const std::string& name) {
  GVariant* reply = g_dbus_connection_call_sync(connection(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner",
                                                g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"),
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

void PrivateBus::start_keyring(const std::string& home) {
  auto env = environment_with({{"DBUS_SESSION_BUS_ADDRESS", address_}, {"HOME", home}});
  auto envp = pointers(env);
  std::vector<std::string> args{
      "sh", "-c", "echo -n testpass | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null 2>&1"};
  auto argv = pointers(args);
  pid_t sh = -1;
  if (posix_spawnp(&sh, "sh", nullptr, nullptr, argv.data(), envp.data()) != 0) {
    throw std::runtime_error("cannot start the keyring");
  }
  int status = 0;
  waitpid(sh, &status, 0);
  for (int i = 0; i < 100 && !has_owner("org.freedesktop.secrets"); ++i) usleep(50'000);
  if (!has_owner("org.freedesktop.secrets")) throw std::runtime_error("the keyring is not on the bus");
}

StatusWatcher::StatusWatcher(const std::string& address) : address_(address) {
  thread_ = std::thread([this] { run(); });
  std::unique_lock lock(mutex_);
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
  thread_.join();
}

void StatusWatcher::run() {
  context_ = g_main_context_new();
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
  g_variant_get(parameters, "(&s)", &service);
  if (std::string_view(method) == "RegisterStatusNotifierItem") {
    std::lock_guard lock(watcher->mutex_);
    watcher->registrations_.push_back({service, sender ? sender : ""});
  }
  watcher->changed_.notify_all();
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

std::vector<StatusWatcher::Registration> StatusWatcher::wait_for(std::size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return registrations_.size() >= n; });
  return registrations_;
}

}  // namespace e2e
