#include "shell/embed/process_ends.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

using Step = ProcessEndStep;
using std::chrono::seconds;

TEST(ProcessEndsTest, AWindowLoadsItsPageAgainThenItsOwnPageThenStopsUntilTenMinutesAreCalm) {
  ProcessEnds ends;
  const auto t = std::chrono::steady_clock::now();
  struct Case {
    seconds at;
    Step step;
  };
  const Case cases[] = {
      {seconds(0), Step::LoadShown},
      {seconds(61), Step::LoadOwnPage},  // a page that ends its process once a minute
      {seconds(61 + 599), Step::Stay},   // within ten minutes of the one before
      {seconds(660 + 599), Step::Stay},  // each end counts from the last
      {seconds(1259 + 600), Step::LoadShown},  // ten calm minutes start over
      {seconds(1859 + 601), Step::LoadShown},
  };
  for (const auto& c : cases) EXPECT_EQ(on_process_end(ends, t + c.at), c.step) << c.at.count();
}

// What happens between ends: the program or the user sends the window on,
// or the window is shown.
TEST(ProcessEndsTest, OnlyAMoveOfTheProgramsOrTheUsersLoadsTheOwnPageAgainAndAShownWindowComesBack) {
  enum class Between { Nothing, MovedOn, Shown };
  struct Case {
    Between before;
    Step step;
    bool left;
    bool revived;  // what showing the window after this end does
  };
  const Case cases[] = {
      {Between::Nothing, Step::LoadShown, false, false},
      {Between::Nothing, Step::LoadOwnPage, false, false},
      {Between::MovedOn, Step::LoadOwnPage, false, false},  // the user's retry ended it again
      {Between::Nothing, Step::Stay, true, false},           // the own page itself: left
      {Between::Shown, Step::LoadShown, false, false},       // shown: loaded again, the count starts over
      {Between::Nothing, Step::LoadOwnPage, false, false},
      {Between::Nothing, Step::Stay, true, true},
  };
  ProcessEnds ends;
  auto t = std::chrono::steady_clock::now();
  int i = 0;
  for (const auto& c : cases) {
    t += seconds(1);
    if (c.before == Between::MovedOn) note_moved_on(ends);
    if (c.before == Between::Shown) {
      EXPECT_TRUE(revive(ends)) << i;
    }
    EXPECT_EQ(on_process_end(ends, t), c.step) << i;
    EXPECT_EQ(ends.left, c.left) << i;
    if (c.revived) {
      EXPECT_TRUE(revive(ends)) << i;
      EXPECT_FALSE(revive(ends)) << i << ": once";
    } else if (!c.left) {
      EXPECT_FALSE(revive(ends)) << i << ": a page that is not left stays";
    }
    ++i;
  }
}

}  // namespace
}  // namespace shell
