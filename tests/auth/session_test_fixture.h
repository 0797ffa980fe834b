#pragma once

// A fixture for code that needs a stored session: an in-memory credential
// store, a fixed clock and a loopback HTTPS server standing in for the
// hosted backend (and, in sync tests, the service).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "auth/auth_requests.h"
#include "auth/credential_entry.h"
#include "auth/stored_session.h"
#include "platform/clock/clock.h"
#include "platform/credentials/memory_store.h"
#include "support/https_server.h"

namespace sessiontest {
using namespace veltrix;

inline constexpr const char* kBackendKey = "sb_publishable_test0123456789abcdefghijklmnopq";
inline constexpr std::uint64_t kNow = 1'700'000'000;
inline constexpr const char* kTokenPath = "/auth/v1/token";

inline testsupport::Reply reply(int status, std::string body, std::string content_type = "application/json") {
  testsupport::Reply r;
  r.status = status;
  r.body = std::move(body);
  r.content_type = std::move(content_type);
  return r;
}

// A token reply; `extra` is spliced in before "user" (for example "\"expires_in\":600,").
inline std::string token_reply(const std::string& access, const std::string& refresh, const std::string& extra = "",
                               const std::string& user = R"({"id":"u-2","email":"new@example.com","user_metadata":{"full_name":"New Name"}})") {
  return R"({"access_token":")" + access + R"(","refresh_token":")" + refresh + R"(",)" + extra + R"("user":)" + user +
         "}";
}

// A token grant as the backend must receive it: POST to the grant's address
// with the key, JSON body, the program's user agent and no Authorization.
inline void expect_token_grant(const testsupport::RecordedRequest& req, const std::string& grant_type,
                               const std::string& key, const std::string& body) {
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/auth/v1/token?grant_type=" + grant_type);
  EXPECT_EQ(req.header("apikey"), key);
  EXPECT_FALSE(req.has_header("Authorization"));
  EXPECT_EQ(req.header("User-Agent"), "Veltrix-Desktop/0.6.20");
  EXPECT_EQ(req.header("Content-Type"), "application/json");
  EXPECT_EQ(req.body, body);
}

class SessionTest : public ::testing::Test {
 protected:
  std::shared_ptr<platform::credentials::MemoryStore> store = std::make_shared<platform::credentials::MemoryStore>();
  testsupport::HttpsServer server;

  void SetUp() override {
    install_credential_store_for_tests(store);
    set_now(static_cast<std::int64_t>(kNow));
  }
  void TearDown() override { platform::clock::set_for_tests(std::nullopt); }

  static void set_now(std::int64_t unix_secs) {
    platform::clock::set_for_tests(platform::clock::TimePoint(std::chrono::seconds(unix_secs)));
  }

  AuthEndpoint auth_endpoint(long timeout_secs = 5) const {
    return {{server.origin(), kBackendKey}, HttpTrust{server.ca_file(), true}, timeout_secs};
  }

  static StoredSession session(std::uint64_t expires_at, std::string access = "access-1",
                               std::string refresh = "refresh-1") {
    StoredSession s;
    s.access_token = std::move(access);
    s.refresh_token = std::move(refresh);
    s.expires_at = expires_at;
    s.user.id = "u-1";
    s.user.email = "old@example.com";
    s.user.user_metadata = platform::json::Value::object();
    return s;
  }

  void store_session(const StoredSession& s) {
    auto saved = save_stored_session(s);
    ASSERT_TRUE(saved) << saved.error();
  }

  std::optional<StoredSession> stored() {
    auto loaded = load_stored_session();
    EXPECT_TRUE(loaded) << loaded.error();
    return loaded ? *loaded : std::nullopt;
  }

  void put_entry(std::string user, std::string value) {
    store->put({std::string(CREDENTIAL_SERVICE), std::move(user)}, std::move(value));
  }
  bool has_entry(std::string user) const {
    return store->get({std::string(CREDENTIAL_SERVICE), std::move(user)}).has_value();
  }
};

}  // namespace sessiontest
