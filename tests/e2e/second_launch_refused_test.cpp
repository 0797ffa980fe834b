// A later copy whose launch the running copy does not take.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>

#include "program.h"
#include "x11_windows.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

TEST(SecondLaunchRefusedTest, AnOversizedLaunchEndsTheLaterCopyWithAnErrorLine) {
  Program first;
  ASSERT_TRUE(wait_for_window(first.pid(), "Veltrix Assistant", nullptr)) << first.stderr_text();
  // Three arguments of 100,000 bytes: more than the running copy reads.
  const std::string big(100'000, 'x');
  Program again({.args = {big, big, big}, .env = {}, .root = first.root(), .unset = {"DISPLAY", "WAYLAND_DISPLAY"}});
  auto code = again.wait_exit(20s);
  ASSERT_TRUE(code) << again.stderr_text();
  EXPECT_EQ(*code, 101);  // a start-up failure
  const std::string text = again.stderr_text();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_EQ(text.find("xxxx"), std::string::npos) << text;
  EXPECT_TRUE(first.alive());
}

TEST(SecondLaunchRefusedTest, ALaunchThePausedCopyAnswersTooLateFailsAndIsNotActedOn) {
  Program first;
  ASSERT_TRUE(wait_for_window(first.pid(), "Veltrix", [](const XWindow& w) { return w.mapped; }))
      << first.stderr_text();
  // Paused past the later copy's patience, then resumed.
  ASSERT_EQ(kill(first.pid(), SIGSTOP), 0);
  auto late = launch_later_copy(first, {"--show-pet"});
  ASSERT_EQ(kill(first.pid(), SIGCONT), 0);
  ASSERT_TRUE(late.exit_code) << late.stderr_text;
  EXPECT_EQ(*late.exit_code, 101) << late.stderr_text;
  EXPECT_NE(late.stderr_text.find("did not answer"), std::string::npos) << late.stderr_text;
  // The running copy takes the next launch, read after the failed one, and
  // the pet that the failed one asked for stays hidden.
  auto next = launch_later_copy(first, {});
  EXPECT_EQ(next.exit_code, 0) << next.stderr_text;
  EXPECT_FALSE(windows_of(first.pid(), "Veltrix Assistant").at(0).mapped);
  EXPECT_TRUE(first.alive());
}

}  // namespace
}  // namespace e2e
