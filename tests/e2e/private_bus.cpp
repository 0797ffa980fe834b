/*
 * Starts a dbus-daemon as a child process, reads the bus address it prints through a pipe, and on
 * request opens one GIO client connection to that bus. The constructor must have produced the
 * address before connection(), has_owner() or start_keyring() run, since all of them dial it.
 * start_keyring() runs gnome-keyring-daemon through a shell, with the bus address and a fresh
 * temporary folder as home and XDG folders, then polls the bus until the secrets service name has
 * an owner. The destructor closes the connection, stops the daemon and removes that folder.
 */
#include "private_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace e2e {

namespace {

// Copies the current environment into a map, applies the changes over it so a change replaces an
// inherited value of the same name, and returns sorted NAME=value strings; inherited entries
// without '=' are dropped.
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

// The pointers go into the strings' own buffers and end with a null, as argv and envp need, so the
// strings must outlive the result.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

PrivateBus::PrivateBus(const std::string& config_file, const std::string& address) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The daemon's stdout becomes the pipe's write end, which is where --print-address=1 sends the
  // address.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // Not the test's own output: the services the bus starts inherit it, and
  // one that outlives the test would keep the test runner waiting for its end.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // An empty configuration file selects the daemon's default session configuration.
  std::vector<std::string> args{"dbus-daemon", config_file.empty() ? "--session" : "--config-file=" + config_file,
                                "--nofork", "--nopidfile", "--print-address=1"};
  if (!address.empty()) args.push_back("--address=" + address);
  auto argv = pointers(args);
  int rc = posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so that, if the daemon dies without printing, fgets sees end
  // of file instead of blocking.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    throw std::runtime_error("cannot start dbus-daemon");
  }
  FILE* out = fdopen(fds[0], "r");
  char line[1024] = {};
  // Only the first line is read; fgets waits until the daemon prints its address line or closes
  // its stdout.
  if (!std::fgets(line, sizeof line, out)) {
    std::fclose(out);
    throw std::runtime_error("dbus-daemon printed no address");
  }
  std::fclose(out);
  address_ = line;
  while (!address_.empty() && (address_.back() == '\n' || address_.back() == '\r')) address_.pop_back();
}

// The client connection is closed while the daemon still runs, before the daemon is stopped.
PrivateBus::~PrivateBus() {
  if (connection_) {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  if (pid_ > 0) {
    // The keyring daemon leaves when its bus goes.
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  // folder_ is set only by start_keyring(), so a bus without a keyring has no folder to remove.
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

// Created on the first call and reused afterwards; the message-bus flag makes GIO do the bus
// handshake, so calls to the bus driver work.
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

// Asks the bus driver's NameHasOwner with a 5 s timeout; a failed or timed-out call returns false
// rather than throwing, so the polling in start_keyring keeps going.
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

void PrivateBus::start_keyring() {
  char pattern[] = "/tmp/veltrix-keyring.XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  auto env = environment_with({{"DBUS_SESSION_BUS_ADDRESS", address_},
                               {"HOME", folder_},
                               {"XDG_DATA_HOME", folder_ + "/data"},
                               {"XDG_RUNTIME_DIR", folder_}});
  auto envp = pointers(env);
  // The shell pipes the password to --unlock on the daemon's stdin, and --daemonize lets the shell
  // return while the daemon keeps running.
  std::vector<std::string> args{
      "sh", "-c", "printf testpass | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null 2>&1"};
  auto argv = pointers(args);
  pid_t sh = -1;
  if (posix_spawnp(&sh, "sh", nullptr, nullptr, argv.data(), envp.data()) != 0) {
    throw std::runtime_error("cannot start the keyring");
  }
  int status = 0;
  // Only the shell is waited for; the daemon may not yet own its name, so the loop below polls
  // every 50 ms for up to 30 s.
  waitpid(sh, &status, 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!has_owner("org.freedesktop.secrets")) {
    if (std::chrono::steady_clock::now() > until) throw std::runtime_error("the keyring is not on the bus");
    usleep(50'000);
  }
}

}  // namespace e2e
