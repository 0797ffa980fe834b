#include "shell/embed/process_ends.h"

namespace shell {

ProcessEndStep on_process_end(ProcessEnds& ends, std::chrono::steady_clock::time_point now) {
  const bool in_a_row = ends.last && now - *ends.last < PROCESS_ENDS_IN_A_ROW;
  ends.in_a_row = in_a_row ? ends.in_a_row + 1 : 1;
  ends.last = now;
  if (ends.in_a_row == 1) return ProcessEndStep::LoadShown;
  // The page for ends in a row, again only when something other than that
  // page itself moved the window on: it never loads a page by itself.
  if (ends.in_a_row == 2 || ends.moved_on) {
    ends.moved_on = false;
    return ProcessEndStep::LoadOwnPage;
  }
  ends.left = true;
  return ProcessEndStep::Stay;
}

void note_moved_on(ProcessEnds& ends) { ends.moved_on = true; }

bool revive(ProcessEnds& ends) {
  if (!ends.left) return false;
  ends = ProcessEnds{};
  return true;
}

}  // namespace shell
