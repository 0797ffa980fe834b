#pragma once

// What the benchmarks of the real program share: their settings from the
// environment, the program under WebDriver, and the anchor, WebKit's
// MiniBrowser, showing the built pages served over HTTP.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "private_bus.h"
#include "program.h"
#include "webdriver.h"
#include "x11_windows.h"

namespace httplib {
class Server;
}

namespace bench {

inline constexpr const char* MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

// VELTRIX_BENCH_PROGRAM, or the program of this build.
std::string program_path();
// A whole number from the environment, or the fallback.
int setting(const char* name, int fallback);
// VELTRIX_BENCH_SECONDS (default 60) and VELTRIX_BENCH_WARMUP_SECONDS (default 10).
std::chrono::seconds measured_seconds();
std::chrono::seconds warmup_seconds();

// The build's pages (webui/dist) over plain HTTP on 127.0.0.1.
class PageServer {
 public:
  PageServer();
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;
  // page: a path below the pages, such as "index.html?view=pet".
  std::string url(const std::string& page) const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

// The program started with --automation and a WebDriver session attached,
// the session's own blank window closed; `error` says why when not.
struct DrivenProgram {
  std::unique_ptr<e2e::Program> program;
  std::unique_ptr<e2e::WebDriver> driver;
  std::string error;
};
// `root`: a folder to run in (kept), else one of its own.
DrivenProgram start_program(std::vector<std::pair<std::string, std::string>> env = {}, const std::string& root = {});

// The program as a user starts it: without automation, after a first start
// under automation has answered the first start's question (the pet shown)
// and run `prime` for more set-up through the driver. Both starts share one
// folder and one bus with a keyring, so the second finds what the first
// stored; the figures are then the program's own, not the automation's.
struct PrimedProgram {
  std::unique_ptr<e2e::PrivateBus> bus;
  std::string root;  // removed at the end
  std::unique_ptr<e2e::Program> program;
  std::string error;
  PrimedProgram() = default;
  PrimedProgram(PrimedProgram&&) = default;
  ~PrimedProgram();
};
using Prime = std::function<Outcome<void>(e2e::WebDriver&)>;
PrimedProgram start_primed_program(std::vector<std::pair<std::string, std::string>> env = {}, const Prime& prime = {});

// A WebDriver session on a process started under automation, opened once
// the process tree has gone quiet (under a fifth of a core for half a
// second; 30 s at most), so that the session's own window does not compete
// with the start.
Outcome<std::unique_ptr<e2e::WebDriver>> attach_when_quiet(const e2e::Program& process, int inspector_port,
                                                           const std::string& browser_name);

// MiniBrowser on the URLs with a HOME and data folders of its own; with
// WEBKIT_DISABLE_COMPOSITING_MODE=1 when compositing is off; under
// automation (attach mode) when given an inspector port.
std::unique_ptr<e2e::Program> start_minibrowser(const std::vector<std::string>& urls, bool compositing = true,
                                                int inspector_port = 0);

// The process's window with this title once it is mapped (20 s at most).
std::optional<e2e::XWindow> shown_window(pid_t pid, const std::string& title);

// Ends the process and waits (ten seconds at most) until every process of
// its tree is gone, so that none of them runs into the next measurement.
void stop(std::unique_ptr<e2e::Program>& process);

}  // namespace bench
