/*
 * Tests the sign-in status shown to windows: its JSON form, how it is derived from a stored
 * session, and get_auth_status reading an in-memory credential store. The store cases are an empty
 * store, an expired session, a legacy single entry that is migrated, a rejected piece count and a
 * failing store. The last test pins unix_now_secs to a test clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "auth/auth_status.h"
#include "auth/credential_names.h"
#include "auth/get_auth_status.h"
#include "auth/stored_session.h"
#include "auth/unix_time.h"
#include "memory_credentials.h"
#include "platform/clock/clock.h"

using namespace veltrix;
using platform::json::Value;

namespace {

// MemoryCredentials supplies the in-memory store behind put, get, stored and store for each test.
class AuthStatusTest : public testsupport::MemoryCredentials {};

TEST(AuthStatusJson, EveryKeyInOrderWithNulls) {
  // All three keys are always present in this order, and a missing value is written as null rather
  // than left out.
  EXPECT_EQ(write_json(signed_out_status()), R"({"authenticated":false,"email":null,"displayName":null})");
  EXPECT_EQ(write_json(AuthStatus{true, "a@b", "Ann"}), R"({"authenticated":true,"email":"a@b","displayName":"Ann"})");
  EXPECT_EQ(platform::json::dump(to_json_value(AuthStatus{true, std::nullopt, ""})),
            R"({"authenticated":true,"email":null,"displayName":""})");
}

// The display name comes from the metadata name, trimmed (" Bo " gives "Bo"). Without one, it
// falls back to the e-mail's part before "@", which is empty for "@x.org". Metadata that is not an
// object gives null.
TEST(AuthStatusJson, FromSession) {
  StoredSession session{"a", "r", 0, AuthUser{"u", std::nullopt, Value::parse(R"({"name":" Bo "})")}};
  EXPECT_EQ(auth_status_from_session(session), (AuthStatus{true, std::nullopt, "Bo"}));
  session.user = AuthUser{"u", "@x.org", std::nullopt};
  EXPECT_EQ(auth_status_from_session(session), (AuthStatus{true, "@x.org", ""}));
  session.user = AuthUser{"u", std::nullopt, Value("not an object")};
  EXPECT_EQ(auth_status_from_session(session), (AuthStatus{true, std::nullopt, std::nullopt}));
}

TEST_F(AuthStatusTest, NothingStoredIsSignedOut) {
  auto status = get_auth_status();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, signed_out_status());
}

// An expires_at of 1 lies long in the past, yet the status is still signed in. The e-mail is
// trimmed on save, and "ann" is derived from it.
TEST_F(AuthStatusTest, ExpiredSessionStillCountsAsSignedIn) {
  StoredSession session{"access", "refresh", 1, AuthUser{"u", " ann@example.org", std::nullopt}};
  ASSERT_TRUE(save_stored_session(session));
  auto status = get_auth_status();
  ASSERT_TRUE(status) << status.error();
  // the stored (reduced) user: e-mail trimmed, display name kept from before
  EXPECT_EQ(*status, (AuthStatus{true, "ann@example.org", "ann"}));
}

// Reading a session in the legacy single entry reports it, then deletes that entry and rewrites
// the session under the metadata entry.
TEST_F(AuthStatusTest, LegacySessionIsReportedAndMigrated) {
  StoredSession legacy{"access", "refresh", 5, AuthUser{"u", "bo@x.org", Value::parse(R"({"full_name":"Bo"})")}};
  put(LEGACY_SESSION_ENTRY, write_json(legacy));
  auto status = get_auth_status();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, (AuthStatus{true, "bo@x.org", "Bo"}));
  EXPECT_FALSE(get(LEGACY_SESSION_ENTRY));
  EXPECT_TRUE(get(SESSION_METADATA_ENTRY));
}

// A piece count of 17 is rejected. The store is emptied as part of that failure, so the next read
// simply finds nothing and reports signed out.
TEST_F(AuthStatusTest, InvalidPieceCountIsRejectedOnceThenSignedOut) {
  put(SESSION_METADATA_ENTRY, R"({"expires_at":1,"user":{"id":"u"},"access_token_chunks":17})");
  put(REFRESH_TOKEN_ENTRY, "r");
  auto first = get_auth_status();
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), "系统密钥环中保存的 Veltrix 登录会话不完整，请重新登录。");
  EXPECT_TRUE(stored().empty());
  auto second = get_auth_status();
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, signed_out_status());
}

// The store's reason is passed through unchanged after a fixed prefix.
TEST_F(AuthStatusTest, StoreFailuresPassThrough) {
  store->fail_name(std::string(SESSION_METADATA_ENTRY), "Couldn't access platform storage: no service");
  auto status = get_auth_status();
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "无法读取系统密钥环：Couldn't access platform storage: no service");
}

// Fractional seconds are dropped (…123.999 reads as …123), and any time before the epoch, even one
// millisecond, reads as 0. The last check allows one second of drift against the real clock.
TEST(UnixNowSecs, ReadsTheClockAndIsZeroBefore1970) {
  using namespace std::chrono;
  platform::clock::set_for_tests(platform::clock::TimePoint(seconds(1'700'000'123) + milliseconds(999)));
  EXPECT_EQ(unix_now_secs(), 1'700'000'123u);
  platform::clock::set_for_tests(platform::clock::TimePoint(-seconds(86400 * 200)));  // 1969
  EXPECT_EQ(unix_now_secs(), 0u);
  platform::clock::set_for_tests(platform::clock::TimePoint(-milliseconds(1)));
  EXPECT_EQ(unix_now_secs(), 0u);
  platform::clock::set_for_tests(std::nullopt);
  const auto real = static_cast<std::uint64_t>(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
  EXPECT_LE(real - unix_now_secs(), 1u);
}

}  // namespace
