/*
 * Tests how the main window treats navigations. decide_main_window_navigation sorts an address
 * into load, open in the system browser, hand to the system, or act on as a program link, given
 * the service address; main_window_navigation_policy turns that into a load flag plus a deferred
 * action, instead, that does the other handling only when called. The system handler step is
 * limited by the app's opener capability, so only allowed schemes reach the backend.
 */
#include "main_window/navigation_policy.h"

#include <gtest/gtest.h>

#include "main_window/recording_app.h"
#include "platform/settings/settings.h"

namespace veltrix {
namespace {

TEST(MainWindowNavigationTest, DecidesEachKindOfAddress) {
  // Only the host of this address is trusted beside localhost.
  const std::string service = "https://service.example.test";
  struct Case {
    const char* url;
    NavigationChoice choice;
  } cases[] = {
      {"app://localhost/index.html?view=main", NavigationChoice::Load},
      {"http://localhost:1420/", NavigationChoice::Load},
      {"https://localhost:9/anything", NavigationChoice::Load},
      {"https://service.example.test/dashboard", NavigationChoice::Load},
      {"https://SERVICE.example.test:8443/desktop-session?a=1", NavigationChoice::Load},
      {"http://service.example.test/", NavigationChoice::Load},
      {"https://app.service.example.test/", NavigationChoice::SystemBrowser},
      {"https://service.example.test.evil.test/", NavigationChoice::SystemBrowser},
      {"https://example.org/page", NavigationChoice::SystemBrowser},
      {"http://127.0.0.1:8080/", NavigationChoice::SystemBrowser},
      {"https://user@localhost.example.org/", NavigationChoice::SystemBrowser},
      {"veltrix-desktop://assistant/settings", NavigationChoice::AppLink},
      {"veltrix-desktop://auth/refresh", NavigationChoice::AppLink},
      {"veltrix-desktop:nothing", NavigationChoice::AppLink},
      {"about:blank", NavigationChoice::Load},
      {"data:text/html,hi", NavigationChoice::Load},
      {"blob:https://example.org/0b3f", NavigationChoice::Load},
      {"file:///tmp/page.html", NavigationChoice::Load},
      // Schemes no web view shows are never loaded: the page would be lost.
      {"mailto:help@example.org", NavigationChoice::SystemHandler},
      {"tel:+15551234567", NavigationChoice::SystemHandler},
      {"MAILTO:help@example.org", NavigationChoice::SystemHandler},
      {"sms:+15551234567", NavigationChoice::SystemHandler},
      {"ftp://example.org/file", NavigationChoice::SystemHandler},
  };
  for (const auto& c : cases) EXPECT_EQ(decide_main_window_navigation(c.url, service), c.choice) << c.url;
  // Without a service host only the local hosts load.
  EXPECT_EQ(decide_main_window_navigation("https://service.example.test/", ""), NavigationChoice::SystemBrowser);
}

// The answer for the URL, with what it does instead carried out.
bool follow(const shell::AppHandle& app, const std::string& url) {
  // Runs the deferred action only for a refused navigation, as the shell would after knowing it is
  // the top-level page's.
  auto answer = main_window_navigation_policy(app, url);
  if (!answer.load && answer.instead) answer.instead();
  return answer.load;
}

TEST(MainWindowNavigationTest, PolicyOpensOtherHostsInTheBrowserAndActsOnAppLinks) {
  auto [app, backend] = testsupport::main_window_app();
  // Nothing happens before the shell knows the navigation is the top-level page's.
  auto answer = main_window_navigation_policy(app, "https://example.org/a?b=1#c");
  EXPECT_FALSE(answer.load);
  EXPECT_TRUE(backend->recorded().empty());
  ASSERT_TRUE(answer.instead);
  // The browser is opened only when the deferred action runs, with the full address including
  // query and fragment.
  answer.instead();
  EXPECT_EQ(backend->recorded(), (std::vector<std::string>{"open_url https://example.org/a?b=1#c"}));

  // A failure to open the browser still cancels.
  backend->calls.clear();
  backend->failures["open_url https://example.org/x"] = "no browser";
  // The open failure is not reported and the navigation stays cancelled.
  EXPECT_FALSE(follow(app, "https://example.org/x"));

  // A program link is acted on and never loaded; one the window does not act on does nothing.
  backend->calls.clear();
  EXPECT_FALSE(follow(app, "veltrix-desktop://auth/refresh"));
  EXPECT_FALSE(follow(app, "veltrix-desktop://auth/callback#access_token=a"));
  EXPECT_TRUE(backend->recorded().empty());
  // The back link is acted on, navigating the window to the local main view, while the address
  // itself is not loaded.
  EXPECT_FALSE(follow(app, "veltrix-desktop://assistant/back?target=local"));
  EXPECT_EQ(backend->navigated(), (std::vector<std::string>{"app://localhost/index.html?view=main"}));

  EXPECT_TRUE(follow(app, "app://localhost/index.html?view=settings"));
  EXPECT_TRUE(follow(app, "about:blank"));
}

TEST(MainWindowNavigationTest, SchemesNoViewShowsGoToTheSystemWithinTheOpenersScope) {
  auto [app, backend] = testsupport::main_window_app();
  shell::Capability opener;
  opener.windows = {"veltrix"};
  opener.operations = {"shell:opener|open_url"};
  // Only mailto, tel, http and https addresses are in scope for this window's opener.
  opener.url_allow = {"mailto:*", "tel:*", "http://*", "https://*"};
  backend->context_value.capabilities = {opener};
  for (const char* url : {"mailto:help@example.org?subject=Case", "tel:+15551234567", "sms:+15551234567",
                          "ftp://example.org/file", "zoommtg://join?id=1"}) {
    EXPECT_FALSE(follow(app, url)) << url;
  }
  // sms, ftp and the unknown scheme are outside the opener scope, so only the mailto and tel
  // addresses are opened; all five are still refused for loading.
  EXPECT_EQ(backend->recorded(),
            (std::vector<std::string>{"open_url mailto:help@example.org?subject=Case", "open_url tel:+15551234567"}));
}

}  // namespace
}  // namespace veltrix
