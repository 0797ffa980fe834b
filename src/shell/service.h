#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/value.h"
#include "platform/outcome.h"
#include "shell/app_handle.h"
#include "shell/embed/permissions.h"

namespace shell {

// A page's call of a framework operation ("shell:<module>|<operation>"),
// made after the permission check passed.
struct OperationCall {
  std::string name;
  Caller caller;
  platform::json::Value args;
  AppHandle app;
};

using Operation = std::function<Outcome<platform::json::Value>(const OperationCall&)>;

// A part of the application added to the builder: started in the order
// added when the application is built, stopped in reverse order at exit.
struct Service {
  std::string name;
  std::vector<std::string> page_scripts;  // run at document start in every local page
  std::vector<std::string> all_page_scripts;  // run at document start in every page, remote ones too
  std::vector<std::pair<std::string, Operation>> operations;
  std::function<Outcome<void>(const AppHandle&)> start;
  std::function<void()> stop;
  // Starts before the display and the web context open (the single instance).
  bool before_display = false;
};

}  // namespace shell
