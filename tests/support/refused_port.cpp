/*
 * Reserves a loopback TCP port by binding a socket to port 0 and never calling listen, so
 * connections to that port are refused while no other socket can bind it.
 */
#include "support/refused_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

namespace {

int bind_without_listening() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("refused_port: socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, and getsockname reads back which one it picked.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("refused_port: bind failed");
  }
  return ntohs(address.sin_port);  // the socket is kept open for the process
}

}  // namespace

int refused_port() {
  // The function-local static binds once per process and hands every caller the same port; if the
  // first call throws, the next call tries again.
  static const int port = bind_without_listening();
  return port;
}

}  // namespace testsupport
