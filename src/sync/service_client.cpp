/*
 * Decides where and how service requests go: the origin comes from the program's settings with the
 * default trust, URLs are plain concatenation, and each request gets a client of its own.
 */
#include "sync/service_client.h"

#include "platform/settings/settings.h"

namespace veltrix {

ServiceTarget service_target(long timeout_secs) {
  return {platform::settings().service_origin, default_http_trust(), timeout_secs};
}

std::string service_url(const ServiceTarget& target, std::string_view path) {
  return target.origin + std::string(path);
}

Outcome<platform::http::Client> build_service_client(long seconds, const HttpTrust& trust) {
  return program_http_client(seconds, trust);
}

}  // namespace veltrix
