/*
 * Tests for reading and writing the JSON records behind a stored session. The records are the
 * metadata entry, the AuthUser and the full StoredSession. Reading is strict: exactly one JSON
 * value with optional whitespace around it, no duplicate keys, whole numbers that fit in an
 * unsigned 64-bit value, and every required field present with the right type. Unknown fields are
 * accepted. Writing puts fields in their declared order and writes absent optionals as null. A
 * written session reads back equal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auth/auth_user.h"
#include "auth/session_records.h"

using namespace veltrix;

namespace {

const char* kUser = R"({"id":"u1"})";

TEST(SessionRecords, MetadataReadingRules) {
  struct Case {
    std::string text;
    bool ok;
  };
  // The numbers show the expiry range is exactly 0 to 18446744073709551615. Negative values,
  // fractions, exponent notation, values one past that maximum and quoted numbers are all refused.
  // So are trailing text or a second value, duplicate keys at any depth, and a missing
  // access_token_chunks. A user whose id is missing or not a string is refused too.
  const std::vector<Case> cases = {
      {R"({"expires_at":10,"user":{"id":"u"},"access_token_chunks":2})", true},
      {" \n{\"access_token_chunks\":1,\"user\":{\"id\":\"u\",\"x\":[1]},\"expires_at\":0,\"other\":{\"a\":null}}\t", true},
      {R"({"expires_at":18446744073709551615,"user":{"id":"u"},"access_token_chunks":16})", true},
      {R"({"expires_at":10,"user":{"id":"u"},"access_token_chunks":2} x)", false},
      {R"({"expires_at":10,"user":{"id":"u"},"access_token_chunks":2}{})", false},
      {R"({"expires_at":-5,"user":{"id":"u"},"access_token_chunks":2})", false},
      {R"({"expires_at":1.5,"user":{"id":"u"},"access_token_chunks":2})", false},
      {R"({"expires_at":1e3,"user":{"id":"u"},"access_token_chunks":2})", false},
      {R"({"expires_at":18446744073709551616,"user":{"id":"u"},"access_token_chunks":2})", false},
      {R"({"expires_at":"10","user":{"id":"u"},"access_token_chunks":2})", false},
      {R"({"expires_at":10,"user":{"id":"u"}})", false},
      {R"({"expires_at":10,"expires_at":10,"user":{"id":"u"},"access_token_chunks":2})", false},
      {R"({"expires_at":10,"user":{"id":"u","id":"v"},"access_token_chunks":2})", false},
      {R"({"expires_at":10,"user":{"id":5},"access_token_chunks":2})", false},
      {R"({"expires_at":10,"user":{"email":"a@b"},"access_token_chunks":2})", false},
      {R"([10,{"id":"u"},2])", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(read_stored_session_metadata(c.text).has_value(), c.ok) << c.text;
  auto bad = read_stored_session_metadata("[]");
  ASSERT_FALSE(bad);
  // The error text names the record type that failed, here StoredSessionMetadata.
  EXPECT_NE(bad.error().find("struct StoredSessionMetadata"), std::string::npos) << bad.error();
}

TEST(SessionRecords, UserOptionals) {
  // email and user_metadata may be null or missing, and both read as absent.
  auto user = read_auth_user(R"({"id":"u","email":null,"user_metadata":null})");
  ASSERT_TRUE(user);
  EXPECT_FALSE(user->email);
  EXPECT_FALSE(user->user_metadata);
  user = read_auth_user(kUser);
  ASSERT_TRUE(user);
  EXPECT_FALSE(user->email);
  // user_metadata accepts any JSON, an array here, and keeps it as given. email must be a string
  // or null, so 7 is refused.
  user = read_auth_user(R"({"id":"u","email":"e@x","user_metadata":[1,"a"]})");
  ASSERT_TRUE(user);
  EXPECT_EQ(user->email, "e@x");
  EXPECT_EQ(platform::json::dump(*user->user_metadata), R"([1,"a"])");
  EXPECT_FALSE(read_auth_user(R"({"id":"u","email":7})"));
  auto bad = read_auth_user("1");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().find("struct AuthUser"), std::string::npos);
}

TEST(SessionRecords, WritingKeepsDeclaredOrderAndNulls) {
  // Absent optionals are written as explicit nulls, and fields follow declared order rather than
  // alphabetical order.
  EXPECT_EQ(write_json(AuthUser{"u", std::nullopt, std::nullopt}), R"({"id":"u","email":null,"user_metadata":null})");
  StoredSessionMetadata metadata{1700000000, AuthUser{"u", "e@x", platform::json::Value::object()}, 3};
  EXPECT_EQ(write_json(metadata),
            R"({"expires_at":1700000000,"user":{"id":"u","email":"e@x","user_metadata":{}},"access_token_chunks":3})");
}

TEST(SessionRecords, SessionRoundTrip) {
  // Keys may come in any order. A user without email or user_metadata is still accepted.
  auto session = read_stored_session(
      R"({"user":{"id":"u","user_metadata":{"name":"N"}},"expires_at":5,"refresh_token":"r","access_token":"a"})");
  ASSERT_TRUE(session) << session.error();
  EXPECT_EQ(session->access_token, "a");
  EXPECT_EQ(session->refresh_token, "r");
  EXPECT_EQ(session->expires_at, 5u);
  // Writing and reading back gives a session equal to the first.
  auto again = read_stored_session(write_json(*session));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *session);
  // The user field is required, so a session without it is refused.
  auto bad = read_stored_session(R"({"access_token":"a","refresh_token":"r","expires_at":5})");
  ASSERT_FALSE(bad);
}

}  // namespace
