#pragma once

// What the command line asks to be printed instead of a start: the usage
// and the version. Both are answered before anything of the program starts
// (no display, bus, lock or running copy is needed).

#include <optional>
#include <string>
#include <vector>

namespace veltrix {

// "veltrix-desktop " and the version of the build.
std::string version_text();

// The options, what a link does, the hand-over to a running copy and the
// exit statuses.
std::string usage_text();

// The text to print for a launch with "--help" or "-h" (the usage) or
// "--version" (the version), whichever comes first after the program path;
// none for every other launch, which starts as before.
std::optional<std::string> printed_instead_of_start(const std::vector<std::string>& args);

}  // namespace veltrix
