#pragma once

// The built program, started for one test with its own HOME and XDG
// folders (in a temporary folder removed afterwards) and killed at the end.
// Unless the test names a session bus, it also gets a bus with a keyring of
// its own, so a session stored by one test never reaches the next.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "private_bus.h"

namespace e2e {

struct ProgramOptions {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env{};
  // Another copy's temporary folder to run in (kept at the end), for second launches.
  std::string root{};
  // Variables taken out of the environment.
  std::vector<std::string> unset{};
  // The file to run; empty: the built program.
  std::string binary{};
};

class Program {
 public:
  explicit Program(ProgramOptions options = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  // The wall-clock time taken right before the process was started.
  std::chrono::system_clock::time_point started_at() const { return started_at_; }
  bool alive();
  // The exit code, or none when it still runs after the time-out (or died of a signal).
  std::optional<int> wait_exit(std::chrono::milliseconds timeout);
  std::string stderr_text() const;
  std::string stdout_text() const;
  const std::string& root() const { return root_; }  // the temporary folder
  std::string data_home() const { return root_ + "/data"; }
  std::string config_home() const { return root_ + "/config"; }

 private:
  std::string root_;
  bool own_root_ = true;
  std::unique_ptr<PrivateBus> bus_;
  std::string stderr_path_, stdout_path_;
  pid_t pid_ = -1;
  std::chrono::system_clock::time_point started_at_;
  std::optional<int> status_;
};

// A later copy of the program as the desktop starts one: in the first
// copy's folders and without a display, so it can only hand its arguments
// over to the first copy and end (a copy that got as far as a window or a
// web process would have needed a display and ended with an error).
struct LaterCopy {
  std::optional<int> exit_code;  // none when it still ran after the wait
  std::string stderr_text;
  std::string stdout_text;
};
LaterCopy launch_later_copy(const Program& first, std::vector<std::string> args,
                            std::vector<std::pair<std::string, std::string>> env = {});

// A free TCP port on 127.0.0.1.
int free_port();

// Waits until no process runs the file at `path` (one that a script's
// interpreter runs names it in its command line); false on time-out.
bool wait_until_none_runs(const std::string& path, std::chrono::milliseconds timeout);

// Writes a file (creating its folder).
void write_file(const std::string& path, const std::string& text);
std::string read_file(const std::string& path);

}  // namespace e2e
