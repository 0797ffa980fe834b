// A later copy whose launch the running copy does not take.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace e2e
