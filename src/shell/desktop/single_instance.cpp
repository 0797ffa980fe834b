#include "shell/desktop/single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "shell/desktop/launch_message.h"
#include "shell/desktop/second_launch.h"

namespace shell {

namespace {

using launch_message::errno_text;

constexpr std::string_view MARKER = "launch-v1";
// How long a connection may take to deliver its launch, and then to confirm it.
constexpr guint READ_PATIENCE_SECS = 5;
constexpr guint CONFIRM_PATIENCE_SECS = 5;
// How soon the socket is watched again after accepting ran out of descriptors.
constexpr guint ACCEPT_RETRY_MS = 500;

struct Listener;

struct Connection {
  Listener* owner = nullptr;
  int fd = -1;
  std::string buffer;
  guint watch = 0;
  guint timer = 0;
  // Acknowledged, waiting for the later copy's confirmation.
  std::optional<Launch> acknowledged;
};

struct Listener {
  AppHandle app;
  SecondInstanceHandler handler;
  std::string lock_path;
  std::string socket_path;
  int lock_fd = -1;
  int listen_fd = -1;
  guint watch = 0;
  guint accept_retry = 0;
};

void drop(Connection* c) {
  if (c->watch) g_source_remove(c->watch);
  if (c->timer) g_source_remove(c->timer);
  ::close(c->fd);
  delete c;
}

// Acts on an acknowledged launch once its confirmation came.
void take(Connection* c) {
  Launch launch = std::move(*c->acknowledged);
  Listener* owner = c->owner;
  drop(c);
  if (owner->handler) owner->handler(owner->app, launch.args, launch.cwd);
}

// Past the patience the connection is dropped with its launch, unless the
// confirmation is there already (the main loop ran late).
gboolean on_connection_timeout(gpointer data) {
  auto* c = static_cast<Connection*>(data);
  c->timer = 0;
  char byte = 0;
  if (c->acknowledged && ::recv(c->fd, &byte, 1, MSG_DONTWAIT) == 1 && byte == launch_message::CONFIRM) {
    take(c);
  } else {
    drop(c);
  }
  return G_SOURCE_REMOVE;
}

// The launch once the frame is whole: none while it is not, and a failure
// for a frame that is too long or carries no launch.
Outcome<std::optional<Launch>> framed_launch(std::string_view buffer) {
  using launch_message::LENGTH_BYTES;
  if (buffer.size() < LENGTH_BYTES) return std::nullopt;
  const std::size_t length = launch_message::framed_length(buffer);
  if (length > MAX_LAUNCH_MESSAGE) return fail("too long");
  if (buffer.size() < LENGTH_BYTES + length) return std::nullopt;
  if (buffer.size() > LENGTH_BYTES + length) return fail("more than one launch");
  auto launch = decode_launch(buffer.substr(LENGTH_BYTES));
  if (!launch) return fail("not a launch");
  return launch;
}

// Reading a launch, then its confirmation. The connection is dropped, and
// the launch with it, on a malformed frame, on anything but the
// confirmation after the acknowledgement, and when the later copy hangs up
// before confirming (it gave up waiting).
gboolean on_readable(gint, GIOCondition, gpointer data) {
  auto* c = static_cast<Connection*>(data);
  char chunk[4096];
  for (;;) {
    ssize_t n = ::read(c->fd, chunk, c->acknowledged ? 1 : sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
    if (n <= 0) break;  // hung up, or a read error
    if (c->acknowledged) {
      if (chunk[0] != launch_message::CONFIRM) break;
      c->watch = 0;
      take(c);
      return G_SOURCE_REMOVE;
    }
    c->buffer.append(chunk, static_cast<std::size_t>(n));
    auto launch = framed_launch(c->buffer);
    if (!launch) break;
    if (!*launch) continue;
    char ack = launch_message::ACK;
    if (::send(c->fd, &ack, 1, MSG_NOSIGNAL) != 1) break;
    // From here on only the later copy decides: it confirms in time, or not.
    c->acknowledged = std::move(**launch);
    c->buffer.clear();
    if (c->timer) g_source_remove(c->timer);
    c->timer = g_timeout_add_seconds(CONFIRM_PATIENCE_SECS, on_connection_timeout, c);
  }
  c->watch = 0;
  drop(c);
  return G_SOURCE_REMOVE;
}

bool same_user(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
  return peer.uid == ::geteuid();
}

gboolean on_accept(gint fd, GIOCondition, gpointer data);

gboolean on_accept_retry(gpointer data) {
  auto* listener = static_cast<Listener*>(data);
  listener->accept_retry = 0;
  listener->watch = g_unix_fd_add(listener->listen_fd, G_IO_IN, on_accept, listener);
  return G_SOURCE_REMOVE;
}

gboolean on_accept(gint fd, GIOCondition, gpointer data) {
  auto* listener = static_cast<Listener*>(data);
  int conn = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (conn < 0 && (errno == EMFILE || errno == ENFILE)) {
    // No descriptor for it: the connection stays queued and the socket
    // readable, so leave it alone for a while.
    listener->watch = 0;
    listener->accept_retry = g_timeout_add(ACCEPT_RETRY_MS, on_accept_retry, listener);
    return G_SOURCE_REMOVE;
  }
  if (conn < 0) return G_SOURCE_CONTINUE;
  if (!same_user(conn)) {
    ::close(conn);
    return G_SOURCE_CONTINUE;
  }
  auto* c = new Connection{listener, conn, {}, 0, 0, std::nullopt};
  c->watch = g_unix_fd_add(conn, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_readable, c);
  c->timer = g_timeout_add_seconds(READ_PATIENCE_SECS, on_connection_timeout, c);
  return G_SOURCE_CONTINUE;
}

Outcome<void> listen_here(Listener& l) {
  auto address = launch_message::socket_address(l.socket_path);
  if (!address) return fail(address.error());
  // A socket left by a copy that crashed: the lock says nobody uses it.
  ::unlink(l.socket_path.c_str());
  l.listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (l.listen_fd < 0) return fail(errno_text("socket"));
  mode_t old = ::umask(0177);
  int bound = ::bind(l.listen_fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
  ::umask(old);
  if (bound != 0) return fail(errno_text("cannot listen for later copies"));
  if (::listen(l.listen_fd, 16) != 0) return fail(errno_text("cannot listen for later copies"));
  l.watch = g_unix_fd_add(l.listen_fd, G_IO_IN, on_accept, &l);
  return {};
}

void release(Listener& l) {
  if (l.watch) g_source_remove(l.watch);
  l.watch = 0;
  if (l.accept_retry) g_source_remove(l.accept_retry);
  l.accept_retry = 0;
  if (l.listen_fd >= 0) {
    ::close(l.listen_fd);
    ::unlink(l.socket_path.c_str());
    l.listen_fd = -1;
  }
  if (l.lock_fd >= 0) {
    ::flock(l.lock_fd, LOCK_UN);
    ::close(l.lock_fd);
    l.lock_fd = -1;
  }
}

}  // namespace

std::string encode_launch(const Launch& launch) {
  std::string out(MARKER);
  out.push_back('\0');
  out += launch.cwd;
  out.push_back('\0');
  for (const auto& arg : launch.args) {
    out += arg;
    out.push_back('\0');
  }
  return out;
}

std::optional<Launch> decode_launch(std::string_view message) {
  if (message.size() > MAX_LAUNCH_MESSAGE || message.empty() || message.back() != '\0') return std::nullopt;
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start < message.size()) {
    auto end = message.find('\0', start);
    pieces.emplace_back(message.substr(start, end - start));
    start = end + 1;
  }
  // The marker, the working directory and at least the program path.
  if (pieces.size() < 3 || pieces[0] != MARKER) return std::nullopt;
  Launch launch;
  launch.cwd = std::move(pieces[1]);
  launch.args.assign(std::make_move_iterator(pieces.begin() + 2), std::make_move_iterator(pieces.end()));
  return launch;
}

Outcome<std::string> instance_folder(std::string_view identifier) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return std::string(runtime);
  std::string folder = std::string(g_get_tmp_dir()) + "/" + std::string(identifier) + "-" + std::to_string(::geteuid());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(errno_text(("cannot create " + folder).c_str()));
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return fail(errno_text(("cannot read " + folder).c_str()));
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    return fail(folder + " is not a private folder of this user");
  }
  return folder;
}

