#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "auth/password_sign_in.h"
#include "platform/json/value.h"
#include "session_test_fixture.h"
#include "support/refused_port.h"

namespace sessiontest {
namespace {

struct Emitted {
  std::string event;
  std::string payload;
};

class PasswordSignIn : public SessionTest {
 protected:
  std::vector<Emitted> events;
  // Records each event and its JSON payload, and reports success, so the tests can count and
  // compare what sign-in broadcast.
  EmitToAll emit = [this](std::string_view event, const platform::json::Value& payload) -> Outcome<void> {
    events.push_back({std::string(event), platform::json::dump(payload)});
    return {};
  };
};

TEST_F(PasswordSignIn, SignsInStoresAndTellsEveryWindow) {
  server.on("POST", kTokenPath, reply(200, token_reply("access-2", "refresh-2", R"("expires_in":3600,)")));
  // The e-mail is trimmed of ordinary spaces, U+3000, U+00A0 and tab, but keeps its inner space.
  // The password is sent exactly as typed, with its surrounding spaces.
  auto status = sign_in_with_password(" \xE3\x80\x80li wei@example.com\xC2\xA0\t", "  secret  ", emit, auth_endpoint());
  ASSERT_TRUE(status) << status.error();
  // The e-mail and display name come from the user in the reply (full_name "New Name"), not from
  // the e-mail the user entered.
  EXPECT_EQ(platform::json::dump(to_json_value(*status)),
            R"({"authenticated":true,"email":"new@example.com","displayName":"New Name"})");

  ASSERT_EQ(server.request_count(), 1u);
  expect_token_grant(server.requests()[0], "password", kBackendKey,
                     R"({"email":"li wei@example.com","password":"  secret  "})");

  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, "veltrix://auth-changed");
  EXPECT_EQ(events[0].payload, R"({"authenticated":true,"email":"new@example.com","displayName":"New Name"})");

  auto s = stored();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->access_token, "access-2");
  EXPECT_EQ(s->refresh_token, "refresh-2");
  // With kNow at 1,700,000,000 and expires_in 3600, the stored expiry is 1,700,003,600.
  EXPECT_EQ(s->expires_at, kNow + 3600);
  EXPECT_EQ(s->user.id, "u-2");
}

TEST_F(PasswordSignIn, LocalChecksSendNothing) {
  server.on("POST", kTokenPath, reply(200, token_reply("a", "r")));
  const std::string bad_email = "请输入有效的邮箱地址。";
  const std::string no_password = "请输入密码。";
  // The e-mail is checked before the password. An e-mail is refused if it is blank after trimming
  // or has no "@". " @ " trims to "@", passes the e-mail check, and then fails on the empty
  // password.
  const std::pair<std::pair<std::string, std::string>, std::string> cases[] = {
      {{"", ""}, bad_email},  // the e-mail is checked first
      {{"  \xE3\x80\x80 ", "p"}, bad_email},
      {{"li.example.com", "p"}, bad_email},
      {{"li@example.com", ""}, no_password},
      {{" @ ", ""}, no_password},
  };
  for (const auto& [input, text] : cases) {
    auto r = sign_in_with_password(input.first, input.second, emit, auth_endpoint());
    ASSERT_FALSE(r) << input.first;
    EXPECT_EQ(r.error(), text) << input.first;
  }
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_TRUE(events.empty());
}

TEST_F(PasswordSignIn, OnlyAnAtSignAndSpacesForAPasswordAreSent) {
  server.on("POST", kTokenPath, reply(400, R"({"error_description":"Invalid login credentials"})"));
  // "@" on its own passes the local checks, and a password of spaces counts as present, so both go
  // to the server untouched. The server's 400 becomes the wrong-password text.
  auto r = sign_in_with_password("@", "   ", emit, auth_endpoint());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), WRONG_PASSWORD_TEXT);
  ASSERT_EQ(server.request_count(), 1u);
  EXPECT_EQ(server.requests()[0].body, R"({"email":"@","password":"   "})");
}

