#pragma once

// What a window does when its web process ends (a crash, the memory killer,
// the engine's own kill): it loads its page again, as a reload would, but a
// page that keeps ending its process does not make the window loop.

#include <chrono>
#include <optional>

namespace shell {

enum class ProcessEndStep {
  LoadShown,    // the address the window showed, through its rule
  LoadOwnPage,  // the window's own page (a second end in a row)
  Stay,         // nothing more (a third end in a row)
};

// Ends count as in a row while each comes within this long of the one before.
inline constexpr std::chrono::seconds PROCESS_ENDS_IN_A_ROW{60};

struct ProcessEnds {
  std::optional<std::chrono::steady_clock::time_point> last;
  int in_a_row = 0;
};

ProcessEndStep on_process_end(ProcessEnds& ends, std::chrono::steady_clock::time_point now);

}  // namespace shell
