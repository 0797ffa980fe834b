/*
 * Tests the main window helpers: ensure_main_window, reset_main_window, show_login_view and
 * open_assistant_settings. ensure_main_window builds a missing "veltrix" window with fixed
 * attributes, or presents an existing one through a fixed order of calls in which some failures
 * end with an error and others are ignored. The two navigation helpers and open_assistant_settings
 * first look up the main window and then navigate, show, focus or emit in a set order, stopping at
 * the first failure. Each case uses a fresh main_window_app whose backend records calls,
 * navigations and events.
 */
#include "main_window/main_window.h"

#include <gtest/gtest.h>

#include "main_window/recording_app.h"
#include "platform/settings/settings.h"

namespace veltrix {
namespace {

using Calls = std::vector<std::string>;

TEST(EnsureMainWindowTest, BuildsTheMissingWindowShownOnTheLocalMainView) {
  auto [app, backend] = testsupport::main_window_app({"pet"});
  // Only "pet" exists, so the window is built rather than presented.
  ASSERT_TRUE(ensure_main_window(app));
  EXPECT_EQ(backend->recorded(), (Calls{"build_window veltrix"}));
  auto a = backend->built();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->label, "veltrix");
  EXPECT_EQ(a->url, "index.html?view=main");
  EXPECT_EQ(a->title, "Veltrix");
  EXPECT_EQ(a->inner_size, (shell::LogicalSize{1280, 820}));
  EXPECT_EQ(a->min_inner_size, (shell::LogicalSize{960, 640}));
  EXPECT_TRUE(a->resizable && a->decorations && a->centered && a->visible);
  EXPECT_FALSE(a->transparent || a->always_on_top || a->skip_taskbar);
  EXPECT_EQ(a->compositing, shell::Compositing::HardwareGl);
  // After repeated ends and after a failed load: the main view, waiting for the user.
  EXPECT_EQ(a->url_after_ends, "index.html?view=main&stopped=1");
  EXPECT_EQ(a->url_after_failed_load, "index.html?view=main&unreachable=1");
  ASSERT_TRUE(a->left_face);
  EXPECT_EQ(a->left_face->line, "页面已停止运行，请点击“重新打开”重试。");
  EXPECT_EQ(a->left_face->button, "重新打开");
  ASSERT_TRUE(a->on_navigation);
  // The window's navigation hook refuses an outside https page and loads the local app page.
  EXPECT_FALSE(a->on_navigation("https://example.org/").load);
  EXPECT_TRUE(a->on_navigation("app://localhost/index.html?view=main").load);

