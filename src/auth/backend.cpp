/*
 * Derives the backend's origin, key and HTTP trust from the program settings. It also builds the
 * clients, URLs and headers that backend requests use.
 */
#include "auth/backend.h"

#include "platform/settings/settings.h"

namespace veltrix {

// The default never limits trust to the extra file alone; only tests set that flag.
HttpTrust default_http_trust() { return {platform::settings().extra_ca_file, false}; }

platform::http::ClientOptions client_options(long timeout_secs, const HttpTrust& trust) {
  return {timeout_secs, std::string(USER_AGENT), trust.extra_ca_file, trust.trust_only_extra_ca};
}

Outcome<platform::http::Client> program_http_client(long timeout_secs, const HttpTrust& trust) {
  auto client = platform::http::make_client(client_options(timeout_secs, trust));
  if (!client) return fail("无法初始化安全连接：" + client.error());
  return client;
}

BackendFrame backend_frame() {
  const platform::Settings& s = platform::settings();
  return {s.backend_origin, s.backend_key};
}

std::string backend_url(const BackendFrame& frame, std::string_view path) {
  // No slash is added or removed, so the path must supply its own leading "/".
  return frame.origin + std::string(path);
}

Header apikey_header(const BackendFrame& frame) { return {"apikey", frame.key}; }

Header bearer_header(std::string_view access_token) {
  return {"Authorization", "Bearer " + std::string(access_token)};
}

}  // namespace veltrix
