/*
 * Tests the auth request layer against a local HTTPS test server. It checks what the password
 * grant, refresh grant and current-user requests put on the wire, and that send failures are
 * classified without leaking the key. It also covers what happens when no client can be built, how
 * read_auth_response turns a status and body into a TokenResponse or a user-facing text, and how
 * token_expiry picks an expiry under a test clock. Each fixture test gets its own server, and the
 * endpoint trusts that server's CA file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

#include "auth/auth_requests.h"
#include "platform/clock/clock.h"
#include "session_test_fixture.h"
#include "support/https_server.h"
#include "support/refused_port.h"

namespace veltrix {
namespace {

// The key is sent as the apikey header, and the failure tests check that it never appears in an
// error description.
constexpr const char* kKey = "sb_publishable_0123456789abcdefghijklmnopqrstu";
constexpr const char* kUser = R"({"id":"u1","email":"a@b.c","user_metadata":{"full_name":"A B"}})";

testsupport::Reply json_reply(int status, std::string body) {
  testsupport::Reply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

class AuthRequests : public ::testing::Test {
 protected:
  testsupport::HttpsServer server;

  // The backend frame pairs the server's origin with the key. The trust settings point at the test
  // server's CA file, and the timeout is in seconds, so client(1) gives a one-second limit.
  AuthEndpoint endpoint(long timeout_secs = 5) const {
    return {{server.origin(), kKey}, HttpTrust{server.ca_file(), true}, timeout_secs};
  }
  // EXPECT rather than ASSERT is used here because an ASSERT cannot appear in a helper that
  // returns a value.
  platform::http::Client client(long timeout_secs = 5) const {
    auto c = auth_http_client(endpoint(timeout_secs));
    EXPECT_TRUE(c) << c.error();
    return *c;
  }
};

TEST_F(AuthRequests, PasswordGrantAsSent) {
  server.on("POST", "/auth/v1/token", json_reply(200, "{}"));
  // The password keeps its leading and trailing spaces and goes out with its quote, backslash and
  // newline escaped as JSON, as the expected body shows.
  auto r = send_password_grant(client(), endpoint().backend, "li@example.com", "  pa\"ss\\word\n ");
  ASSERT_TRUE(r);
  ASSERT_EQ(server.request_count(), 1u);
  sessiontest::expect_token_grant(server.requests()[0], "password", kKey,
                                  R"({"email":"li@example.com","password":"  pa\"ss\\word\n "})");
}

TEST_F(AuthRequests, RefreshGrantAsSent) {
  server.on("POST", "/auth/v1/token", json_reply(200, "{}"));
  ASSERT_TRUE(send_refresh_grant(client(), endpoint().backend, "r-令牌"));
  ASSERT_EQ(server.request_count(), 1u);
  sessiontest::expect_token_grant(server.requests()[0], "refresh_token", kKey, R"({"refresh_token":"r-令牌"})");
}

// The current-user request is a GET with no body. Its status and body come back exactly as
// received, with no parsing at this layer.
TEST_F(AuthRequests, CurrentUserAsSent) {
  server.on("GET", "/auth/v1/user", json_reply(200, kUser));
  auto r = send_current_user_request(client(), endpoint().backend, "tok.en");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, kUser);
  const auto req = server.requests().at(0);
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.target, "/auth/v1/user");
  EXPECT_EQ(req.header("apikey"), kKey);
  EXPECT_EQ(req.header("Authorization"), "Bearer tok.en");
  EXPECT_EQ(req.header("User-Agent"), "Veltrix-Desktop/0.6.20");
  EXPECT_EQ(req.body, "");
}

// The handler holds the reply for five seconds against a one-second client timeout, which yields a
// timeout failure. The second half targets a port that refuses connections, which yields a connect
// failure.
TEST_F(AuthRequests, NoResponseIsASendFailureWithoutTheKey) {
  server.on("POST", "/auth/v1/token", [this](const testsupport::RecordedRequest&, testsupport::Reply&) {
    server.sleep_for(std::chrono::seconds(5));
  });
  auto slow = send_refresh_grant(client(1), endpoint().backend, "r");
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().kind, platform::http::FailureKind::timeout);
  EXPECT_EQ(slow.error().description.find(kKey), std::string::npos);

  BackendFrame refused{"https://127.0.0.1:" + std::to_string(testsupport::refused_port()), kKey};
  auto down = send_password_grant(client(), refused, "a@b", "p");
  ASSERT_FALSE(down);
  EXPECT_EQ(down.error().kind, platform::http::FailureKind::connect);
  EXPECT_EQ(down.error().description.find(kKey), std::string::npos);
}

// A missing extra CA file makes client construction fail. The error is a fixed prefix followed by
// the underlying reason, so it must be longer than the prefix alone.
TEST_F(AuthRequests, ClientThatCannotBeBuilt) {
  AuthEndpoint broken = endpoint();
  broken.trust.extra_ca_file = "/nonexistent/ca.pem";
  auto c = auth_http_client(broken);
  ASSERT_FALSE(c);
  EXPECT_TRUE(c.error().starts_with("无法初始化安全连接：")) << c.error();
  EXPECT_GT(c.error().size(), std::string("无法初始化安全连接：").size());
}

// n arrays, one inside the other.
std::string nested(std::size_t n) { return std::string(n, '[') + std::string(n, ']'); }

// An empty expected text with a status below 300 means a TokenResponse is expected. Otherwise the
// error must equal the text exactly. That is why the 500 case whose error_description is ""
// expects an empty error: an empty string still counts as the message.
TEST(ReadAuthResponse, Table) {
  const std::string unreadable = "Veltrix 登录服务返回了无法识别的数据。";
  const std::string wrong(WRONG_PASSWORD_TEXT);
  const std::string throttled = "登录尝试过于频繁，请稍后再试。";
  struct Case {
    long status;
    std::string body;
    std::string text;  // empty: a TokenResponse
  };
  const std::string user = kUser;
  // The rows show the rules. A success needs a JSON object with a user holding an id, and
  // expires_in and expires_at must be whole numbers that fit in 64 bits. Statuses 400 and 401
  // always give the wrong-password text and 429 the throttled text. Other failures take the first
  // string among error_description, msg, message and error, skipping null. A non-string there, or
  // a body with none of them, gives the generic HTTP text. Duplicate keys and out-of-range numbers
  // matter only in members that are read. For nesting, the top object and user add two levels to
  // the arrays, so MAX_DEPTH - 2 arrays sit exactly at the bound and pass, while one more array
  // fails.
  const Case cases[] = {
      {200, R"({"access_token":"a","refresh_token":"r","user":)" + user + "}", ""},
      {204, R"( {"access_token":"a","refresh_token":"r","expires_in":null,"expires_at":null,"x":[{}],"user":)" + user +
                "}\n",
       ""},
      {200, R"({"access_token":"a","refresh_token":"r"})", unreadable},
      {200, R"({"access_token":"a","refresh_token":"r","expires_in":-5,"user":)" + user + "}", unreadable},
      {200, R"({"access_token":"a","refresh_token":"r","expires_in":3600.5,"user":)" + user + "}", unreadable},
      {200, R"({"access_token":"a","refresh_token":"r","expires_at":18446744073709551616,"user":)" + user + "}",
       unreadable},
      {200, R"({"access_token":"a","access_token":"b","refresh_token":"r","user":)" + user + "}", unreadable},
      {200, R"({"access_token":"a","refresh_token":"r","user":{"email":"x"}})", unreadable},
      {200, R"(["a","r",null,null,)" + user + "]", unreadable},
      {200, "<html></html>", unreadable},
      {200, "", unreadable},
      {400, R"({"error_description":"Invalid login credentials"})", wrong},
      {401, R"({"error_description":"bad"})", wrong},
      {401, "", wrong},
      {429, R"({"msg":"slow"})", throttled},
      {500, R"({"msg":"from msg","message":"from message"})", "from msg"},
      {500, R"({"message":"from message","error":"from error"})", "from message"},
      {500, R"({"error":"from error"})", "from error"},
      {500, R"({"error_description":"","msg":"m"})", ""},
      {500, R"({"error_description":null,"msg":"m"})", "m"},
      {500, R"({"error_description":3,"msg":"m"})", "Veltrix 登录失败（HTTP 500）。"},
      {503, "<html>unavailable</html>", "Veltrix 登录失败（HTTP 503）。"},
      {502, R"({"code":502})", "Veltrix 登录失败（HTTP 502）。"},
      {302, "", "Veltrix 登录失败（HTTP 302）。"},
      // inside what the record skips only well-formedness counts
      {200, R"({"access_token":"a","refresh_token":"r","weak_password":{"k":1,"k":2},"user":)" + user + "}", ""},
      {200, R"({"access_token":"a","refresh_token":"r","weak_password":{"k":tru},"user":)" + user + "}",
       unreadable},
      {500, R"({"msg":"m","code":1,"code":2})", "m"},
      {200, R"({"access_token":"a","refresh_token":"r","weak_password":{"n":1e400,"m":[-1e400,{"k":123e99999}]},"user":)" +
                user + "}",
       ""},
      {200, R"({"access_token":"a","refresh_token":"r","expires_in":1e400,"user":)" + user + "}", unreadable},
      {200, R"({"access_token":"a","refresh_token":"r","user":{"id":"u1","user_metadata":{"n":1e400}}})", ""},
      {500, R"({"msg":"m","code":-1e400})", "m"},
      {500, R"({"msg":1e400,"message":"m"})", "Veltrix 登录失败（HTTP 500）。"},
      // nesting beyond the one bound, in a member kept as any value
      {200, R"({"access_token":"a","refresh_token":"r","user":{"id":"u1","user_metadata":)" + nested(100'000) + "}}",
       unreadable},
      {200, R"({"access_token":"a","refresh_token":"r","user":{"id":"u1","user_metadata":)" +
                nested(platform::json::MAX_DEPTH - 2) + "}}",
       ""},
      {200, R"({"access_token":"a","refresh_token":"r","user":{"id":"u1","user_metadata":)" +
                nested(platform::json::MAX_DEPTH - 1) + "}}",
       unreadable},
  };
  for (const Case& k : cases) {
    // The status and body come from the row, and the third member is left empty.
    auto r = read_auth_response({k.status, k.body, {}});
    if (k.text.empty() && k.status < 300) {
      // Bodies are cut to 200 characters in messages because one row nests 100,000 arrays.
      ASSERT_TRUE(r) << k.status << " " << k.body.substr(0, 200) << " " << r.error();
      EXPECT_EQ(r->access_token, "a");
      EXPECT_EQ(r->user.id, "u1");
    } else {
      ASSERT_FALSE(r) << k.status << " " << k.body.substr(0, 200);
      EXPECT_EQ(r.error(), k.text) << k.status << " " << k.body.substr(0, 200);
    }
  }
  // A number beyond double range has no JSON form as a double: the metadata keeps null there.
  auto kept = read_auth_response(
      {200, R"({"access_token":"a","refresh_token":"r","user":{"id":"u1","user_metadata":{"n":1e400,"m":[1,-1e400,2.5]}}})",
       {}});
  ASSERT_TRUE(kept) << kept.error();
  // Each number beyond double range in the kept metadata becomes null, while in-range numbers such
  // as 2.5 survive.
  EXPECT_EQ(platform::json::dump(*kept->user.user_metadata), R"({"n":null,"m":[1,null,2.5]})");
}

// The clock is fixed per test, and TearDown hands it back to real time so later tests do not
// inherit a fixed clock.
class TokenExpiry : public ::testing::Test {
 protected:
  void TearDown() override { platform::clock::set_for_tests(std::nullopt); }
  static void at(std::int64_t unix_secs) {
    platform::clock::set_for_tests(platform::clock::TimePoint(std::chrono::seconds(unix_secs)));
  }
};

// Worked through at 1,700,000,000: no values gives now plus 3600, and expires_in gives now plus
// that value. An expires_at is returned as it stands, even when it lies in the past. For the
// saturation row, max - 1,699,999,999 plus 1,700,000,000 would be max + 1, so the sum clamps to
// max.
TEST_F(TokenExpiry, Rules) {
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  auto reply = [](std::optional<std::uint64_t> in, std::optional<std::uint64_t> at) {
    TokenResponse r;
    r.expires_in = in;
    r.expires_at = at;
    return r;
  };
  at(1'700'000'000);
  EXPECT_EQ(token_expiry(reply(std::nullopt, std::nullopt)), 1'700'003'600u);
  EXPECT_EQ(token_expiry(reply(60, std::nullopt)), 1'700'000'060u);
  EXPECT_EQ(token_expiry(reply(60, 5)), 5u);  // expires_at wins
  EXPECT_EQ(token_expiry(reply(0, std::nullopt)), 1'700'000'000u);
  EXPECT_EQ(token_expiry(reply(max, std::nullopt)), max);  // saturates
  EXPECT_EQ(token_expiry(reply(max - 1'699'999'999, std::nullopt)), max);
  // With the clock read as 0, the default expiry is just 3600 and an expires_in of 120 is just
  // 120.
  at(-100);  // before 1970 counts as 0
  EXPECT_EQ(token_expiry(reply(std::nullopt, std::nullopt)), 3600u);
  EXPECT_EQ(token_expiry(reply(120, std::nullopt)), 120u);
}

}  // namespace
}  // namespace veltrix
