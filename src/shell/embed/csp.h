#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The policy with `sources` added to its script-src directive: appended to
// an existing one, or as a new last directive "script-src 'self' ...".
std::string with_script_sources(std::string_view policy, const std::vector<std::string>& sources);

// The sources a served page adds: the nonce of the shell's own scripts, the
// script hashes of the build and the page's inline hashes.
std::vector<std::string> page_script_sources(std::string_view nonce, const std::vector<std::string>& script_hashes,
                                             const std::vector<std::string>& inline_hashes);

}  // namespace shell
