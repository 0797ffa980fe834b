/*
 * Starts a dbus-daemon and an unlocked gnome-keyring-daemon on it, all within the constructor, so
 * a test gets a session bus of its own. The bus address is read from the daemon's stdout through a
 * pipe with a time limit, then handed to the keyring through a rebuilt environment whose home and
 * XDG folders point into a fresh temporary folder. The destructor stops the bus and removes the
 * folder.
 */
#include "private_keyring.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace e2e {

namespace {

// Keeps the inherited entries in their order, drops each one whose name matches a change, and
// appends the changes at the end; e.g. an inherited HOME=/x is dropped and HOME=<folder> comes
// last.
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : changes) replaced = replaced || entry.rfind(name + "=", 0) == 0;
    if (!replaced) out.push_back(entry);
  }
  for (const auto& [name, value] : changes) out.push_back(name + "=" + value);
  return out;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

PrivateKeyring::PrivateKeyring() {
  char pattern[] = "/tmp/veltrix-keyring.XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;

  int out[2];
  // Close-on-exec keeps both ends out of the daemon; dup2 onto fd 1 clears that flag on the copy,
  // so the daemon keeps only its stdout.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> argv_text{"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"};
  auto argv = pointers(argv_text);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int rc = posix_spawnp(&bus_, "dbus-daemon", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    throw std::runtime_error("cannot start dbus-daemon");
  }
  char buffer[512];
  // Reads in chunks until a newline arrives; each wait lasts at most 5 s, and a timeout, end of
  // file or read error ends the loop early.
  while (address_.find('\n') == std::string::npos) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    address_.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  if (address_.find('\n') == std::string::npos) throw std::runtime_error("dbus-daemon gave no address");
  // Everything from the first newline on is cut away, leaving only the address.
  address_.resize(address_.find('\n'));

  auto env_text = environment_with({{"DBUS_SESSION_BUS_ADDRESS", address_},
                                    {"HOME", folder_},
                                    {"XDG_DATA_HOME", folder_ + "/data"},
                                    {"XDG_RUNTIME_DIR", folder_}});
  auto env = pointers(env_text);
  std::vector<std::string> sh_text{
      "sh", "-c", "printf testpass | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null 2>&1"};
  auto sh = pointers(sh_text);
  pid_t keyring = -1;
  if (posix_spawnp(&keyring, "sh", nullptr, nullptr, sh.data(), env.data()) != 0) {
    throw std::runtime_error("cannot start gnome-keyring-daemon");
  }
  int status = 0;
  // Only the shell is waited for, not the keyring daemon's appearance on the bus.
  waitpid(keyring, &status, 0);
}

PrivateKeyring::~PrivateKeyring() {
  if (bus_ > 0) {
    // The keyring daemon leaves when its bus goes.
    kill(bus_, SIGTERM);
    int status = 0;
    waitpid(bus_, &status, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace e2e
