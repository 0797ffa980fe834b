#pragma once

// A D-Bus session bus of its own with an unlocked keyring on it, so that a
// test that signs in stores its session apart from every other test.

#include <sys/types.h>

#include <string>

namespace e2e {

class PrivateKeyring {
 public:
  // Throws std::runtime_error when the bus or the keyring does not start.
  PrivateKeyring();
  ~PrivateKeyring();
  PrivateKeyring(const PrivateKeyring&) = delete;
  PrivateKeyring& operator=(const PrivateKeyring&) = delete;

  // DBUS_SESSION_BUS_ADDRESS for the program.
  const std::string& bus_address() const { return address_; }

 private:
  pid_t bus_ = -1;
  std::string folder_;
  std::string address_;
};

}  // namespace e2e
