/*
 * Launches the program under test with HOME and the XDG folders inside a temporary root, or inside
 * the root of an earlier Program shared with it, and sends its stdout and stderr to files there.
 * When the root is its own and the inherited environment names a session bus that the options
 * leave unset, the program gets a private bus with an unlocked keyring instead. alive() and
 * wait_exit() reap the child and keep its status; the destructor kills a child still running and
 * removes only a root of its own. Free helpers run a second copy on the same root, pick a free
 * port, scan /proc and read or write files.
 */
#include "program.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {

Program::Program(ProgramOptions options) {
  char pattern[] = "/tmp/veltrix-e2e.XXXXXX";
  // A given root belongs to the caller and is not removed when this Program ends.
  if (!options.root.empty()) {
    root_ = options.root;
    own_root_ = false;
  } else {
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  for (const char* sub : {"home", "config", "data", "cache", "state", "runtime"}) {
    std::filesystem::create_directories(root_ + "/" + sub);
  }
  // The runtime folder is left open to its owner alone.
  std::filesystem::permissions(root_ + "/runtime", std::filesystem::perms::owner_all);

  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  env["HOME"] = root_ + "/home";
  env["XDG_CONFIG_HOME"] = root_ + "/config";
  env["XDG_DATA_HOME"] = root_ + "/data";
  env["XDG_CACHE_HOME"] = root_ + "/cache";
  env["XDG_STATE_HOME"] = root_ + "/state";
  env["XDG_RUNTIME_DIR"] = root_ + "/runtime";
  // Dropped before the options are applied, so a test can still set it.
  env.erase("ASAN_OPTIONS");
  for (const auto& [k, v] : options.env) env[k] = v;
  // Unset names win over both the inherited environment and options.env.
  for (const auto& k : options.unset) env.erase(k);
  bool names_bus = false;
  for (const auto& [k, v] : options.env) names_bus = names_bus || k == "DBUS_SESSION_BUS_ADDRESS";
  // E.g. an own root with DBUS_SESSION_BUS_ADDRESS inherited and absent from options.env starts a
  // PrivateBus and points the program at it.
  if (own_root_ && !names_bus && env.contains("DBUS_SESSION_BUS_ADDRESS")) {
    bus_ = std::make_unique<PrivateBus>();
    bus_->start_keyring();
    env["DBUS_SESSION_BUS_ADDRESS"] = bus_->address();
  }

  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_strings{options.binary.empty() ? VELTRIX_DESKTOP_PATH : options.binary};
  argv_strings.insert(argv_strings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Counted over every Program in the process: copies on a shared root write stdout-1.txt,
  // stdout-2.txt and so on instead of truncating the first program's files, which keep the plain
  // names.
  static int copies = 0;
  const std::string copy = own_root_ ? "" : "-" + std::to_string(++copies);
  stdout_path_ = root_ + "/stdout" + copy + ".txt";
  stderr_path_ = root_ + "/stderr" + copy + ".txt";
  posix_spawn_file_actions_addopen(&actions, 1, stdout_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  started_at_ = std::chrono::system_clock::now();
  // posix_spawn does no PATH search, so argv[0] must be a path.
  int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start the program");
}

Program::~Program() {
  if (alive()) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  std::error_code ec;
  if (own_root_) std::filesystem::remove_all(root_, ec);
}

// The status is kept once reaped, because a second waitpid on that pid would fail; a waitpid error
// also returns false.
bool Program::alive() {
  if (status_) return false;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    status_ = status;
    return false;
  }
  return r == 0;
}

// Polls every 20 ms; returns nullopt on timeout and also when the child ended by a signal rather
// than exiting.
std::optional<int> Program::wait_exit(std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (alive()) {
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (status_ && WIFEXITED(*status_)) return WEXITSTATUS(*status_);
  return std::nullopt;
}

std::string Program::stderr_text() const { return read_file(stderr_path_); }
std::string Program::stdout_text() const { return read_file(stdout_path_); }

// Runs a second instance on the first one's root with no display variables, waits up to 20 s, and
// returns its exit code and both outputs; one still running then is killed when it goes out of
// scope.
LaterCopy launch_later_copy(const Program& first, std::vector<std::string> args,
                            std::vector<std::pair<std::string, std::string>> env) {
  Program again(
      {.args = std::move(args), .env = std::move(env), .root = first.root(), .unset = {"DISPLAY", "WAYLAND_DISPLAY"}});
  auto code = again.wait_exit(std::chrono::seconds(20));
  return {code, again.stderr_text(), again.stdout_text()};
}

// Binding port 0 on loopback lets the kernel choose a free port, read back with getsockname; the
// socket is closed before returning, so the caller binds the number itself.
int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

namespace {

// Splits each /proc entry's NUL-separated command line and matches any whole argument, e.g.
// "/usr/bin/x\0-v\0" matches "/usr/bin/x"; an unreadable entry reads as empty and matches nothing.
bool runs(const std::string& path) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string cmdline = read_file(entry.path().string() + "/cmdline");
    for (std::size_t start = 0, end; (end = cmdline.find('\0', start)) != std::string::npos; start = end + 1) {
      if (cmdline.compare(start, end - start, path) == 0) return true;
    }
  }
  return false;
}

}  // namespace

// Returns true as soon as no process runs the path, checking every 20 ms until the timeout.
bool wait_until_none_runs(const std::string& path, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (runs(path)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Creates missing parent folders and replaces any earlier content.
void write_file(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A missing or unreadable file gives an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace e2e