Service single_instance_service(Launch self, SecondInstanceHandler handler, WithoutRunningCopy alone) {
  auto listener = std::make_shared<Listener>();
  listener->handler = std::move(handler);
  Service service;
  service.name = "single-instance";
  service.before_display = true;
  service.start = [listener, self = std::move(self), alone](const AppHandle& app) -> Outcome<void> {
    const std::string& id = app.context().identity.identifier;
    auto folder = instance_folder(id.empty() ? "app" : id);
    if (!folder) return fail(folder.error());
    listener->app = app;
    listener->lock_path = *folder + "/" + id + ".lock";
    listener->socket_path = *folder + "/" + id + ".sock";
    int fd = ::open(listener->lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail(errno_text(("cannot open " + listener->lock_path).c_str()));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) {
        int error = errno;
        ::close(fd);
        errno = error;
        return fail(errno_text(("cannot lock " + listener->lock_path).c_str()));
      }
      auto later = hand_over_or_take_lock(fd, listener->socket_path, self);
      if (!later || *later == SecondLaunch::handed_over) ::close(fd);
      if (!later) return fail(later.error());
      if (*later == SecondLaunch::handed_over) {
        std::fflush(nullptr);
        std::_Exit(0);
      }
    }
    // The first copy (maybe after the one before ended during this launch).
    if (alone == WithoutRunningCopy::exit) {
      ::flock(fd, LOCK_UN);
      ::close(fd);
      std::fflush(nullptr);
      std::_Exit(0);
    }
    listener->lock_fd = fd;
    auto listening = listen_here(*listener);
    if (!listening) release(*listener);
    return listening;
  };
  service.stop = [listener] { release(*listener); };
  return service;
}

}  // namespace shell
