/*
 * Shared setup for the benchmarks: settings from the environment, a local HTTP server for the
 * built pages, the program started under WebDriver, MiniBrowser, and waits for windows and process
 * trees. start_primed_program first runs the program through start_program to answer the first
 * question and any prime step, then starts it again without automation in the same temporary
 * folder and private bus. stop waits for the whole process tree to end, so one measurement's
 * processes do not run into the next.
 */
#include "bench_setup.h"

#include <httplib.h>

#include <unistd.h>

#include <thread>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "page_actions.h"
#include "process_tree.h"

namespace bench {

// An empty variable counts as unset; a path that cannot be executed ends the run with status 2
// instead of throwing.
std::string program_path() {
  const char* set = std::getenv("VELTRIX_BENCH_PROGRAM");
  const std::string path = set && *set ? set : VELTRIX_DESKTOP_PATH;
  if (access(path.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "no program to run at %s\n", path.c_str());
    std::exit(2);
  }
  return path;
}

// atoi gives 0 for text that is not a number, so "abc" yields 0, not the fallback; only an unset
// or empty variable gives the fallback.
int setting(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::atoi(text) : fallback;
}

std::chrono::seconds measured_seconds() { return std::chrono::seconds(setting("VELTRIX_BENCH_SECONDS", 60)); }
std::chrono::seconds warmup_seconds() { return std::chrono::seconds(setting("VELTRIX_BENCH_WARMUP_SECONDS", 10)); }

// The port is bound before the listening thread starts, so url() has the port as soon as the
// constructor returns.
PageServer::PageServer() : server_(std::make_unique<httplib::Server>()) {
  if (!server_->set_mount_point("/", VELTRIX_PAGES_DIR)) throw std::runtime_error("no pages in " VELTRIX_PAGES_DIR);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the page server found no port");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

// Without stop the listen loop would not return and join would block.
PageServer::~PageServer() {
  server_->stop();
  thread_.join();
}

std::string PageServer::url(const std::string& page) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + page;
}

// A free port is taken for the inspector server and passed through the environment. On a failed
// attach the program's stderr is added to the error and the started program stays in the result; a
// window that fails to close drops the driver but keeps the program.
DrivenProgram start_program(std::vector<std::pair<std::string, std::string>> env, const std::string& root) {
  DrivenProgram p;
  const int port = e2e::free_port();
  env.emplace_back("WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port));
  // The program picks its rendering mode itself.
  p.program = std::make_unique<e2e::Program>(e2e::ProgramOptions{.args = {"--automation"},
                                                                 .env = std::move(env),
                                                                 .root = root,
                                                                 .unset = {"WEBKIT_DISABLE_COMPOSITING_MODE"},
                                                                 .binary = program_path()});
  auto attached = e2e::WebDriver::attach(port, "veltrix-desktop");
  if (!attached) {
    p.error = attached.error() + "\n" + p.program->stderr_text();
    return p;
  }
  p.driver = std::move(*attached);
  if (auto closed = p.driver->close_window(); !closed) {
    p.error = "the session's window did not close: " + closed.error();
    p.driver.reset();
  }
  return p;
}

// The error_code keeps a failed removal from throwing out of the destructor; the bus, a member
// declared before the program, is destroyed only after the program has been stopped.
PrimedProgram::~PrimedProgram() {
  stop(program);
  std::error_code ec;
  if (!root.empty()) std::filesystem::remove_all(root, ec);
}

PrimedProgram start_primed_program(std::vector<std::pair<std::string, std::string>> env, const Prime& prime) {
  PrimedProgram p;
  // mkdtemp replaces the Xs in place, so the pattern has to be a writable array.
  char pattern[] = "/tmp/veltrix-bench.XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  p.root = pattern;
  p.bus = std::make_unique<e2e::PrivateBus>();
  p.bus->start_keyring();
  // Added to env before either start, so both starts use the same bus and keyring.
  env.emplace_back("DBUS_SESSION_BUS_ADDRESS", p.bus->address());
  {
    auto first = start_program(env, p.root);
    if (!first.driver) {
      p.error = first.error;
      return p;
    }
    auto primed = e2e::answer_pet_question(*first.driver, true);
    // An empty prime is skipped; prime runs only after the question was answered.
    if (primed && prime) primed = prime(*first.driver);
    if (!primed) {
      p.error = "the first start: " + primed.error();
      return p;
    }
    // Until the answer is on disk: the pet shown at the next start says so.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // The driver goes first, so its session ends while the program still runs.
    first.driver.reset();
    stop(first.program);
  }
  p.program = std::make_unique<e2e::Program>(e2e::ProgramOptions{
      .args = {}, .env = std::move(env), .root = p.root, .unset = {"WEBKIT_DISABLE_COMPOSITING_MODE"}, .binary = program_path()});
  // On failure the program is kept and its stderr goes into the error.
  if (!shown_window(p.program->pid(), "Veltrix Assistant")) {
    p.error = "the pet did not show at the second start\n" + p.program->stderr_text();
  }
  return p;
}

Outcome<std::unique_ptr<e2e::WebDriver>> attach_when_quiet(const e2e::Program& process, int inspector_port,
                                                           const std::string& browser_name) {
  // Without a quiet tree no session is attached at all.
  if (!wait_until_quiet(process.pid(), 0.2, std::chrono::milliseconds(500), std::chrono::seconds(30))) {
    return fail(browser_name + " did not go quiet");
  }
  return e2e::WebDriver::attach(inspector_port, browser_name);
}

std::unique_ptr<e2e::Program> start_minibrowser(const std::vector<std::string>& urls, bool compositing,
                                                int inspector_port) {
  e2e::ProgramOptions options;
  options.binary = MINIBROWSER;
  // A port of 0 means no automation and no inspector server.
  if (inspector_port) {
    options.args.push_back("--automation");
    options.env.emplace_back("WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(inspector_port));
  }
  options.args.insert(options.args.end(), urls.begin(), urls.end());
  // With compositing on, the variable is removed from the environment so that an inherited value
  // cannot turn compositing off.
  if (compositing) {
    options.unset.push_back("WEBKIT_DISABLE_COMPOSITING_MODE");
  } else {
    options.env.emplace_back("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
  }
  return std::make_unique<e2e::Program>(std::move(options));
}

std::optional<e2e::XWindow> shown_window(pid_t pid, const std::string& title) {
  return e2e::wait_for_window(
      pid, title, [](const e2e::XWindow& w) { return w.mapped; }, std::chrono::seconds(20));
}

// The tree is read before the reset, while the root process still exists to find its children
// from; the reset leaves the pointer null, so a second stop does nothing.
void stop(std::unique_ptr<e2e::Program>& process) {
  if (!process) return;
  const auto tree = process_tree(process->pid());
  process.reset();
  wait_until_gone(tree, std::chrono::seconds(10));
}

}  // namespace bench
