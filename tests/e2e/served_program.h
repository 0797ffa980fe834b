#pragma once

// The program under WebDriver against one local server that stands in for
// both the service and the backend, switched to its pet window on a local
// page that runs no page code of its own.

#include <memory>
#include <string>

#include "program.h"
#include "support/https_server.h"
#include "webdriver.h"

namespace e2e {

struct ServedProgram {
  std::unique_ptr<Program> program;
  std::unique_ptr<WebDriver> driver;  // none when it could not attach
  std::string error;                  // why, with the program's standard error
};

// A reply of the server with this status and body, as JSON.
testsupport::Reply json_reply(int status, std::string body);

ServedProgram start_served_on_quiet_page(const testsupport::HttpsServer& server, const std::string& backend_key);

}  // namespace e2e
