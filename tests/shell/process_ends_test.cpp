#include "shell/process_ends.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

using Step = ProcessEndStep;
using std::chrono::seconds;

TEST(ProcessEndsTest, AWindowLoadsItsPageAgainThenItsOwnPageThenStopsUntilAMinuteIsCalm) {
  ProcessEnds ends;
  const auto t = std::chrono::steady_clock::now();
  struct Case {
    seconds at;
    Step step;
  };
  const Case cases[] = {
      {seconds(0), Step::LoadShown},
      {seconds(59), Step::LoadOwnPage},  // within a minute of the one before
      {seconds(100), Step::Stay},
      {seconds(150), Step::Stay},  // each end counts from the last
      {seconds(210), Step::LoadShown},  // a minute without one starts over
      {seconds(300), Step::LoadShown},
  };
  for (const auto& c : cases) EXPECT_EQ(on_process_end(ends, t + c.at), c.step) << c.at.count();
}

}  // namespace
}  // namespace shell
