#pragma once

#include <string_view>

#include "platform/outcome.h"
#include "shell/context.h"
#include "shell/service.h"

namespace shell {

struct OpenerOptions {
  // Every page gets the link-click script (see link_click_script).
  bool open_links_on_click = false;
};

// The link-opening service: the operation "shell:opener|open_url" {url},
// checked against the URL scope. "shell:opener|reveal" {path} is held to the
// same scope by the file URL of the path; the service makes no file-manager
// call, so a path the scope admits finds no operation.
Service opener_service(OpenerOptions options);

// The system's default handler for the URL (the browser for web links).
Outcome<void> open_with_system(std::string_view url);

// Whether the URL scope of "shell:opener|open_url", as granted to the local
// pages of the window, admits the URL.
bool open_url_in_scope(const Context& context, std::string_view label, std::string_view url);

}  // namespace shell
