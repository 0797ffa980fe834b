#pragma once

#include <string_view>

namespace shell {

// Ends the process after one line on standard error, with exit code 101.
[[noreturn]] void fatal(std::string_view text);

}  // namespace shell
