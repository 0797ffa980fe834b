/*
 * Counts the Unix sockets listed in /proc/net/unix whose line ends with the given path, leaving
 * out any whose flags field marks a listening socket.
 */
#include "support/unix_connections.h"

#include <fstream>
#include <sstream>

namespace testsupport {

int unix_connections_to(const std::string& path) {
  std::ifstream table("/proc/net/unix");
  int count = 0;
  for (std::string line; std::getline(table, line);) {
    if (!line.ends_with(" " + path)) continue;
    std::istringstream fields(line);
    std::string slot, refs, protocol, flags;
    fields >> slot >> refs >> protocol >> flags;
    if (flags != "00010000") ++count;  // the flag of a listening socket
  }
  return count;
}

}  // namespace testsupport
