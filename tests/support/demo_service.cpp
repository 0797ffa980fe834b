/*
 * Starts a service binary as a child process with posix_spawn, connects pipes to its stdin and
 * stdout, and blocks until it prints a line reading "ready". The "name value" pairs it prints
 * before that line fill the origins, key and CA path. The write end of the stdin pipe stays in
 * input_: move_case sends commands through it, and stop closes it, then polls waitpid for up to
 * ten seconds before sending SIGKILL. The destructor stops the child and removes the data folder
 * only if the constructor created it.
 */
#include "support/demo_service.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

// environ is handed to posix_spawn so the child inherits this process's environment.
extern char** environ;

namespace testsupport {

namespace {

// mkdtemp replaces the XXXXXX inside the string's own buffer, so the returned pattern is the path
// it created; an unset or empty TMPDIR falls back to /tmp.
std::string temporary_folder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/veltrix-demo-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  return pattern;
}

// Reads lines from fd until "ready", for at most the time-out.
std::string read_until_ready(int fd, std::chrono::milliseconds timeout) {
  std::string text;
  const auto until = std::chrono::steady_clock::now() + timeout;
  // "ready" must be a whole line, either after a newline or at the very start, so output such as
  // "already\n" does not end the wait.
  while (text.find("\nready\n") == std::string::npos && text.rfind("ready\n", 0) != 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    // The remaining time is recomputed on each pass, so all polls share one deadline.
    if (left.count() <= 0) throw std::runtime_error("the demo service did not get ready: " + text);
    pollfd p{fd, POLLIN, 0};
    // A poll that times out or is interrupted loops back to the deadline check rather than
    // reading.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // Zero bytes means the child closed its stdout before it printed ready.
    if (n <= 0) throw std::runtime_error("the demo service ended before it got ready: " + text);
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

DemoService::DemoService(const std::string& binary, std::vector<std::string> args, std::string data_dir)
    : data_dir_(std::move(data_dir)) {
  if (data_dir_.empty()) {
    data_dir_ = temporary_folder();
    own_dir_ = true;
  }
  int in[2], out[2];
  // O_CLOEXEC keeps every pipe end out of the child except the copies made by dup2 as fds 0 and 1,
  // because dup2 clears close-on-exec on the new descriptor.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> argv_text{binary, "--data", data_dir_, "--exit-with-stdin"};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const int rc = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes the child's ends at once; if it kept the write end of out, reading out[0]
  // would never see end of file when the child dies.
  close(in[0]);
  close(out[1]);
  input_ = in[1];
  if (rc != 0) {
    close(out[0]);
    throw std::runtime_error("cannot start " + binary);
  }
  std::string text;
  try {
    text = read_until_ready(out[0], std::chrono::seconds(10));
  } catch (...) {
    close(out[0]);
    stop();
    throw;
  }
  close(out[0]);
  std::istringstream lines(text);
  std::string name, value;
  while (lines >> name) {
    if (name == "ready") break;
    lines >> value;
    if (name == "service") service_origin_ = value;
    else if (name == "backend") backend_origin_ = value;
    else if (name == "key") key_ = value;
    else if (name == "ca") ca_file_ = value;
  }
}

void DemoService::move_case() {
  // (void)! discards the result on purpose; after stop has set input_ to -1, nothing is written.
  if (input_ >= 0) (void)!write(input_, "move\n", 5);
}

bool DemoService::stop() {
  // A pid of -1 means the child was never started or is already stopped, so a second stop, such as
  // the one in the destructor, returns false.
  if (pid_ <= 0) return false;
  if (input_ >= 0) close(input_);
  input_ = -1;
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // With WNOHANG, waitpid returns 0 while the child still runs, so it is checked every 10 ms.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
  // After SIGKILL the status reports a signal, so this returns false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

DemoService::~DemoService() {
  stop();
  if (own_dir_) {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(data_dir_, ignored);
  }
}

}  // namespace testsupport
