/*
 * Checks which launch option is chosen from the arguments, and what a wrapped start hook does for
 * each option once its set-up has run.
 */
#include "lib/launch_options.h"

#include <gtest/gtest.h>

#include "main_window/recording_app.h"

namespace veltrix {
namespace {

TEST(LaunchOptionsTest, ShowPetWinsThenTheFirstOptionInArgumentOrder) {
  using Strings = std::vector<std::string>;
  // Options match only in exact lower case with two dashes and no value. "--show-pet" wins
  // wherever it appears. Otherwise the first option in argument order is chosen, so
  // "--toggle-quiet" beats a later "--quit". Deep links are ignored, and the first argument is
  // considered too.
  const std::pair<Strings, std::optional<std::string_view>> cases[] = {
      {{}, std::nullopt},
      {{"/usr/bin/veltrix-desktop"}, std::nullopt},
      {{"prog", "veltrix-desktop://auth/signout"}, std::nullopt},
      {{"prog", "--Quit", "-quit", "--quit=1", "quit", "veltrix-desktop://quit"}, std::nullopt},
      {{"prog", "--open"}, "open"},
      {{"prog", "--show-pet"}, "assistant"},
      {{"prog", "--assistant-settings"}, "assistant-settings"},
      {{"prog", "--toggle-quiet"}, "toggle-quiet"},
      {{"prog", "--quit"}, "quit"},
      {{"prog", "--toggle-quiet", "--quit"}, "toggle-quiet"},
      {{"prog", "--quit", "--show-pet"}, "assistant"},
      {{"prog", "veltrix-desktop://auth/refresh", "--open"}, "open"},
      {{"--show-pet"}, "assistant"},  // the program path counts too
  };
  for (const auto& [args, item] : cases) {
    EXPECT_EQ(launch_menu_item(args), item) << testing::PrintToString(args);
    // only_quits is true exactly when the chosen item is quit.
    EXPECT_EQ(only_quits(args), item == "quit") << testing::PrintToString(args);
  }
}

TEST(LaunchOptionsTest, AFirstCopyShowsTheSettingsOnceSetUpAndLeavesThePetOptionsAlone) {
  struct Case {
    const char* option;
    std::vector<std::string> navigated;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"--assistant-settings",
       {"app://localhost/index.html?view=settings&v=0.6.20&return=local"},
       {"veltrix://assistant-settings true"}},
      {"--open", {}, {}},
      {"--toggle-quiet", {}, {}},
      {"--show-pet", {}, {}},
      {"--quit", {}, {}},
  };
  for (const auto& c : cases) {
    // A fresh app is built for each case, so navigations and events from one option do not carry
    // over to the next.
    auto [app, backend] = testsupport::main_window_app({"pet", "veltrix"});
    bool set_up = false;
    auto hook = with_start_option(
        [&](const shell::AppHandle&) -> Outcome<void> {
          set_up = true;
          // The set-up runs before the option acts, so nothing has navigated yet when it is
          // called.
          EXPECT_TRUE(backend->navigated().empty());
          return {};
        },
        {"prog", c.option});
    EXPECT_EQ(hook(app), Outcome<void>{});
    EXPECT_TRUE(set_up);
    // Only "--assistant-settings" navigates to the settings view and emits its event. The other
    // options leave the windows alone.
    EXPECT_EQ(backend->navigated(), c.navigated) << c.option;
    EXPECT_EQ(backend->events(), c.events) << c.option;
  }
  // A failed set-up acts on nothing.
  auto [app, backend] = testsupport::main_window_app({"pet", "veltrix"});
  auto failing = with_start_option([](const shell::AppHandle&) -> Outcome<void> { return fail("no"); },
                                   {"prog", "--assistant-settings"});
  // The set-up's error is returned unchanged, and the option is not applied.
  EXPECT_EQ(failing(app), Outcome<void>(fail("no")));
  EXPECT_TRUE(backend->navigated().empty());
}

}  // namespace
}  // namespace veltrix
