#pragma once

// What a window does when its web process ends (a crash, the memory killer,
// the engine's own kill): it loads its page again, as a reload would, but a
// page that keeps ending its process does not make the window loop, and a
// window whose page was left loads its own page again when it is shown.

#include <chrono>
#include <optional>

namespace shell {

enum class ProcessEndStep {
  LoadShown,    // the address the window showed, through its rule
  LoadOwnPage,  // the window's page for ends in a row (a second end in a row)
  Stay,         // nothing more: the page is left until the window is shown
};

// Ends count as in a row while each comes within this long of the one
// before: a page that ends its process once every few minutes still loops.
inline constexpr std::chrono::minutes PROCESS_ENDS_IN_A_ROW{10};

struct ProcessEnds {
  std::optional<std::chrono::steady_clock::time_point> last;
  int in_a_row = 0;
  // Since the window's page for ends in a row was loaded, the program or
  // the user (not the page by itself) sent the window elsewhere.
  bool moved_on = false;
  // The page was left: its process is gone and nothing loads it again.
  bool left = false;
};

ProcessEndStep on_process_end(ProcessEnds& ends, std::chrono::steady_clock::time_point now);

// The program navigated the window, or the user pressed in it.
void note_moved_on(ProcessEnds& ends);

// The window is shown or sent to a page: true when its page was left (the
// window then loads its own page, as at its first load, unless it was sent
// elsewhere); its count of ends starts over.
bool revive(ProcessEnds& ends);

}  // namespace shell
