#pragma once

#include <string>

namespace testsupport {

// The connections to the Unix socket at `path`, accepted or still queued,
// as the kernel lists them in /proc/net/unix (the listening socket aside).
int unix_connections_to(const std::string& path);

}  // namespace testsupport