TEST_F(PasswordSignIn, FailuresLeaveTheStoredSessionAndTheWindowsAlone) {
  using testsupport::BodyFault;
  using testsupport::faulty_reply;
  struct Case {
    const char* name;
    testsupport::Reply answer;
    std::string text;
  };
  // 400 and 401 both map to the wrong-password text and 429 to its own text. A 500 with a JSON
  // message passes that message through, even when it is empty. A reply that is not JSON gives a
  // generic text with the status. A 200 reply without a user, or with a body that is cut short or
  // stalls, is unrecognised data. An empty access token fails later, at the save step.
  const Case cases[] = {
      {"400", reply(400, R"({"error_description":"Invalid login credentials"})"), std::string(WRONG_PASSWORD_TEXT)},
      {"401", reply(401, R"({"msg":"no"})"), std::string(WRONG_PASSWORD_TEXT)},
      {"429", reply(429, ""), "登录尝试过于频繁，请稍后再试。"},
      {"500", reply(500, R"({"message":"down"})"), "down"},
      {"500 empty message", reply(500, R"({"error_description":""})"), ""},
      {"502 html", reply(502, "<html/>", "text/html"), "Veltrix 登录失败（HTTP 502）。"},
      {"200 without user", reply(200, R"({"access_token":"a","refresh_token":"r"})"),
       "Veltrix 登录服务返回了无法识别的数据。"},
      // the reply is good but cannot be stored
      {"200 empty token", reply(200, token_reply("", "r")), "Veltrix 登录凭据长度异常，请重新登录。"},
      // a head that came whole is read by its status, whatever happens to the body
      {"200 cut short", faulty_reply(200, BodyFault::cut_short), "Veltrix 登录服务返回了无法识别的数据。"},
      {"200 stalls", faulty_reply(200, BodyFault::stalls), "Veltrix 登录服务返回了无法识别的数据。"},
      {"401 cut short", faulty_reply(401, BodyFault::cut_short), std::string(WRONG_PASSWORD_TEXT)},
      {"500 cut short", faulty_reply(500, BodyFault::cut_short), "Veltrix 登录失败（HTTP 500）。"},
  };
  // A session stored before each case lets every failure be checked for leaving access-1 in place.
  store_session(session(kNow + 5000));
  for (const Case& k : cases) {
    server.on("POST", kTokenPath, k.answer);
    // A one-second timeout keeps the stalled-body case short.
    auto r = sign_in_with_password("li@example.com", "pw", emit, auth_endpoint(1));
    ASSERT_FALSE(r) << k.name;
    EXPECT_EQ(r.error(), k.text) << k.name;
    auto s = stored();
    ASSERT_TRUE(s) << k.name;
    EXPECT_EQ(s->access_token, "access-1") << k.name;
  }
  EXPECT_TRUE(events.empty());
}

TEST_F(PasswordSignIn, UnreachableBackend) {
  AuthEndpoint down = auth_endpoint();
  // A port that refuses connections gives the same connect-failure text as the timeout below.
  down.backend.origin = "https://127.0.0.1:" + std::to_string(testsupport::refused_port());
  auto r = sign_in_with_password("li@example.com", "pw", emit, down);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "无法连接 Veltrix 登录服务，请检查网络后重试。");

  // The handler sleeps 5 s, which is well past the one-second timeout, so the request ends in the
  // same connect-failure text.
  server.on("POST", kTokenPath, [this](const testsupport::RecordedRequest&, testsupport::Reply&) {
    server.sleep_for(std::chrono::seconds(5));
  });
  auto slow = sign_in_with_password("li@example.com", "pw", emit, auth_endpoint(1));
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error(), "无法连接 Veltrix 登录服务，请检查网络后重试。");

  AuthEndpoint broken = auth_endpoint();
  // A CA file that cannot be loaded stops the client from being built, so the error carries the
  // secure-connection setup prefix.
  broken.trust.extra_ca_file = "/nonexistent/ca.pem";
  auto no_client = sign_in_with_password("li@example.com", "pw", emit, broken);
  ASSERT_FALSE(no_client);
  EXPECT_TRUE(no_client.error().starts_with("无法初始化安全连接：")) << no_client.error();
  EXPECT_TRUE(events.empty());
}

TEST_F(PasswordSignIn, UserWithoutEmailAndAFailedEmit) {
  server.on("POST", kTokenPath,
            reply(200, token_reply("a", "r", "", R"({"id":"u-3","user_metadata":{"name":" Wei "}})")));
  // The emit is recorded but fails. Sign-in still reports success, so a failed broadcast does not
  // undo a stored session.
  EmitToAll failing = [this](std::string_view event, const platform::json::Value& payload) -> Outcome<void> {
    events.push_back({std::string(event), platform::json::dump(payload)});
    return fail("no windows");
  };
  auto status = sign_in_with_password("li@example.com", "pw", failing, auth_endpoint());
  ASSERT_TRUE(status) << status.error();
  // A user without an e-mail gives null. The display name comes from the metadata "name" and is
  // trimmed to "Wei".
  EXPECT_EQ(platform::json::dump(to_json_value(*status)), R"({"authenticated":true,"email":null,"displayName":"Wei"})");
  EXPECT_EQ(events.size(), 1u);
}

}  // namespace
}  // namespace sessiontest
