/*
 * Tests sign_in_from_callback end to end. It parses a desktop callback link, verifies the access
 * token against /auth/v1/user, stores the session, and emits one auth-changed event carrying the
 * new status. Link errors stop it before any request, event or store write. A failed user check
 * leaves the previously stored session untouched. A backend that cannot be reached gives a single
 * fixed text.
 */
#include "auth/callback_sign_in.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/value.h"
#include "session_test_fixture.h"
#include "support/refused_port.h"

namespace sessiontest {
namespace {

constexpr const char* kUserPath = "/auth/v1/user";
constexpr const char* kUser = R"({"id":"u-9","email":"g@example.com","user_metadata":{"name":"Gee"}})";

class CallbackSignIn : public SessionTest {
 protected:
  // Every emitted event is recorded as its name plus the dumped payload, and emitting always
  // succeeds.
  std::vector<std::pair<std::string, std::string>> events;
  EmitToAll emit = [this](std::string_view event, const platform::json::Value& payload) -> Outcome<void> {
    events.emplace_back(std::string(event), platform::json::dump(payload));
    return {};
  };

  // The link is parsed first so a bad table entry is reported with its text, and the parsed URL is
  // passed on.
  Outcome<AuthStatus> sign_in(std::string_view link, const AuthEndpoint& endpoint) {
    auto url = platform::url::parse(link);
    EXPECT_TRUE(url) << link;
    return sign_in_from_callback(*url, emit, endpoint);
  }
  Outcome<AuthStatus> sign_in(std::string_view link) { return sign_in(link, auth_endpoint()); }
};

TEST_F(CallbackSignIn, AGoodCallbackChecksTheUserStoresTheSessionAndTellsTheWindows) {
  server.on("GET", kUserPath, reply(200, kUser));
  // The older stored session is there to show that a successful sign-in replaces it.
  store_session(session(kNow + 999, "older", "older-refresh"));
  // The fragment's %2B decodes to "+", and the query's expires_in of 60 is found before the
  // fragment's 3600.
  auto status = sign_in("veltrix-desktop://auth/callback?expires_in=60#access_token=a%2Bb&refresh_token=r-1&expires_in=3600");
  ASSERT_TRUE(status) << status.error();

  ASSERT_EQ(server.request_count(), 1u);
  const auto req = server.requests()[0];
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.target, "/auth/v1/user");
  EXPECT_EQ(req.header("apikey"), kBackendKey);
  EXPECT_EQ(req.header("Authorization"), "Bearer a+b");
  EXPECT_EQ(req.header("User-Agent"), "Veltrix-Desktop/0.6.20");
  EXPECT_EQ(req.body, "");

  auto s = stored();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->access_token, "a+b");
  EXPECT_EQ(s->refresh_token, "r-1");
  EXPECT_EQ(s->expires_at, kNow + 60);  // the query's expires_in comes first
  EXPECT_EQ(s->user.id, "u-9");
  EXPECT_EQ(s->user.email, "g@example.com");

  const std::string signed_in = R"({"authenticated":true,"email":"g@example.com","displayName":"Gee"})";
  // The returned status and the event payload serialize to the same JSON.
  EXPECT_EQ(platform::json::dump(to_json_value(*status)), signed_in);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], (std::pair<std::string, std::string>{"veltrix://auth-changed", signed_in}));
}

