/*
 * Tests valid_session against a recorded local token server and an in-memory credential store,
 * with the clock fixed by the fixture at kNow. A stored session is returned as it is while it
 * expires more than 120 seconds after now; otherwise one refresh request is made and the new
 * session is saved. Every failed refresh erases the stored session and the legacy entries, and its
 * error starts with kExpired. Load and save failures pass through without that prefix. Concurrent
 * callers share one request.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "auth/credential_names.h"
#include "auth/valid_session.h"
#include "session_test_fixture.h"
#include "support/refused_port.h"

namespace sessiontest {
namespace {

using platform::credentials::MemoryStore;

// The prefix of every refresh failure's error; the cases append their own detail to it, while save
// and load failures never carry it.
const std::string kExpired = "Veltrix 登录已过期，请重新登录。";

class ValidSession : public SessionTest {};

// The handler is registered only so that a request would be counted: with nothing stored the call
// fails before any request.
TEST_F(ValidSession, NoSessionSendsNothing) {
  server.on("POST", kTokenPath, reply(200, token_reply("a", "r")));
  auto s = valid_session(auth_endpoint());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "请先登录 Veltrix。");
  EXPECT_EQ(server.request_count(), 0u);
}

// 121 seconds ahead is just outside the margin, so the stored session comes back untouched and
// unrefreshed.
TEST_F(ValidSession, FreshSessionIsReturnedAsStored) {
  server.on("POST", kTokenPath, reply(200, token_reply("a", "r")));
  store_session(session(kNow + 121));
  auto s = valid_session(auth_endpoint());
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->access_token, "access-1");
  EXPECT_EQ(s->expires_at, kNow + 121);
  EXPECT_EQ(server.request_count(), 0u);
}

// At exactly 120 seconds ahead the session is refreshed, and expires_in counts from the fixture's
// clock: 600 gives kNow + 600.
TEST_F(ValidSession, RefreshesInsideTheMargin) {
  server.on("POST", kTokenPath, reply(200, token_reply("access-2", "refresh-2", R"("expires_in":600,)")));
  store_session(session(kNow + 120));
  auto s = valid_session(auth_endpoint());
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->access_token, "access-2");
  EXPECT_EQ(s->refresh_token, "refresh-2");
  EXPECT_EQ(s->expires_at, kNow + 600);
  EXPECT_EQ(s->user.id, "u-2");  // nothing of the old session is kept
  EXPECT_EQ(s->user.email, "new@example.com");

  // The refresh sends only the stored refresh token and the backend key; the old access token is
  // never sent as Authorization.
  ASSERT_EQ(server.request_count(), 1u);
  const auto req = server.requests()[0];
  EXPECT_EQ(req.target, "/auth/v1/token?grant_type=refresh_token");
  EXPECT_EQ(req.body, R"({"refresh_token":"refresh-1"})");
  EXPECT_EQ(req.header("apikey"), kBackendKey);
  EXPECT_FALSE(req.has_header("Authorization"));

  // Read back from the store, so the refreshed session was saved and not only returned.
  auto again = stored();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->access_token, "access-2");
  EXPECT_EQ(again->refresh_token, "refresh-2");
  EXPECT_EQ(again->expires_at, kNow + 600);
}

// Without usable expiry fields the session lasts 3600 seconds; expires_at wins over expires_in;
// kNow plus the largest expires_in would wrap around, so the sum is held at the maximum instead.
TEST_F(ValidSession, ExpiryOfTheRefreshedSession) {
  struct Case {
    std::string extra;
    std::uint64_t expires_at;
  };
  const Case cases[] = {
      {"", kNow + 3600},
      {R"("expires_in":null,"expires_at":null,)", kNow + 3600},
      {R"("expires_in":60,"expires_at":1800000000,)", 1'800'000'000},
      {R"("expires_in":18446744073709551615,)", std::numeric_limits<std::uint64_t>::max()},
  };
  // Each case registers its own reply and stores a session that has already expired, so every case
  // makes a refresh.
  for (const Case& k : cases) {
    server.on("POST", kTokenPath, reply(200, token_reply("access-2", "refresh-2", k.extra)));
    store_session(session(kNow - 5));  // already expired
    auto s = valid_session(auth_endpoint());
    ASSERT_TRUE(s) << k.extra << " " << s.error();
    EXPECT_EQ(s->expires_at, k.expires_at) << k.extra;
  }
}

// A clock at -1000 counts as 0: expiry 121 leaves 121 seconds, outside the margin, and is kept;
// 120 is refreshed, and the default expiry is 0 + 3600 = 3600.
TEST_F(ValidSession, ClockBefore1970CountsAsZero) {
  set_now(-1000);
  server.on("POST", kTokenPath, reply(200, token_reply("access-2", "refresh-2")));
  store_session(session(121));
  auto kept = valid_session(auth_endpoint());
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->access_token, "access-1");
  EXPECT_EQ(server.request_count(), 0u);

  store_session(session(120));
  auto refreshed = valid_session(auth_endpoint());
  ASSERT_TRUE(refreshed) << refreshed.error();
  EXPECT_EQ(refreshed->access_token, "access-2");
  EXPECT_EQ(refreshed->expires_at, 3600u);
}

// A 429, a 400 or 401, a message from the backend, a non-JSON status, and a 200 reply without the
// needed fields each map to their own detail; in every case the session, both legacy entries and
// every user under the service are gone.
TEST_F(ValidSession, EveryRefreshFailureErasesTheSession) {
  struct Case {
    const char* name;
    testsupport::Reply answer;
    std::string detail;
  };
  const Case cases[] = {
      {"429", reply(429, R"({"msg":"too many"})"), "登录尝试过于频繁，请稍后再试。"},
      {"400", reply(400, R"({"error_description":"Invalid Refresh Token"})"), std::string(WRONG_PASSWORD_TEXT)},
      {"401", reply(401, ""), std::string(WRONG_PASSWORD_TEXT)},
      {"500 with message", reply(500, R"({"message":"backend down"})"), "backend down"},
      {"503 html", reply(503, "<html>503</html>", "text/html"), "Veltrix 登录失败（HTTP 503）。"},
      {"200 unreadable", reply(200, R"({"access_token":"a"})"), "Veltrix 登录服务返回了无法识别的数据。"},
  };
  for (const Case& k : cases) {
    server.on("POST", kTokenPath, k.answer);
    // Expiry equal to now is inside the margin, so a refresh is made.
    store_session(session(kNow));
    put_entry(std::string(LEGACY_SESSION_ENTRY), "old");
    put_entry(std::string(LEGACY_API_TOKEN_ENTRY), "old");

    auto s = valid_session(auth_endpoint());
    ASSERT_FALSE(s) << k.name;
    EXPECT_EQ(s.error(), kExpired + k.detail) << k.name;
    EXPECT_FALSE(stored()) << k.name;
    EXPECT_FALSE(has_entry(std::string(LEGACY_SESSION_ENTRY))) << k.name;
    EXPECT_FALSE(has_entry(std::string(LEGACY_API_TOKEN_ENTRY))) << k.name;
    EXPECT_TRUE(store->users(CREDENTIAL_SERVICE).empty()) << k.name;
  }
}

// A refused connection, a reply slower than the endpoint built with 1 allows, and a client that
// cannot load its CA file are all refresh failures: the session is erased and the text never
// contains the backend key.
TEST_F(ValidSession, NoResponseAndNoClient) {
  store_session(session(kNow));
  AuthEndpoint down = auth_endpoint();
  down.backend.origin = "https://127.0.0.1:" + std::to_string(testsupport::refused_port());
  auto refused = valid_session(down);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kExpired + "无法刷新登录会话。");
  EXPECT_FALSE(stored());

  server.on("POST", kTokenPath, [this](const testsupport::RecordedRequest&, testsupport::Reply& r) {
    server.sleep_for(std::chrono::seconds(5));
    r.body = token_reply("a", "r");
  });
  store_session(session(kNow));
  auto slow = valid_session(auth_endpoint(1));
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error(), kExpired + "无法刷新登录会话。");
  EXPECT_FALSE(stored());

  store_session(session(kNow));
  AuthEndpoint broken = auth_endpoint();
  broken.trust.extra_ca_file = "/nonexistent/ca.pem";
  auto no_client = valid_session(broken);
  ASSERT_FALSE(no_client);
  EXPECT_TRUE(no_client.error().starts_with(kExpired + "无法初始化安全连接：")) << no_client.error();
  EXPECT_FALSE(stored());
  for (const auto& text : {refused.error(), slow.error(), no_client.error()}) {
    EXPECT_EQ(text.find(kBackendKey), std::string::npos);
  }
}

// When the reply body breaks off, the status decides: a 200 is read as unreadable data, a 429
// still as rate-limited.
TEST_F(ValidSession, RefreshReplyThatBreaksOffIsReadByItsStatus) {
  using testsupport::BodyFault;
  using testsupport::faulty_reply;
  const std::pair<testsupport::Reply, std::string> cases[] = {
      {faulty_reply(200, BodyFault::cut_short), kExpired + "Veltrix 登录服务返回了无法识别的数据。"},
      {faulty_reply(200, BodyFault::stalls), kExpired + "Veltrix 登录服务返回了无法识别的数据。"},
      {faulty_reply(429, BodyFault::cut_short), kExpired + "登录尝试过于频繁，请稍后再试。"},
  };
  for (const auto& [answer, text] : cases) {
    server.on("POST", kTokenPath, answer);
    store_session(session(kNow));
    auto s = valid_session(auth_endpoint(1));
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), text);
    EXPECT_FALSE(stored());
  }
}

// The erase fails at the metadata entry, yet the caller sees the refresh failure; the legacy
// entries survive, so the erase does not go past the failed delete.
TEST_F(ValidSession, FailedEraseIsNotReported) {
  server.on("POST", kTokenPath, reply(429, ""));
  store_session(session(kNow));
  put_entry(std::string(LEGACY_SESSION_ENTRY), "old");
  put_entry(std::string(LEGACY_API_TOKEN_ENTRY), "old");
  store->fail_name(std::string(SESSION_METADATA_ENTRY), "locked", MemoryStore::Op::Delete);

  auto s = valid_session(auth_endpoint());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), kExpired + "登录尝试过于频繁，请稍后再试。");
  EXPECT_TRUE(has_entry(std::string(LEGACY_SESSION_ENTRY)));
  EXPECT_TRUE(has_entry(std::string(LEGACY_API_TOKEN_ENTRY)));
}

TEST_F(ValidSession, SaveFailureAfterAGoodRefresh) {
  // An empty access token cannot be stored: the save's text, no expiry prefix.
  server.on("POST", kTokenPath, reply(200, token_reply("", "refresh-2")));
  store_session(session(kNow));
  auto rejected = valid_session(auth_endpoint());
  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error(), "Veltrix 登录凭据长度异常，请重新登录。");

  // A failed write: the save clears what it wrote.
  server.on("POST", kTokenPath, reply(200, token_reply("access-2", "refresh-2")));
  store_session(session(kNow));
  // The write of the refresh token fails during the save of a good refresh; the save's own text
  // comes back with no expiry prefix.
  store->fail_name(std::string(REFRESH_TOKEN_ENTRY), "disk full", MemoryStore::Op::Write);
  auto failed = valid_session(auth_endpoint());
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("无法安全保存 Veltrix 登录会话，请重试。")) << failed.error();
  EXPECT_EQ(failed.error().find(kExpired), std::string::npos);
  // Faults are lifted so that stored() can read the store and show the partial write was removed.
  store->clear_faults();
  EXPECT_FALSE(stored());
}

// Metadata that is not JSON makes the load fail; its error is returned as is, nothing is erased
// and no request is made.
TEST_F(ValidSession, LoadFailurePassesThroughAndErasesNothing) {
  server.on("POST", kTokenPath, reply(200, token_reply("a", "r")));
  put_entry(std::string(SESSION_METADATA_ENTRY), "not json");
  put_entry(std::string(REFRESH_TOKEN_ENTRY), "r");
  auto s = valid_session(auth_endpoint());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), incomplete_session_error());
  EXPECT_TRUE(has_entry(std::string(SESSION_METADATA_ENTRY)));
  EXPECT_TRUE(has_entry(std::string(REFRESH_TOKEN_ENTRY)));
  EXPECT_EQ(server.request_count(), 0u);
}

// The session is ten seconds from expiry and the reply takes 300 ms, so all four calls overlap
// while a refresh is in flight.
TEST_F(ValidSession, ConcurrentCallersShareOneRefresh) {
  server.on("POST", kTokenPath, [this](const testsupport::RecordedRequest&, testsupport::Reply& r) {
    server.sleep_for(std::chrono::milliseconds(300));
    r.body = token_reply("access-2", "refresh-2", R"("expires_in":3600,)");
  });
  store_session(session(kNow + 10));

  constexpr int kCallers = 4;
  // Filled with a failure first so that a thread that never wrote its slot fails the check.
  std::vector<Outcome<StoredSession>> results(kCallers, fail("not run"));
  std::vector<std::thread> threads;
  const AuthEndpoint endpoint = auth_endpoint();
  // Each thread writes only its own slot, so the vector needs no lock.
  for (int i = 0; i < kCallers; ++i) threads.emplace_back([&, i] { results[i] = valid_session(endpoint); });
  for (auto& t : threads) t.join();

  EXPECT_EQ(server.request_count(), 1u);
  for (const auto& r : results) {
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->access_token, "access-2");
  }
}

}  // namespace
}  // namespace sessiontest
