#include "lib/setup.h"

#include <gtest/gtest.h>

#include "lib/fake_backend.h"
#include "shell/deep_link.h"

namespace veltrix {
namespace {

using Steps = std::vector<std::string>;

// Records the windows built, with their visibility, beside the parts set-up starts.
class SetupBackend : public testsupport::FakeBackend {
 public:
  Steps steps;
  Outcome<void> build_window(const shell::WindowAttributes& a) override {
    steps.push_back("build " + a.label + (a.visible ? " shown" : " hidden"));
    return FakeBackend::build_window(a);
  }
};

TEST(SetupTest, StepsRunInOrderAndAFailedStepEndsSetUpWithItsText) {
  struct Case {
    std::string failing;  // "tray", a window build, or none
    Steps steps;
  };
  const Steps all{"tray", "build veltrix shown", "build assistant-chat hidden", "pet watchdog", "pet hit test"};
  const Case cases[] = {
      {"", all},
      {"tray", {"tray"}},
      {"build_window veltrix", {"tray", "build veltrix shown"}},
      // The main window is on screen when a later step ends set-up.
      {"build_window assistant-chat", {"tray", "build veltrix shown", "build assistant-chat hidden"}},
  };
  for (const auto& c : cases) {
    auto backend = std::make_shared<SetupBackend>();
    backend->labels = {"pet"};
    shell::AppHandle app(backend);
    ASSERT_TRUE(shell::deep_link_service({"veltrix-desktop"}).start(app));
    const std::string text = c.failing + " failed";
    if (c.failing.starts_with("build_window")) backend->failures[c.failing] = text;
    SetupParts parts{
        [&](const shell::AppHandle&) -> Outcome<void> {
          backend->steps.push_back("tray");
          if (c.failing == "tray") return fail(text);
          return {};
        },
        [&](shell::AppHandle) { backend->steps.push_back("pet watchdog"); },
        [&](shell::AppHandle) { backend->steps.push_back("pet hit test"); },
    };
    EXPECT_EQ(setup_app_with(app, parts), c.failing.empty() ? Outcome<void>{} : Outcome<void>(fail(text))) << c.failing;
    EXPECT_EQ(backend->steps, c.steps) << c.failing;
  }
}

}  // namespace
}  // namespace veltrix
