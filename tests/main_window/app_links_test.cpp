/*
 * Tests handle_app_link on program links given to the main window: the back link, the settings
 * link, the sign-out link, and links it does not act on. Each case uses a fresh main_window_app
 * whose backend records window calls, navigations and emitted events, so cases cannot see each
 * other's calls.
 */
#include "main_window/app_links.h"

#include <gtest/gtest.h>

#include <thread>

#include "auth/memory_credentials.h"
#include "main_window/recording_app.h"
#include "platform/settings/settings.h"

namespace veltrix {
namespace {

using Calls = std::vector<std::string>;

// A link that fails to parse fails the test, but an empty Url is still returned so the handler
// call runs.
platform::url::Url link(const std::string& text) {
  auto parsed = platform::url::parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed ? *parsed : platform::url::Url{};
}

TEST(AppLinkTest, BackGoesToTheDashboardOnlyForTheFirstTargetWeb) {
  const std::string dashboard = platform::settings().service_origin + "/dashboard";
  const std::string local = "app://localhost/index.html?view=main";
  struct Case {
    const char* link;
    std::string destination;
  } cases[] = {
      {"veltrix-desktop://assistant/back?target=web", dashboard},
      {"veltrix-desktop://assistant/back?target=local", local},
      {"veltrix-desktop://assistant/back?target=WEB", local},
      {"veltrix-desktop://assistant/back", local},
      {"veltrix-desktop://assistant/back?target=local&target=web", local},
      {"veltrix-desktop://assistant/back?other=1&target=web&target=local", dashboard},
      {"veltrix-desktop://assistant/back?target=w%65b", dashboard},
  };
  for (const auto& c : cases) {
    auto [app, backend] = testsupport::main_window_app();
    handle_app_link(app, link(c.link));
    EXPECT_EQ(backend->navigated(), (Calls{c.destination})) << c.link;
    // The window is navigated, shown and focused before the settings-closed event is sent.
    EXPECT_EQ(backend->recorded(), (Calls{"navigate veltrix", "show veltrix", "set_focus veltrix", "emit"})) << c.link;
    EXPECT_EQ(backend->events(), (Calls{"veltrix://assistant-settings false"})) << c.link;
  }
}

TEST(AppLinkTest, BackStopsSilentlyAtTheFirstFailure) {
  // Each failing call ends the sequence at itself, and no event is sent after it.
  for (const char* failing : {"navigate", "show", "set_focus"}) {
    auto [app, backend] = testsupport::main_window_app();
    backend->failures[std::string(failing) + " veltrix"] = "no";
    handle_app_link(app, link("veltrix-desktop://assistant/back?target=web"));
    EXPECT_EQ(backend->recorded().back(), std::string(failing) + " veltrix");
    EXPECT_TRUE(backend->events().empty()) << failing;
  }
  // With no "veltrix" window the back link navigates nothing.
  auto [app, backend] = testsupport::main_window_app({"pet"});
  handle_app_link(app, link("veltrix-desktop://assistant/back?target=web"));
  EXPECT_TRUE(backend->navigated().empty());
}

TEST(AppLinkTest, SettingsOpensTheSettingsPageAndOtherLinksDoNothing) {
  {
    auto [app, backend] = testsupport::main_window_app();
    handle_app_link(app, link("veltrix-desktop://assistant/settings"));
    EXPECT_EQ(backend->navigated(), (Calls{"app://localhost/index.html?view=settings&v=0.6.20&return=local"}));
    EXPECT_EQ(backend->events(), (Calls{"veltrix://assistant-settings true"}));
  }
  // Only exact links act: a trailing slash, a capital host, a missing path, no "//", an empty host
  // or an unknown host do nothing, and the auth refresh and callback links record no calls here.
  for (const char* text :
       {"veltrix-desktop://auth/refresh", "veltrix-desktop://auth/callback#access_token=a",
        "veltrix-desktop://assistant/settings/", "veltrix-desktop://Assistant/settings", "veltrix-desktop://assistant",
        "veltrix-desktop:assistant/settings", "veltrix-desktop:///assistant/settings", "veltrix-desktop://other/back"}) {
    auto [app, backend] = testsupport::main_window_app();
    handle_app_link(app, link(text));
    EXPECT_TRUE(backend->recorded().empty()) << text;
  }
}

// The fixture provides an in-memory credential store with put and stored.
class SignOutLinkTest : public testsupport::MemoryCredentials {};

TEST_F(SignOutLinkTest, StartsTheSignOutWithoutWaiting) {
  put("account-session", "legacy");
  put("api-token", "legacy");
  auto [app, backend] = testsupport::main_window_app();
  handle_app_link(app, link("veltrix-desktop://auth/signout?x=1"));
  // The sign-out runs off the calling thread, so the test polls up to 200 times every 10 ms, about
  // 2 seconds, for the navigation.
  for (int i = 0; i < 200 && backend->navigated().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(backend->navigated(), (Calls{"app://localhost/index.html?view=main"}));
  EXPECT_EQ(backend->events(),
            (Calls{R"(veltrix://auth-changed {"authenticated":false,"email":null,"displayName":null})"}));
  // Both legacy entries are erased as well.
  EXPECT_TRUE(stored().empty());
}

}  // namespace
}  // namespace veltrix
