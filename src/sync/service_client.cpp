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
  auto client = platform::http::make_client(client_options(seconds, trust));
  if (!client) return fail("无法初始化安全连接：" + client.error());
  return client;
}

}  // namespace veltrix
