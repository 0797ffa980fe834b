#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "shell/app.h"

namespace shell {
namespace {

[[noreturn]] void stop(const char* why) {
  std::fprintf(stderr, "%s\n", why);
  std::_Exit(2);
}

// Needs a display: the application opens it when built.
TEST(SetupHookTest, AFailedSetUpEndsTheProgramWithTheStepsText) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Builder builder;
        builder.setup([](const AppHandle&) -> Outcome<void> {
          // Should the program run on, this ends it with another code.
          std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(20));
            stop("still running after the failed set-up");
          }).detach();
          return fail("the step's text");
        });
        Context context;
        context.identity.identifier = "org.example.setup-hook-test";
        auto app = builder.build(std::move(context));
        if (!app) stop(app.error().c_str());
        app->run(nullptr);
      },
      ::testing::ExitedWithCode(101), "Failed to setup app: error encountered during setup hook: the step's text\n");
}

}  // namespace
}  // namespace shell
