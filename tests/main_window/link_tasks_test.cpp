/*
 * Tests auth_refresh_task and sign_out_task on the SessionTest fixture, which supplies a
 * credential store, a fake token server and the fixed time kNow. A refresh with no session, or one
 * whose token refresh fails, signs out and shows the sign-in view with an error text; a fresh
 * session is handed to the service page, and the stored session is erased when the window then
 * fails. Sign-out erases the stored entries, tells every window and resets the main view without
 * showing it, even when erasing stops early.
 */
#include "main_window/link_tasks.h"

#include <gtest/gtest.h>

#include "auth/session_test_fixture.h"
#include "main_window/recording_app.h"
#include "platform/settings/settings.h"

namespace veltrix {
namespace {

using Calls = std::vector<std::string>;
using sessiontest::kNow;

// The payload each sign-out sends to the windows.
constexpr const char* SIGNED_OUT = R"(veltrix://auth-changed {"authenticated":false,"email":null,"displayName":null})";
constexpr const char* SIGN_IN_VIEW = "app://localhost/index.html?view=main&login=1";

class LinkTasksTest : public sessiontest::SessionTest {
 protected:
  // The legacy keys that a failed refresh and a sign-out also remove.
  void put_legacy_entries() {
    put_entry("account-session", "old");
    put_entry("api-token", "old");
  }
};

TEST_F(LinkTasksTest, RefreshWithoutASessionSignsOutAndShowsTheSignIn) {
  auto [app, backend] = testsupport::main_window_app();
  auth_refresh_task(app, auth_endpoint());
  // With no session the token server is never asked.
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_EQ(backend->events(), (Calls{SIGNED_OUT, R"(veltrix://auth-error "请先登录 Veltrix。")"}));
  // The signed-out event goes first, then the window is moved to the sign-in view and shown, then
  // the error is sent.
  EXPECT_EQ(backend->recorded(), (Calls{"emit", "navigate veltrix", "show veltrix", "set_focus veltrix", "emit"}));
  EXPECT_EQ(backend->navigated(), (Calls{SIGN_IN_VIEW}));
  EXPECT_TRUE(store->users(CREDENTIAL_SERVICE).empty());
}

TEST_F(LinkTasksTest, RefreshWhoseSessionFailsToRefreshSendsTheExpiryText) {
  // Expiring 60 s after kNow makes the task ask the server for a new session, which the 500 reply
  // then fails.
  store_session(session(kNow + 60));
  put_legacy_entries();
  server.on("POST", sessiontest::kTokenPath, sessiontest::reply(500, R"({"msg":"down"})"));
  auto [app, backend] = testsupport::main_window_app();
  auth_refresh_task(app, auth_endpoint());
  EXPECT_EQ(server.request_count(), 1u);
  auto events = backend->events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], SIGNED_OUT);
  // Only the start of the error text is fixed.
  EXPECT_TRUE(events[1].starts_with(R"(veltrix://auth-error "Veltrix 登录已过期，请重新登录。)")) << events[1];
  EXPECT_EQ(backend->navigated(), (Calls{SIGN_IN_VIEW}));
  EXPECT_FALSE(stored());
  EXPECT_FALSE(has_entry("account-session"));
  EXPECT_FALSE(has_entry("api-token"));
}

TEST_F(LinkTasksTest, RefreshWithAFreshSessionHandsOffAndSendsNothing) {
  store_session(session(kNow + 3600));
  auto [app, backend] = testsupport::main_window_app();
  auth_refresh_task(app, auth_endpoint());
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_TRUE(backend->events().empty());
  // The stored tokens and expiry go into the query of the service's desktop-session page; here
  // expires_at is kNow + 3600.
  EXPECT_EQ(backend->navigated(),
            (Calls{platform::settings().service_origin +
                   "/desktop-session?access_token=access-1&refresh_token=refresh-1&expires_at=" +
                   std::to_string(kNow + 3600)}));
  // A hand-off keeps the stored session.
  EXPECT_TRUE(stored());
}

TEST_F(LinkTasksTest, RefreshErasesTheSessionAlsoWhenTheWindowFails) {
  store_session(session(kNow + 3600));
  auto [app, backend] = testsupport::main_window_app();
  // The window fails after the session was found; the session is still erased and the failure text
  // becomes the error.
  backend->failures["show veltrix"] = "cannot show";
  auth_refresh_task(app, auth_endpoint());
  EXPECT_FALSE(stored());
  EXPECT_EQ(backend->events(), (Calls{SIGNED_OUT, R"(veltrix://auth-error "cannot show")"}));
}

TEST_F(LinkTasksTest, SignOutErasesTellsEveryWindowAndResetsWithoutShowing) {
  store_session(session(kNow + 3600));
  put_legacy_entries();
  auto [app, backend] = testsupport::main_window_app();
  sign_out_task(app);
  EXPECT_FALSE(stored());
  EXPECT_FALSE(has_entry("account-session"));
  EXPECT_FALSE(has_entry("api-token"));
  EXPECT_EQ(backend->events(), (Calls{SIGNED_OUT}));
  // The reset only navigates; the window is neither shown nor focused.
  EXPECT_EQ(backend->recorded(), (Calls{"emit", "navigate veltrix"}));
  EXPECT_EQ(backend->navigated(), (Calls{"app://localhost/index.html?view=main"}));
}

TEST_F(LinkTasksTest, SignOutStopsErasingAtTheFirstFailureAndStillResets) {
  put_legacy_entries();
  // Deleting "account-session" fails, so erasing stops there and "api-token" is never tried, while
  // the event and the reset still happen.
  store->fail_name("account-session", "locked", platform::credentials::MemoryStore::Op::Delete);
  auto [app, backend] = testsupport::main_window_app();
  sign_out_task(app);
  EXPECT_TRUE(has_entry("account-session"));
  EXPECT_TRUE(has_entry("api-token"));  // not reached
  EXPECT_EQ(backend->events(), (Calls{SIGNED_OUT}));
  EXPECT_EQ(backend->navigated(), (Calls{"app://localhost/index.html?view=main"}));
}

}  // namespace
}  // namespace veltrix
