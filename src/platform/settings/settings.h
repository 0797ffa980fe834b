#pragma once

#include <string>

namespace platform {

// The servers the program talks to, fixed when it is built.
struct Settings {
  std::string service_origin;  // the case-status service, API and web pages
  std::string backend_origin;  // the hosted backend, Auth and REST
  std::string backend_key;     // the backend's publishable API key
  std::string extra_ca_file;   // a CA bundle trusted besides the system store; empty for none
};

const Settings& settings();

}  // namespace platform
