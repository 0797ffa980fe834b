/*
 * Counts the ends that each come under 60 seconds after the last one: ends at 0, 30 and 100
 * seconds give LoadShown, LoadOwnPage, then LoadShown again.
 */
#include "shell/process_ends.h"

namespace shell {

ProcessEndStep on_process_end(ProcessEnds& ends, std::chrono::steady_clock::time_point now) {
  const bool in_a_row = ends.last && now - *ends.last < PROCESS_ENDS_IN_A_ROW;
  ends.in_a_row = in_a_row ? ends.in_a_row + 1 : 1;
  ends.last = now;
  switch (ends.in_a_row) {
    case 1:
      return ProcessEndStep::LoadShown;
    case 2:
      return ProcessEndStep::LoadOwnPage;
    default:
      return ProcessEndStep::Stay;
  }
}

}  // namespace shell
