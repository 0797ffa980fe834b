#pragma once

// A StatusNotifierWatcher of the test's own on a bus.

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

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
