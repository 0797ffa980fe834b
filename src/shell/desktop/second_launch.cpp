#include "shell/desktop/second_launch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "shell/desktop/launch_message.h"

namespace shell {

namespace {

using Clock = std::chrono::steady_clock;
using launch_message::errno_text;

constexpr auto PATIENCE = std::chrono::seconds(10);
// How soon the lock and the socket are tried again.
constexpr auto RETRY = std::chrono::milliseconds(50);
constexpr std::string_view REFUSED = "the running copy did not take this launch";
constexpr std::string_view NO_ANSWER = "the running copy did not answer this launch";

// How one attempt ended.
struct Attempt {
  enum Kind { taken, not_listening, gone } kind;
  int error = 0;  // for not_listening: why connecting failed
};

std::chrono::milliseconds left(Clock::time_point until) {
  return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()),
                  std::chrono::milliseconds(0));
}

// Whether `fd` became ready for `events` before `until`.
bool wait_for(int fd, short events, Clock::time_point until) {
  pollfd p{fd, events, 0};
  for (;;) {
    int ready = ::poll(&p, 1, static_cast<int>(left(until).count()));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// Connects before `until`: a full listen queue of a running copy that does
// not accept holds a blocking connect until the send time-out.
int connect_until(int fd, const sockaddr_un& address, Clock::time_point until) {
  for (;;) {
    const auto ms = std::max<std::int64_t>(left(until).count(), 1);  // zero would mean no time-out
    timeval timeout{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
    if (errno != EINTR || Clock::now() >= until) return errno;
  }
}

// Sends all of `data` before `until`; false on a time-out (errno 0) or a
// failure of the connection (its errno).
bool send_until(int fd, std::string_view data, Clock::time_point until) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (wait_for(fd, POLLOUT, until)) continue;
      errno = 0;
    }
    return false;
  }
  return true;
}

// One connection to the running copy. It closes the connection without an
// acknowledgement when it drops the launch, and so does a copy that ends.
// It acts on a launch only once this copy has seen the acknowledgement in
// time and confirmed it, so a launch either is taken here and acted on
// there, or fails here and is dropped there.
Outcome<Attempt> attempt(const sockaddr_un& address, const std::string& framed, Clock::time_point until) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(errno_text("socket"));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (int error = connect_until(fd, address, until); error != 0) {
    if (error == ECONNREFUSED || error == ENOENT) return Attempt{Attempt::not_listening, error};
    if (error == EAGAIN) return fail(std::string(NO_ANSWER));
    errno = error;
    return fail(errno_text("another copy is running but does not answer"));
  }
  if (!send_until(fd, framed, until)) {
    if (errno == 0) return fail(std::string(NO_ANSWER));
    return Attempt{Attempt::gone};
  }
  if (!wait_for(fd, POLLIN, until)) return fail(std::string(NO_ANSWER));
  char ack = 0;
  ssize_t n = 0;
  do {
    n = ::recv(fd, &ack, 1, MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n != 1) return Attempt{Attempt::gone};
  if (ack != launch_message::ACK) return fail(std::string(REFUSED));
  // The running copy acts on the launch only once it sees this.
  if (!send_until(fd, std::string_view(&launch_message::CONFIRM, 1), until)) {
    if (errno == 0) return fail(std::string(NO_ANSWER));
    return Attempt{Attempt::gone};
  }
  return Attempt{Attempt::taken};
}

}  // namespace

Outcome<SecondLaunch> hand_over_or_take_lock(int lock_fd, const std::string& socket_path, const Launch& self) {
  auto address = launch_message::socket_address(socket_path);
  if (!address) return fail(address.error());
  const std::string message = encode_launch(self);
  if (message.size() > MAX_LAUNCH_MESSAGE) {
    return fail("this launch is too long for the running copy (over 256 KiB)");
  }
  const std::string framed = launch_message::frame(message);
  const auto until = Clock::now() + PATIENCE;
  for (;;) {
    if (::flock(lock_fd, LOCK_EX | LOCK_NB) == 0) return SecondLaunch::took_the_lock;
    if (errno != EWOULDBLOCK) return fail(errno_text("cannot lock"));
    auto tried = attempt(*address, framed, until);
    if (!tried) return fail(tried.error());
    switch (tried->kind) {
      case Attempt::taken:
        return SecondLaunch::handed_over;
      case Attempt::gone:
        // Not acted on there: the launch goes to the copy that holds the
        // lock next (another later copy may take it first), or this one
        // takes the lock.
        if (Clock::now() >= until) return fail(std::string(REFUSED));
        break;
      case Attempt::not_listening:
        // The copy holding the lock does not listen yet, or has just ended.
        if (Clock::now() >= until) {
          errno = tried->error;
          return fail(errno_text("another copy is running but does not answer"));
        }
        break;
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(RETRY, until - Clock::now()));
  }
}

}  // namespace shell
