#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/outcome.h"
#include "shell/service.h"

namespace shell {

// What a later copy hands over: its arguments (program path first) and
// its working directory.
struct Launch {
  std::vector<std::string> args;
  std::string cwd;
};

using SecondInstanceHandler = std::function<void(const AppHandle&, const std::vector<std::string>& args,
                                                 const std::string& cwd)>;

// The largest launch message the first copy reads; a longer one is dropped.
inline constexpr std::size_t MAX_LAUNCH_MESSAGE = 256 * 1024;

// The message on the socket: a marker, the working directory and each
// argument, every piece ended by a NUL byte.
std::string encode_launch(const Launch& launch);
// None for a message that is not one (no marker, a piece not ended, no
// program path, longer than MAX_LAUNCH_MESSAGE).
std::optional<Launch> decode_launch(std::string_view message);

// The folder of the lock file and the socket: $XDG_RUNTIME_DIR, or else a
// folder of this user's own with mode 0700 under the temporary folder.
Outcome<std::string> instance_folder(std::string_view identifier);

// What a copy does that finds no running copy to take its launch (none
// held the lock, or the one that did ended first): start as the first copy,
// or end the process with exit code 0.
enum class WithoutRunningCopy { start, exit };

// The single-instance service, started before the display opens. The
// first copy holds an exclusive flock on "<identifier>.lock" and listens
// on "<identifier>.sock"; a later copy sends its launch there (its length
// in four bytes, most significant first, then the message) and, once the
// first copy acknowledges it, confirms it and ends the process with exit
// code 0. A launch the first copy does not take (too long, malformed, the
// exchange not done within 10 seconds) fails the start instead, and the
// first copy drops it. When the first copy ends during the exchange, the
// later copy hands its launch, within the same 10 seconds, to the copy
// that holds the lock next, or takes the lock and starts as the first copy.
// The first copy takes launches only from peers of its own user, drops a
// connection that does not deliver its launch, or its confirmation, within
// 5 seconds, and calls the handler on the main thread for each confirmed
// launch. At exit the socket is removed and the lock released.
Service single_instance_service(Launch self, SecondInstanceHandler handler,
                                WithoutRunningCopy alone = WithoutRunningCopy::start);

}  // namespace shell