  backend->failures["build_window veltrix"] = "cannot build";
  // Removing "veltrix" from the known labels makes the window missing again, so the second call
  // builds it and returns the build error.
  std::erase(backend->labels, "veltrix");
  EXPECT_EQ(ensure_main_window(app), Outcome<void>(fail("cannot build")));
}

TEST(EnsureMainWindowTest, PresentsAnExistingWindowInOrder) {
  struct Case {
    bool minimized;
    std::string failing;  // the call that fails, if any
    Calls calls;
    Outcome<void> result;
  } cases[] = {
      {true, "", {"show", "is_minimized", "unminimize", "native_handle", "raise_and_activate", "set_focus"}, {}},
      {false, "", {"show", "is_minimized", "native_handle", "raise_and_activate", "set_focus"}, {}},
      {true, "show", {"show"}, fail("boom")},
      // A failed query counts as not minimised.
      {true, "is_minimized", {"show", "is_minimized", "native_handle", "raise_and_activate", "set_focus"}, {}},
      {true, "unminimize", {"show", "is_minimized", "unminimize"}, fail("boom")},
      {false, "native_handle", {"show", "is_minimized", "native_handle"}, fail("boom")},
      // Raising and activating is asked for; its failure is ignored.
      {false, "raise_and_activate", {"show", "is_minimized", "native_handle", "raise_and_activate", "set_focus"}, {}},
      {false, "set_focus", {"show", "is_minimized", "native_handle", "raise_and_activate", "set_focus"}, fail("boom")},
  };
  for (const auto& c : cases) {
    auto [app, backend] = testsupport::main_window_app();
    backend->minimized = c.minimized;
    if (!c.failing.empty()) backend->failures[c.failing + " veltrix"] = "boom";
    EXPECT_EQ(ensure_main_window(app), c.result) << c.failing;
    Calls expected;
    // Each expected call is named with the window label, as the backend records it.
    for (const auto& call : c.calls) expected.push_back(call + " veltrix");
    EXPECT_EQ(backend->recorded(), expected) << c.failing;
  }
}

TEST(EnsureMainWindowTest, AWindowThatIsNotAnX11WindowIsRefused) {
  auto [app, backend] = testsupport::main_window_app();
  backend->handle = {shell::NativeHandle::Kind::Wayland, 0};
  // A Wayland handle is refused right after native_handle, before raising or focusing.
  EXPECT_EQ(ensure_main_window(app), Outcome<void>(fail("the main window is not an X11 window")));
  EXPECT_EQ(backend->recorded().back(), "native_handle veltrix");
}

TEST(MainWindowNavigationsTest, ResetAndSignInViewGoToTheLocalMainView) {
  {
    auto [app, backend] = testsupport::main_window_app();
    ASSERT_TRUE(reset_main_window(app));
    EXPECT_EQ(backend->recorded(), (Calls{"navigate veltrix"}));  // neither shown nor focused
    EXPECT_EQ(backend->navigated(), (Calls{"app://localhost/index.html?view=main"}));
  }
  {
    auto [app, backend] = testsupport::main_window_app();
    ASSERT_TRUE(show_login_view(app));
    EXPECT_EQ(backend->recorded(), (Calls{"navigate veltrix", "show veltrix", "set_focus veltrix"}));
    EXPECT_EQ(backend->navigated(), (Calls{"app://localhost/index.html?view=main&login=1"}));
    // The recorded calls are cleared so the second run is checked on its own; a failed show stops
    // before focus.
    backend->calls.clear();
    backend->failures["show veltrix"] = "hidden for good";
    EXPECT_EQ(show_login_view(app), Outcome<void>(fail("hidden for good")));
    EXPECT_EQ(backend->recorded(), (Calls{"navigate veltrix", "show veltrix"}));
  }
  // With only "pet" present, both helpers fail with the missing-window text and make no calls.
  for (auto* op : {&reset_main_window, &show_login_view}) {
    auto [app, backend] = testsupport::main_window_app({"pet"});
    EXPECT_EQ((*op)(app), Outcome<void>(fail("无法找到 Veltrix 主窗口。")));
    EXPECT_TRUE(backend->recorded().empty());
  }
}

TEST(OpenAssistantSettingsTest, ReturnsToWhereTheWindowWas) {
  std::string service_page = platform::settings().service_origin + "/dashboard?x=1";
  struct Case {
    std::string current;
    std::string failing;
    const char* target;
  } cases[] = {
      {service_page, "", "web"},
      {"app://localhost/index.html?view=main", "", "local"},
      {"https://example.org/", "", "local"},
      {"about:blank", "", "local"},
      {service_page, "url veltrix", "local"},  // the query failed
  };
  for (const auto& c : cases) {
    auto [app, backend] = testsupport::main_window_app();
    backend->current_url = c.current;
    if (!c.failing.empty()) backend->failures[c.failing] = "no address";
    ASSERT_TRUE(open_assistant_settings(app)) << c.current;
    EXPECT_EQ(backend->navigated(),
              (Calls{std::string("app://localhost/index.html?view=settings&v=0.6.20&return=") + c.target}))
        << c.current;
    auto calls = backend->recorded();
    ASSERT_GE(calls.size(), 4u);
    // ensure_main_window's calls come first, so only the last four are checked.
    EXPECT_EQ((Calls(calls.end() - 4, calls.end())),
              (Calls{"navigate veltrix", "show veltrix", "set_focus veltrix", "emit"}));
    EXPECT_EQ(backend->events(), (Calls{"veltrix://assistant-settings true"}));
  }
}

TEST(OpenAssistantSettingsTest, StopsAtTheFirstFailure) {
  {
    auto [app, backend] = testsupport::main_window_app();
    backend->failures["set_focus veltrix"] = "no focus";
    // The focus failure inside ensure_main_window ends the call before any navigation or event.
    EXPECT_EQ(open_assistant_settings(app), Outcome<void>(fail("no focus")));  // from ensure_main_window
    EXPECT_TRUE(backend->navigated().empty());
    EXPECT_TRUE(backend->events().empty());
  }
  {
    auto [app, backend] = testsupport::main_window_app();
    backend->failures["navigate veltrix"] = "no way";
    EXPECT_EQ(open_assistant_settings(app), Outcome<void>(fail("no way")));
    EXPECT_TRUE(backend->events().empty());
  }
  {
    // A failed emit is dropped.
    auto [app, backend] = testsupport::main_window_app();
    backend->failures["emit"] = "nobody";
    // A failed emit is not reported; the call still succeeds.
    EXPECT_TRUE(open_assistant_settings(app));
  }
}

}  // namespace
}  // namespace veltrix
