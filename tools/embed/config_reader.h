#pragma once

#include <filesystem>
#include <string>

#include "model.h"
#include "platform/outcome.h"

namespace embed {

// Reads "app.json" and every "permissions/*.json" of the configuration
// folder. Fails with the file and the reason when anything is not valid.
Outcome<AppConfig> read_config(const std::filesystem::path& folder);

}  // namespace embed
