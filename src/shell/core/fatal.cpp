/*
 * Prints one line to standard error, flushes every stream, and exits without running atexit
 * handlers.
 */
#include "shell/core/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace shell {

void fatal(std::string_view text) {
  std::string line(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(nullptr);
  std::_Exit(101);
}

}  // namespace shell
