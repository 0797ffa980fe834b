#pragma once

#include <string_view>

#include "shell/context.h"

namespace shell {

// Whether a web view here shows an address of the scheme (lower case, as a
// parsed URL has it): the web's own schemes, the local page origin's, and
// files. Any other scheme fails to load ("The URL can't be shown").
inline bool web_view_shows_scheme(std::string_view scheme) {
  for (std::string_view shown : {"http", "https", "about", "blob", "data", "file"}) {
    if (scheme == shown) return true;
  }
  return scheme == LOCAL_SCHEME;
}

}  // namespace shell
