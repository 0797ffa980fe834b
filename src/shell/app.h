#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/outcome.h"
#include "shell/app_handle.h"
#include "shell/command.h"
#include "shell/context.h"
#include "shell/events.h"
#include "shell/service.h"

namespace shell {

class Core;

using SetupHook = std::function<Outcome<void>(const AppHandle&)>;
using WindowEventHandler = std::function<void(const Window&, WindowEvent&)>;
using RunEventHandler = std::function<void(const AppHandle&, RunEvent&)>;

// A built application. `run` never returns: the event loop ends the process.
class App {
 public:
  explicit App(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  AppHandle handle() const;
  [[noreturn]] void run(RunEventHandler handler);

 private:
  std::shared_ptr<Core> core_;
};

// Assembles an application. The default builder has no services and a
// command handler that takes no call.
class Builder {
 public:
  Builder& service(Service service);
  Builder& command_handler(CommandHandler handler);
  Builder& setup(SetupHook hook);
  Builder& on_window_event(WindowEventHandler handler);
  // Web views controlled by WebDriver automation.
  Builder& automation(bool on);
  // Web views accept this PEM certificate for the host (tests' local servers).
  Builder& trust_certificate(std::string pem_file, std::string host);
  // Web views accept a server certificate whose chain verifies against this
  // CA file, for the host it was checked for. Other unknown CAs still fail.
  Builder& trust_ca_file(std::string pem_file);
  // Opens the display, the shared web context and the local page origin,
  // then starts the services in order.
  Outcome<App> build(Context context);

 private:
  std::vector<Service> services_;
  CommandHandler command_handler_ = [](CommandCall&) { return false; };
  SetupHook setup_ = [](const AppHandle&) -> Outcome<void> { return {}; };
  WindowEventHandler window_handler_ = [](const Window&, WindowEvent&) {};
  bool automation_ = false;
  std::vector<std::pair<std::string, std::string>> trusted_certificates_;
  std::string extra_ca_file_;
};

}  // namespace shell
