#include "shell/embed/page_decisions.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

using Step = FrameNavigationStep;
using std::chrono::steady_clock;

TEST(PageDecisionsTest, ARefusedNavigationIsHeldOnlyWhileTheFrameGuardRuns) {
  NavigationAnswer load;
  NavigationAnswer refused{false, [] {}};
  NavigationAnswer mail{false, [] {}, true};
  struct Case {
    const NavigationAnswer& answer;
    bool user_click, guard_ready;
    Step step;
  };
  const Case cases[] = {
      {load, false, false, Step::Load},
      {load, true, true, Step::Load},
      {refused, false, true, Step::Hold},
      {refused, true, true, Step::Hold},  // a click in a frame does not make it the top-level page's
      // No web process guard yet (or none at all): nothing tells the page from a
      // frame, so the refusal stands and runs nothing.
      {refused, false, false, Step::Refuse},
      {refused, true, false, Step::Refuse},
      // A mail or phone address: a click in any frame acts at once; without
      // one only the top-level page's navigation does.
      {mail, true, true, Step::RefuseAndAct},
      {mail, true, false, Step::RefuseAndAct},
      {mail, false, true, Step::Hold},
      {mail, false, false, Step::Refuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frame_navigation_step(c.answer, c.user_click, c.guard_ready), c.step)
        << c.answer.load << c.answer.on_frame_click << c.user_click << c.guard_ready;
  }
}

TEST(PageDecisionsTest, ANewWindowNeedsAClickAndNeverOpensAProgramLinkOrAFile) {
  using New = NewWindowStep;
  struct Case {
    const char* url;
    bool click, rule, scope;
    New step;
  };
  const Case cases[] = {
      {"https://elsewhere.example/", true, true, true, New::AskRule},
      {"http://elsewhere.example/", true, true, true, New::AskRule},
      {"HTTPS://elsewhere.example/", true, true, true, New::AskRule},
      {"https://elsewhere.example/", false, true, true, New::Drop},  // no click
      {"https://elsewhere.example/", true, false, true, New::Drop},  // a window without a rule
      {"mailto:help@example.org", true, true, true, New::OpenWithSystem},
      {"tel:+15550100", true, true, true, New::OpenWithSystem},
      {"mailto:help@example.org", false, true, true, New::Drop},
      {"mailto:help@example.org", true, true, false, New::Drop},  // outside the URL scope
      {"veltrix-desktop://auth/signout", true, true, true, New::Drop},
      {"file:///etc/hostname", true, true, true, New::Drop},
      {"data:text/html,<title>x</title>", true, true, true, New::Drop},
      {"blob:https://elsewhere.example/1e8f", true, true, true, New::Drop},
      {"about:blank", true, true, true, New::Drop},
      {"javascript:alert(1)", true, true, true, New::Drop},
      {"sms:+15550100", true, true, true, New::Drop},
      {"not a url", true, true, true, New::Drop},
  };
  for (const auto& c : cases) EXPECT_EQ(new_window_step(c.url, c.click, c.rule, c.scope), c.step) << c.url;
}

TEST(PageDecisionsTest, EachPressLetsOneRequestAct) {
  using std::chrono::milliseconds;
  UserPresses presses;
  const auto t = steady_clock::now();
  EXPECT_FALSE(use_press(presses, t));
  // Two presses made before either request is decided are two requests' worth, and no more.
  note_press(presses, t);
  note_press(presses, t + milliseconds(10));
  note_press_handled(presses);
  EXPECT_TRUE(has_press(presses, t + milliseconds(20)));
  EXPECT_TRUE(use_press(presses, t + milliseconds(20)));
  note_press_handled(presses);
  EXPECT_TRUE(use_press(presses, t + milliseconds(21)));
  EXPECT_FALSE(use_press(presses, t + milliseconds(22)));
  EXPECT_FALSE(has_press(presses, t + milliseconds(22)));
  // Presses the page handled without a request do not add up: the one it
  // handles now lets one request act.
  for (int i = 0; i < 3; ++i) {
    note_press(presses, t + milliseconds(30 + i));
    note_press_handled(presses);
  }
  EXPECT_TRUE(use_press(presses, t + milliseconds(40)));
  EXPECT_FALSE(use_press(presses, t + milliseconds(41)));
  // A press that a frame could not tell of still counts, once.
  note_press(presses, t + milliseconds(50));
  EXPECT_TRUE(use_press(presses, t + milliseconds(51)));
  EXPECT_FALSE(use_press(presses, t + milliseconds(52)));
  // An old press has gone by the time a page asks.
  note_press(presses, t);
  note_press_handled(presses);
  EXPECT_FALSE(use_press(presses, t + CLICK_LIFETIME + milliseconds(1)));
  note_press(presses, t);
  EXPECT_FALSE(has_press(presses, t + CLICK_LIFETIME + milliseconds(1)));
}

}  // namespace
}  // namespace shell
