#pragma once

#include <string_view>

#include "platform/outcome.h"
#include "shell/service.h"

namespace shell {

struct OpenerOptions {
  // Every page gets the link-click script (see link_click_script).
  bool open_links_on_click = false;
};

// The link-opening service: the operations "shell:opener|open_url" {url}
// (checked against the URL scope) and "shell:opener|reveal" {path}.
Service opener_service(OpenerOptions options);

// The system's default handler for the URL (the browser for web links).
Outcome<void> open_with_system(std::string_view url);

// Shows the file in the file manager, selected where the file manager can.
Outcome<void> reveal_in_file_manager(std::string_view path);

}  // namespace shell
