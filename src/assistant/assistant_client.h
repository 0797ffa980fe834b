#pragma once

#include <string>
#include <string_view>

#include "auth/auth_requests.h"
#include "auth/backend.h"
#include "platform/http/client.h"
#include "platform/outcome.h"
#include "platform/url/url.h"

namespace veltrix {

inline constexpr long ASSISTANT_TIMEOUT_SECS = 90;

// Where the assistant's requests go: the Auth interface (for the session),
// the backend's tables, and the service's chat endpoint.
struct AssistantEndpoints {
  AuthEndpoint auth;
  BackendFrame backend;
  std::string service_origin;
  HttpTrust trust;
  long timeout_secs = ASSISTANT_TIMEOUT_SECS;
};

// The servers of the build settings, 90 s per request.
AssistantEndpoints default_assistant_endpoints();

// One client for all of a command's requests, or
// "无法初始化 Veltrix AI 连接：" and the builder's description.
Outcome<platform::http::Client> build_assistant_client();
Outcome<platform::http::Client> build_assistant_client(const AssistantEndpoints& endpoints);

// The backend origin, "/rest/v1/" and the table, parsed.
Outcome<platform::url::Url> backend_rest_url(std::string_view table);
Outcome<platform::url::Url> backend_rest_url(const BackendFrame& backend, std::string_view table);

// The REST equality filter: "eq." and the value unchanged.
std::string eq_filter(std::string_view value);

// Adds apikey and the bearer token.
platform::http::Request add_backend_headers(platform::http::Request request, const BackendFrame& backend,
                                            std::string_view access_token);

}  // namespace veltrix
