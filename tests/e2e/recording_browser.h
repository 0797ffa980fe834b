#pragma once

// A system browser for http and https links (or the system's handler of
// other schemes), in a program's XDG folders, that only writes down the
// links it is given.

#include <chrono>
#include <string>
#include <vector>

#include "program.h"

namespace e2e {

class RecordingBrowser {
 public:
  explicit RecordingBrowser(const Program& program);
  // The handler of every scheme of the list ("mailto", "tel", ...).
  RecordingBrowser(const Program& program, const std::vector<std::string>& schemes);
  // The links opened so far, once there are at least `count` (or after the wait).
  std::vector<std::string> opened(std::size_t count, std::chrono::milliseconds wait = std::chrono::seconds(10)) const;

 private:
  std::string log_;
};

}  // namespace e2e
