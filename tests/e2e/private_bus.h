#pragma once

// A D-Bus session bus of one test's own (dbus-daemon), optionally with an
// unlocked keyring on it, so that what one test stores never reaches another.

#include <gio/gio.h>
#include <sys/types.h>

#include <string>

namespace e2e {

class PrivateBus {
 public:
  // A session bus, or a bus of the given configuration file (at the given
  // address, when there is one). Throws std::runtime_error when the daemon
  // does not start.
  explicit PrivateBus(const std::string& config_file = "", const std::string& address = "");
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // DBUS_SESSION_BUS_ADDRESS for the program.
  const std::string& address() const { return address_; }
  // gnome-keyring-daemon with its secrets unlocked, its files in a folder of
  // the bus's own; it leaves with the bus. Throws when it does not come up.
  void start_keyring();
  // A client connection of the test (owned by the bus object).
  GDBusConnection* connection();

  // Whether the name has an owner on the bus.
  bool has_owner(const std::string& name);

 private:
  std::string address_;
  std::string folder_;
  pid_t pid_ = -1;
  GDBusConnection* connection_ = nullptr;
};

}  // namespace e2e
