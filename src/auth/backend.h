#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/client.h"
#include "platform/outcome.h"

namespace veltrix {

// The User-Agent of every request the program makes.
inline constexpr std::string_view USER_AGENT = "Veltrix-Desktop/0.6.20";

// Which certificate authorities a client trusts.
struct HttpTrust {
  std::string extra_ca_file;         // trusted besides the system store; empty for none
  bool trust_only_extra_ca = false;  // tests: the extra file and nothing else
};

// The build's trust: the system store plus its extra CA file, if any.
HttpTrust default_http_trust();

// Client options with a total time-out per request and the program's user agent.
platform::http::ClientOptions client_options(long timeout_secs, const HttpTrust& trust);

// A fresh client with those options, or "无法初始化安全连接：" followed by
// the client's own description of the failure.
Outcome<platform::http::Client> program_http_client(long timeout_secs, const HttpTrust& trust);

// The hosted backend (Auth and REST): its origin and publishable key.
struct BackendFrame {
  std::string origin;
  std::string key;
};

// The backend of the build settings.
BackendFrame backend_frame();

// The origin followed directly by the path (and query).
std::string backend_url(const BackendFrame& frame, std::string_view path);

using Header = std::pair<std::string, std::string>;

// The apikey header that every backend request carries.
Header apikey_header(const BackendFrame& frame);

// "Authorization: Bearer " and the access token.
Header bearer_header(std::string_view access_token);

}  // namespace veltrix
