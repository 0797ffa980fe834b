#pragma once

// A D-Bus session bus of one test's own (dbus-daemon), optionally with an
// unlocked keyring on it, and a StatusNotifierWatcher that a test runs on it.

#include <gio/gio.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

class PrivateBus {
 public:
  PrivateBus();  // throws std::runtime_error when the daemon does not start
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const std::string& address() const { return address_; }
  // gnome-keyring-daemon with its secrets unlocked, its files under `home`.
  void start_keyring(const std::string& home);
  // A client connection of the test (owned by the bus object).
  GDBusConnection* connection();

  // Whether the name has an owner on the bus.
  bool has_owner(const std::string& name);

 private:
  std::string address_;
  pid_t pid_ = -1;
  GDBusConnection* connection_ = nullptr;
};

// org.kde.StatusNotifierWatcher at /StatusNotifierWatcher on the bus; it
// records the items that register, with their senders.
class StatusWatcher {
 public:
  struct Registration {
    std::string service;
    std::string sender;
  };

  explicit StatusWatcher(const std::string& address);
  ~StatusWatcher();  // leaves the bus

  // The registrations so far, after waiting until there are at least n.
  std::vector<Registration> wait_for(std::size_t n, std::chrono::milliseconds timeout);

 private:
  void run();
  std::string address_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
  std::vector<Registration> registrations_;
  static void on_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
};

}  // namespace e2e
