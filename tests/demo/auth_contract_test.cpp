// The backend's Auth interface, driven by the program's sign-in, refresh
// and current-user requests.
#include <gtest/gtest.h>

#include "auth/valid_session.h"
#include "demo_fixture.h"
#include "platform/clock/clock.h"
#include "platform/json/value.h"

namespace demotest {
namespace {

TEST_F(DemoTest, PasswordSignInGivesASessionTheBackendKnows) {
  auto status = sign_in(MEI);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(platform::json::dump(to_json_value(*status)),
            R"({"authenticated":true,"email":"mei.chen@demo.veltrix.test","displayName":"陈美 Mei Chen"})");
  auto session = load_stored_session();
  ASSERT_TRUE(session && *session);
  const std::uint64_t now = platform::clock::unix_now_secs();
  // With a 300 s lifetime, these bounds allow ten seconds between issuing and this reading, plus
  // one second of rounding.
  EXPECT_GE((*session)->expires_at, now + 290);  // the default lifetime: five minutes
  EXPECT_LE((*session)->expires_at, now + 301);

  auto client = auth_http_client(auth());
  ASSERT_TRUE(client);
  auto reply = send_current_user_request(*client, auth().backend, (*session)->access_token);
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->status, 200);
  auto user = read_auth_user(reply->body.value());
  ASSERT_TRUE(user) << user.error();
  EXPECT_EQ(user->id, (*session)->user.id);
  EXPECT_EQ(user->email, (*session)->user.email);

  // Another token is not a user.
  auto forged = send_current_user_request(*client, auth().backend, (*session)->access_token + "x");
  ASSERT_TRUE(forged);
  EXPECT_EQ(forged->status, 401);
}

TEST_F(DemoTest, RefusedSignInsKeepTheStoreAsItWas) {
  const std::pair<Account, std::string> cases[] = {
      {{MEI.email, "demo-daniel-2026"}, std::string(WRONG_PASSWORD_TEXT)},
      {{"nobody@demo.veltrix.test", "demo-mei-2026"}, std::string(WRONG_PASSWORD_TEXT)},
      {{"MEI.CHEN@demo.veltrix.test", "demo-mei-2026"}, ""},  // addresses compare without letter case
  };
  for (const auto& [account, text] : cases) {
    auto status = sign_in(account);
    // An empty expected text means the sign-in must succeed.
    if (text.empty()) {
      EXPECT_TRUE(status) << account.email;
    } else {
      ASSERT_FALSE(status) << account.email;
      EXPECT_EQ(status.error(), text);
    }
  }
  // Five failures within a minute throttle the address.
  for (int i = 0; i < 5; ++i) (void)sign_in({DANIEL.email, "wrong"});
  // After the throttle, even the right password is refused with the throttle message.
  auto throttled = sign_in(DANIEL);
  ASSERT_FALSE(throttled);
  EXPECT_EQ(throttled.error(), "登录尝试过于频繁，请稍后再试。");
}

TEST_F(DemoTest, RefreshRotatesAndAReusedRefreshTokenEndsTheSession) {
  // The MEI account is signed in, and its stored session is the one that gets rotated.
  StoredSession first = signed_in(MEI);
  // Inside the margin: valid_session refreshes.
  first.expires_at = platform::clock::unix_now_secs() + 60;
  ASSERT_TRUE(save_stored_session(first));
  auto second = valid_session(auth());
  ASSERT_TRUE(second) << second.error();
  EXPECT_NE(second->access_token, first.access_token);
  EXPECT_NE(second->refresh_token, first.refresh_token);
  EXPECT_EQ(second->user.id, first.user.id);

  auto client = auth_http_client(auth());
  ASSERT_TRUE(client);
  // Sends the first refresh token directly, after valid_session has already exchanged it.
  auto reused = send_refresh_grant(*client, auth().backend, first.refresh_token);
  ASSERT_TRUE(reused);
  EXPECT_EQ(reused->status, 400);
  // The refused reuse reads back as the same text as a wrong password.
  EXPECT_EQ(read_auth_response(*reused).error(), WRONG_PASSWORD_TEXT);

  // The reuse closed the session: its newest tokens stop working too.
  auto user = send_current_user_request(*client, auth().backend, second->access_token);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->status, 401);
  auto again = send_refresh_grant(*client, auth().backend, second->refresh_token);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 400);

  // The program then finds its session expired and erases it.
  StoredSession stale = *second;
  // An expiry of 0 makes valid_session try to refresh with a token the closed session no longer
  // accepts.
  stale.expires_at = 0;
  ASSERT_TRUE(save_stored_session(stale));
  auto refused = valid_session(auth());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Veltrix 登录已过期，请重新登录。" + std::string(WRONG_PASSWORD_TEXT));
  // The store itself still loads, but it holds no session: the outer result succeeds and the inner
  // one is empty.
  auto left = load_stored_session();
  ASSERT_TRUE(left);
  EXPECT_FALSE(*left);
}

