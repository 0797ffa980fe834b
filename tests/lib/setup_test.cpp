#include "lib/setup.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "lib/fake_backend.h"
#include "shell/desktop/deep_link.h"

namespace veltrix {
namespace {

using Steps = std::vector<std::string>;

// Records the listeners, the windows built (with their visibility) and the
// navigations beside the parts set-up starts.
class SetupBackend : public testsupport::FakeBackend {
 public:
  Steps steps;
  bool echo = false;  // each listener and the reading of the start links also as a line on standard error
  void note(const std::string& step) {
    steps.push_back(step);
    if (echo) std::fprintf(stderr, "%s\n", step.c_str());
  }
  Outcome<void> build_window(const shell::WindowAttributes& a) override {
    steps.push_back("build " + a.label + (a.visible ? " shown" : " hidden"));
    return FakeBackend::build_window(a);
  }
  std::uint64_t listen(const std::string& event, shell::EventHandler handler) override {
    note("listen " + event);
    return FakeBackend::listen(event, std::move(handler));
  }
  Outcome<void> navigate(const std::string& label, const std::string& url) override {
    steps.push_back("navigate " + label);
    return FakeBackend::navigate(label, url);
  }
  Outcome<shell::NativeHandle> native_handle(const std::string&) override {
    return shell::NativeHandle{shell::NativeHandle::Kind::X11, 1};
  }
};

// The parts set-up starts beyond the handle, recorded; `failing` names the
// one that fails. The start links come from the deep-link service.
SetupParts recording_parts(SetupBackend& backend, const std::string& failing, const std::string& text) {
  return {
      [&backend] {
        backend.note("start links");
        return shell::deep_link_start_urls();
      },
      [&backend, failing, text](const shell::AppHandle&) -> Outcome<void> {
        backend.steps.push_back("tray");
        if (failing == "tray") return fail(text);
        return {};
      },
      [&backend](shell::AppHandle) { backend.steps.push_back("pet watchdog"); },
      [&backend](shell::AppHandle) { backend.steps.push_back("pet hit test"); },
  };
}

TEST(SetupTest, StepsRunInOrderAndAFailedStepEndsSetUpWithItsText) {
  struct Case {
    std::string failing;  // "tray", a window build, or none
    Steps steps;
  };
  const std::string listen = "listen " + std::string(shell::DEEP_LINK_EVENT);
  const Steps all{listen,         "start links",  "tray", "build veltrix shown", "build assistant-chat hidden",
                  "pet watchdog", "pet hit test"};
  const Case cases[] = {
      {"", all},
      {"tray", {listen, "start links", "tray"}},
      {"build_window veltrix", {listen, "start links", "tray", "build veltrix shown"}},
      // The main window is on screen when a later step ends set-up.
      {"build_window assistant-chat",
       {listen, "start links", "tray", "build veltrix shown", "build assistant-chat hidden"}},
  };
  for (const auto& c : cases) {
    auto backend = std::make_shared<SetupBackend>();
    backend->labels = {"pet"};
    shell::AppHandle app(backend);
    ASSERT_TRUE(shell::deep_link_service({"veltrix-desktop"}).start(app));
    const std::string text = c.failing + " failed";
    if (c.failing.starts_with("build_window")) backend->failures[c.failing] = text;
    EXPECT_EQ(setup_app_with(app, recording_parts(*backend, c.failing, text)),
              c.failing.empty() ? Outcome<void>{} : Outcome<void>(fail(text)))
        << c.failing;
    EXPECT_EQ(backend->steps, c.steps) << c.failing;
  }
}

TEST(SetupTest, TheListenerComesFirstThenTheStartLinkBeforeTheIconAndTheMainWindow) {
  auto backend = std::make_shared<SetupBackend>();
  backend->labels = {"pet"};
  backend->context_value.deep_link_schemes = {"veltrix-desktop"};
  shell::AppHandle app(backend);
  // Started with one link: the settings link builds the main window on the settings page.
  ASSERT_TRUE(shell::deep_link_service({"/usr/bin/veltrix-desktop", "veltrix-desktop://assistant/settings"}).start(app));
  EXPECT_EQ(setup_app_with(app, recording_parts(*backend, "", "")), Outcome<void>{});
  EXPECT_EQ(backend->steps, (Steps{"listen " + std::string(shell::DEEP_LINK_EVENT), "start links",
                                   "build veltrix shown", "navigate veltrix", "tray", "build assistant-chat hidden",
                                   "pet watchdog", "pet hit test"}));
  // No start link for the tests after this one.
  ASSERT_TRUE(shell::deep_link_service({"/usr/bin/veltrix-desktop"}).start(app));
}

// The listener comes before set-up asks the deep-link service for anything;
// without the service the program stops right after asking.
TEST(SetupDeathTest, WithoutTheDeepLinkServiceSetUpStopsRightAfterSubscribing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no service was ever added
  EXPECT_EXIT(
      {
        auto backend = std::make_shared<SetupBackend>();
        backend->labels = {"pet"};
        backend->echo = true;
        (void)setup_app_with(shell::AppHandle(backend), recording_parts(*backend, "", ""));
      },
      testing::ExitedWithCode(101), "^listen deep-link://new-url\nstart links\nthe deep-link service is not part of the application\n$");
}

}  // namespace
}  // namespace veltrix
