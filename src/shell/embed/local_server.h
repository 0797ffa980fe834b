#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/context.h"

namespace shell {

struct LocalResponse {
  int status = 200;
  std::string reason = "OK";
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The answer of the local page origin for a request path: the embedded
// file (the query is not part of the lookup), an HTML page with its
// Content-Security-Policy, or 404.
LocalResponse serve_local(const Context& context, std::string_view path, std::string_view nonce);

}  // namespace shell
