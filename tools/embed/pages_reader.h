#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model.h"
#include "platform/outcome.h"

namespace embed {

// Every file below the folder, keyed by its path with a leading "/",
// compressed, with one "'sha256-...'" per script file (by file name) and the
// inline-script hashes of every HTML page.
Outcome<Pages> read_pages(const std::filesystem::path& folder);

// "'sha256-" + Base64(SHA-256(bytes)) + "'".
std::string csp_hash(std::string_view bytes);

// The contents of the HTML page's inline scripts (script elements without
// a src attribute).
std::vector<std::string> inline_scripts(std::string_view html);

}  // namespace embed
