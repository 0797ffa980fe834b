#pragma once

#include <string>
#include <string_view>

#include "auth/backend.h"
#include "platform/http/client.h"
#include "platform/outcome.h"

namespace veltrix {

// Where requests to the case-status service go, and how long each may take.
struct ServiceTarget {
  std::string origin;
  HttpTrust trust;
  long timeout_secs = 0;
};

// The service of the build settings with the given total time-out per request.
ServiceTarget service_target(long timeout_secs);

// The origin followed directly by the path (and query).
std::string service_url(const ServiceTarget& target, std::string_view path);

// A fresh client for one request: the total time-out and the program's user agent.
Outcome<platform::http::Client> build_service_client(long seconds, const HttpTrust& trust = default_http_trust());

}  // namespace veltrix
