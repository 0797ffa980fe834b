/*
 * Assembles the assistant's endpoints from the build settings and builds its HTTP client. It also
 * supplies the parts of a backend REST request: the table URL, the equality filter and the apikey
 * and bearer headers.
 */
#include "assistant/assistant_client.h"

#include "platform/settings/settings.h"

namespace veltrix {

AssistantEndpoints default_assistant_endpoints() {
  // The request timeout is ASSISTANT_TIMEOUT_SECS, 90 seconds.
  return {default_auth_endpoint(), backend_frame(), platform::settings().service_origin, default_http_trust(),
          ASSISTANT_TIMEOUT_SECS};
}

Outcome<platform::http::Client> build_assistant_client() {
  return build_assistant_client(default_assistant_endpoints());
}

Outcome<platform::http::Client> build_assistant_client(const AssistantEndpoints& endpoints) {
  auto client = platform::http::make_client(client_options(endpoints.timeout_secs, endpoints.trust));
  // The builder's own error text is appended after the fixed prefix.
  if (!client) return fail("无法初始化 Veltrix AI 连接：" + client.error());
  return client;
}

Outcome<platform::url::Url> backend_rest_url(std::string_view table) { return backend_rest_url(backend_frame(), table); }

Outcome<platform::url::Url> backend_rest_url(const BackendFrame& backend, std::string_view table) {
  // The table is joined without escaping; for example "ai_threads" gives ".../rest/v1/ai_threads".
  // A parse failure replaces the parser's reason with a fixed text.
  auto url = platform::url::parse(backend_url(backend, "/rest/v1/" + std::string(table)));
  if (!url) return fail("Veltrix AI 数据地址配置无效。");
  return url;
}

// The value is not escaped; for example "abc" becomes "eq.abc".
std::string eq_filter(std::string_view value) { return "eq." + std::string(value); }

// The request is taken by value, and both headers are appended after any it already has.
platform::http::Request add_backend_headers(platform::http::Request request, const BackendFrame& backend,
                                            std::string_view access_token) {
  request.headers.push_back(apikey_header(backend));
  request.headers.push_back(bearer_header(access_token));
  return request;
}

}  // namespace veltrix
