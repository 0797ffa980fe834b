#pragma once

// The program's native widgets as assistive technologies see them: an
// accessibility bus of the test's own (AT-SPI), which the program joins.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "private_bus.h"

namespace e2e {

class NativeWidgets {
 public:
  NativeWidgets();  // throws std::runtime_error when the bus does not start
  ~NativeWidgets();

  // For the program's environment: it joins this bus.
  std::vector<std::pair<std::string, std::string>> program_env() const;

  // Whether the program (by its process) shows, within the timeout, a
  // widget of the role ("label", "push button") named `name`.
  testing::AssertionResult shows(pid_t program, const std::string& role, const std::string& name,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Whether it shows such a widget now, asked once.
  bool shows_now(pid_t program, const std::string& role, const std::string& name);
  // Presses the shown button named `name`, as a screen reader does.
  testing::AssertionResult press(pid_t program, const std::string& name);

 private:
  std::string folder_;
  std::unique_ptr<PrivateBus> bus_;
};

}  // namespace e2e