TEST_F(CallbackSignIn, FailuresBeforeTheUserCheckSendNothing) {
  server.on("GET", kUserPath, reply(200, kUser));
  // A path with a trailing slash, other paths and a differently cased host are all ignored. An
  // error or error_description pair wins over any tokens, and the first of the two in
  // query-then-fragment order supplies the reason, even when empty. A missing access token and a
  // missing refresh token give different texts.
  const std::pair<const char*, const char*> cases[] = {
      {"veltrix-desktop://auth/callback/#access_token=a&refresh_token=r", "已忽略无法识别的桌面登录回调。"},
      {"veltrix-desktop://auth/signout/", "已忽略无法识别的桌面登录回调。"},
      {"veltrix-desktop://Auth/signout", "已忽略无法识别的桌面登录回调。"},
      {"veltrix-desktop://nowhere", "已忽略无法识别的桌面登录回调。"},
      {"veltrix-desktop://auth/callback#access_token=a&refresh_token=r&error_description=Access+denied",
       "Google 登录未完成：Access denied"},
      {"veltrix-desktop://auth/callback?error=cancelled#error_description=later", "Google 登录未完成：cancelled"},
      {"veltrix-desktop://auth/callback?error_description=first&error=second", "Google 登录未完成：first"},
      {"veltrix-desktop://auth/callback?error=", "Google 登录未完成："},
      {"veltrix-desktop://auth/callback#refresh_token=r", "Google 登录没有返回有效会话，请重试。"},
      {"veltrix-desktop://auth/callback#access_token=a", "Google 登录没有返回刷新凭据，请重试。"},
  };
  for (const auto& [link, text] : cases) {
    auto r = sign_in(link);
    ASSERT_FALSE(r) << link;
    EXPECT_EQ(r.error(), text) << link;
  }
  // None of these failures reached the server, emitted an event or wrote to the credential
  // service.
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(store->users(CREDENTIAL_SERVICE).empty());
}

TEST_F(CallbackSignIn, UserCheckFailuresKeepTheStoredSession) {
  const std::string good = "veltrix-desktop://auth/callback#access_token=a&refresh_token=r";
  struct Case {
    testsupport::Reply reply;
    const char* text;
  };
  // A non-2xx reply, whatever its body, gives the invalid-session text. A 2xx reply that is not an
  // object with exactly one id, including an empty 204, gives the unreadable-account text.
  const Case cases[] = {
      {reply(401, kUser), "Google 登录会话无效，请重新登录。"},
      {reply(500, "not json"), "Google 登录会话无效，请重新登录。"},
      {reply(302, ""), "Google 登录会话无效，请重新登录。"},
      {reply(200, "not json"), "Veltrix 返回了无法识别的账户信息。"},
      {reply(200, R"({"email":"g@example.com"})"), "Veltrix 返回了无法识别的账户信息。"},
      {reply(200, R"({"id":"u","id":"v"})"), "Veltrix 返回了无法识别的账户信息。"},
      {reply(204, ""), "Veltrix 返回了无法识别的账户信息。"},
  };
  // This session is stored once before all the cases, and each failing case must leave it in
  // place.
  store_session(session(kNow + 999));
  for (const auto& c : cases) {
    server.on("GET", kUserPath, c.reply);
    auto r = sign_in(good);
    ASSERT_FALSE(r) << c.reply.status << " " << c.reply.body;
    EXPECT_EQ(r.error(), c.text) << c.reply.status << " " << c.reply.body;
  }
  // An empty access token is left to the user check.
  server.on("GET", kUserPath, reply(401, R"({"msg":"no token"})"));
  auto empty = sign_in("veltrix-desktop://auth/callback#access_token=&refresh_token=r");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "Google 登录会话无效，请重新登录。");
  // The request reached the user path, so the empty token was sent rather than refused locally.
  EXPECT_EQ(server.requests().back().path, kUserPath);

  EXPECT_TRUE(events.empty());
  auto kept = stored();
  ASSERT_TRUE(kept);
  // These are the values the fixture's session() filled in, unchanged by any of the failed
  // attempts.
  EXPECT_EQ(kept->access_token, "access-1");
  EXPECT_EQ(kept->refresh_token, "refresh-1");
  EXPECT_EQ(kept->user.id, "u-1");
}

// A connection failure maps to one fixed text without the transport's reason, and no event is
// sent.
TEST_F(CallbackSignIn, NoResponseIsOneText) {
  AuthEndpoint refused = auth_endpoint();
  refused.backend.origin = "https://127.0.0.1:" + std::to_string(testsupport::refused_port());
  auto r = sign_in("veltrix-desktop://auth/callback#access_token=a&refresh_token=r", refused);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "无法验证 Veltrix 登录会话。");
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace sessiontest
