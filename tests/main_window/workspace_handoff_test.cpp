/*
 * Tests opening the web app signed in. desktop_session_url builds the service origin plus
 * "/desktop-session?" with the access token, refresh token and expiry form-encoded.
 * open_web_app_signed_in needs a stored session, refreshes it at the token endpoint when close to
 * expiry, then builds, prepares, navigates, shows and focuses the "veltrix" window in that order.
 * open_account_page opens the auth page through the backend's open_url. The session fixture's fake
 * server counts token requests, and the recording app shows which window calls were made.
 */
#include "main_window/workspace_handoff.h"

#include <gtest/gtest.h>

#include "auth/session_test_fixture.h"
#include "main_window/recording_app.h"
#include "platform/settings/settings.h"

namespace veltrix {
namespace {

using Calls = std::vector<std::string>;
using sessiontest::kNow;

TEST(DesktopSessionUrlTest, CarriesTheThreePairsFormEncoded) {
  struct Case {
    std::string access, refresh;
    std::uint64_t expires_at;
    const char* query;
  } cases[] = {
      {"eyJhbGciOi.JIUzI1-Ni_J9", "r-1", 1700000000, "access_token=eyJhbGciOi.JIUzI1-Ni_J9&refresh_token=r-1&expires_at=1700000000"},
      {"a+b/c=d", "x y&z", 0, "access_token=a%2Bb%2Fc%3Dd&refresh_token=x+y%26z&expires_at=0"},
      {"é~*", "", 18446744073709551615u, "access_token=%C3%A9%7E*&refresh_token=&expires_at=18446744073709551615"},
  };
  // Form encoding as the table shows: "a+b/c=d" becomes a%2Bb%2Fc%3Dd, the space in "x y&z"
  // becomes '+' and '&' becomes %26, é goes out as its UTF-8 bytes, '~' is escaped while '*' is
  // kept, an empty refresh token leaves "refresh_token=", and the largest uint64 expiry is printed
  // in full.
  for (const auto& c : cases) {
    StoredSession s;
    s.access_token = c.access;
    s.refresh_token = c.refresh;
    s.expires_at = c.expires_at;
    auto url = desktop_session_url(s, "https://service.example.test");
    ASSERT_TRUE(url) << url.error();
    EXPECT_EQ(platform::url::href(*url), std::string("https://service.example.test/desktop-session?") + c.query);
  }
  StoredSession s;
  // An origin the URL parser rejects yields an error made of a fixed prefix followed by the
  // parser's own text.
  EXPECT_EQ(desktop_session_url(s, "not a url").error(), "桌面会话地址无效：relative URL without a base");
  // With no origin argument, the configured service origin from settings is used.
  EXPECT_TRUE(platform::url::href(*desktop_session_url(s)).starts_with(platform::settings().service_origin +
                                                                         "/desktop-session?access_token="));
}

class HandoffTest : public sessiontest::SessionTest {};

// With no stored session the call fails before any window call or token request.
TEST_F(HandoffTest, WithoutASessionNothingIsTouched) {
  auto [app, backend] = testsupport::main_window_app({"pet"});
  EXPECT_EQ(open_web_app_signed_in(app, auth_endpoint()), Outcome<void>(fail("请先登录 Veltrix。")));
  EXPECT_TRUE(backend->recorded().empty());
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(HandoffTest, AFreshSessionIsHandedOverAsStored) {
  // 121 seconds of life left counts as fresh, so no refresh request is made and the stored tokens
  // are sent as they are.
  store_session(session(kNow + 121, "acc+1", "ref/1"));
  auto [app, backend] = testsupport::main_window_app({"pet"});
  ASSERT_TRUE(open_web_app_signed_in(app, auth_endpoint()));
  EXPECT_EQ(server.request_count(), 0u);
  // With only "pet" open, the veltrix window is built first, and focus comes last.
  EXPECT_EQ(backend->recorded(),
            (Calls{"build_window veltrix", "end_wait_after_ends veltrix", "navigate veltrix", "show veltrix",
                   "set_focus veltrix"}));
  EXPECT_EQ(backend->navigated(), (Calls{platform::settings().service_origin +
                                         "/desktop-session?access_token=acc%2B1&refresh_token=ref%2F1&expires_at=" +
                                         std::to_string(kNow + 121)}));
}

TEST_F(HandoffTest, ASessionAboutToExpireIsRefreshedFirst) {
  // With 120 seconds left the session is refreshed, so the cut-off lies between 120 and 121
  // seconds; the grant sends the stored refresh token, and the new tokens are both navigated to
  // and saved.
  store_session(session(kNow + 120));
  server.on("POST", sessiontest::kTokenPath,
            sessiontest::reply(200, sessiontest::token_reply("access-2", "refresh-2", R"("expires_at":1700009999,)")));
  auto [app, backend] = testsupport::main_window_app();
  ASSERT_TRUE(open_web_app_signed_in(app, auth_endpoint()));
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  sessiontest::expect_token_grant(requests[0], "refresh_token", sessiontest::kBackendKey,
                                  R"({"refresh_token":"refresh-1"})");
  EXPECT_EQ(backend->navigated(),
            (Calls{platform::settings().service_origin +
                   "/desktop-session?access_token=access-2&refresh_token=refresh-2&expires_at=1700009999"}));
  EXPECT_EQ(stored()->access_token, "access-2");
}

// A failing step's text is returned unchanged, and because that call is the last one recorded, no
// later step runs.
TEST_F(HandoffTest, EachStepStopsTheHandOff) {
  store_session(session(kNow + 3600));
  {
    auto [app, backend] = testsupport::main_window_app({"pet"});
    backend->failures["build_window veltrix"] = "no window";
    EXPECT_EQ(open_web_app_signed_in(app, auth_endpoint()), Outcome<void>(fail("no window")));
  }
  for (const char* failing : {"end_wait_after_ends", "navigate", "show", "set_focus"}) {
    auto [app, backend] = testsupport::main_window_app({"pet"});
    backend->failures[std::string(failing) + " veltrix"] = "failed";
    EXPECT_EQ(open_web_app_signed_in(app, auth_endpoint()), Outcome<void>(fail("failed"))) << failing;
    EXPECT_EQ(backend->recorded().back(), std::string(failing) + " veltrix");
  }
}

// The page is the service origin plus "/auth?desktop=1"; when open_url fails, a fixed prefix is
// put before the handler's text.
TEST(AccountPageTest, OpensTheAccountPageInTheBrowser) {
  auto [app, backend] = testsupport::main_window_app();
  const std::string page = platform::settings().service_origin + "/auth?desktop=1";
  ASSERT_TRUE(open_account_page(app));
  EXPECT_EQ(backend->recorded(), (Calls{"open_url " + page}));
  backend->failures["open_url " + page] = "no handler for https";
  EXPECT_EQ(open_account_page(app), Outcome<void>(fail("无法打开 Veltrix 网页：no handler for https")));
}

}  // namespace
}  // namespace veltrix
