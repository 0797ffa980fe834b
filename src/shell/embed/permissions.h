#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/outcome.h"

namespace shell {

// One grant of framework operations ("shell:window|hide") to pages of some
// windows. Origins: the local page origin only unless `remote_urls` lists
// URL patterns. `url_allow` and `url_deny` scope the operations that open
// URLs ("shell:opener|open_url") and show files ("shell:opener|reveal", by
// the file's URL); a deny pattern wins over an allow.
struct Capability {
  std::string identifier;
  std::string description;
  std::vector<std::string> windows;
  bool local = true;
  std::vector<std::string> remote_urls;
  std::vector<std::string> operations;
  std::vector<std::string> url_allow;
  std::vector<std::string> url_deny;
};

// Who is asking: the caller's window and the address of the page it shows.
struct Caller {
  std::string label;
  std::string page_url;
  bool local = false;  // the page is on the local page origin
};

// Whether some capability grants the operation to the caller.
Outcome<void> check_operation(const std::vector<Capability>& capabilities, std::string_view operation,
                              const Caller& caller);

// Whether the URL is in the URL scope of the capabilities that grant the
// operation to the caller.
Outcome<void> check_url_scope(const std::vector<Capability>& capabilities, std::string_view operation,
                              const Caller& caller, std::string_view url);

// Whether the file URL of an absolute path is in the URL scope of the
// capabilities that grant the operation to the caller; a relative path has
// none. Nothing on disk is looked at, so the answer says nothing of the file.
Outcome<void> check_path_scope(const std::vector<Capability>& capabilities, std::string_view operation,
                               const Caller& caller, std::string_view path);

// Glob match: "*" stands for any run of characters, everything else for itself.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace shell