TEST_F(DemoTest, BackendCallsNeedItsKeyAndWellFormedGrants) {
  auto b = backend();
  const std::string password_body = R"({"email":"mei.chen@demo.veltrix.test","password":"demo-mei-2026"})";
  struct Case {
    std::string what;
    httplib::Headers headers;
    std::string target;
    std::string body;
    int status;
    std::string key;  // a member the error body must carry
  } cases[] = {
      {"no key", {}, "/auth/v1/token?grant_type=password", password_body, 401, "message"},
      {"wrong key", {{"apikey", service->key() + "x"}}, "/auth/v1/token?grant_type=password", password_body, 401,
       "message"},
      {"unknown grant", {{"apikey", service->key()}}, "/auth/v1/token?grant_type=magic", password_body, 400,
       "error_description"},
      {"not JSON", {{"apikey", service->key()}}, "/auth/v1/token?grant_type=password", "email=a", 400,
       "error_description"},
      {"no password", {{"apikey", service->key()}}, "/auth/v1/token?grant_type=password", R"({"email":"a@b"})", 400,
       "error_description"},
      {"refresh of a number", {{"apikey", service->key()}}, "/auth/v1/token?grant_type=refresh_token",
       R"({"refresh_token":5})", 400, "error_description"},
  };
  // Each request uses only its case's headers. The error body must parse as an object with the
  // named member as a string; the parse is called so that bad JSON gives a non-object instead of
  // an exception.
  for (const auto& c : cases) {
    auto res = b->Post(c.target, c.headers, c.body, "application/json");
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what;
    auto body = Json::parse(res->body, nullptr, false);
    EXPECT_TRUE(body.is_object() && body.contains(c.key) && body[c.key].is_string()) << c.what << ": " << res->body;
  }
  // An arbitrary bearer token, sent without the key, is refused.
  auto user = b->Get("/auth/v1/user", {{"Authorization", "Bearer x"}});
  ASSERT_TRUE(user);
  EXPECT_EQ(user->status, 401);
}

class ShortLivedTokens : public DemoTest {
  // The demo service starts with 60 s tokens, inside the refresh margin from the moment they are
  // issued.
  std::vector<std::string> service_args() const override { return {"--token-lifetime", "60"}; }
};

TEST_F(ShortLivedTokens, EveryUseRefreshesFirst) {
  const StoredSession first = signed_in(MEI);
  // Fetching the cases takes the stored session, which must be refreshed before use.
  auto cases = fetch_desktop_cases(case_endpoints());
  ASSERT_TRUE(cases) << cases.error();
  EXPECT_EQ(cases->case_count, 5u);
  auto now = load_stored_session();
  ASSERT_TRUE(now && *now);
  // The stored refresh token changed, which shows the fetch refreshed first.
  EXPECT_NE((*now)->refresh_token, first.refresh_token);
}

}  // namespace
}  // namespace demotest
