#pragma once
// A copy that found the single-instance lock held: it hands its launch to
// the copy holding it, or takes the lock when that copy ends first.

#include <string>

#include "platform/outcome.h"
#include "shell/desktop/single_instance.h"

namespace shell {

enum class SecondLaunch {
  handed_over,   // the running copy took the launch
  took_the_lock  // the running copy ended; this copy now holds the lock on `lock_fd`
};

// The whole exchange (connecting, sending the launch, the acknowledgement)
// runs under one deadline of 10 seconds. A connection that ends without an
// acknowledgement (the running copy ended during it, or dropped it) sends
// this copy back to the lock, which it takes if it is free, and else to the
// copy holding it then, until the deadline. `lock_fd` is an open descriptor
// of the lock file.
Outcome<SecondLaunch> hand_over_or_take_lock(int lock_fd, const std::string& socket_path, const Launch& self);

}  // namespace shell
