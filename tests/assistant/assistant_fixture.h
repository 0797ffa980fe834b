#pragma once

// A stored session, a fixed clock and one loopback HTTPS server that stands
// in for both the hosted backend and the service's chat endpoint.

#include <gtest/gtest.h>

#include <string>

#include "assistant/assistant_client.h"
#include "auth/session_test_fixture.h"

namespace assistanttest {

using namespace sessiontest;

inline constexpr const char* kThreads = "/rest/v1/ai_threads";
inline constexpr const char* kMessages = "/rest/v1/ai_messages";
inline constexpr const char* kChat = "/api/chat";

class AssistantTest : public SessionTest {
 protected:
  veltrix::AssistantEndpoints endpoints(long timeout_secs = 5) const {
    const veltrix::HttpTrust trust{server.ca_file(), true};
    return {auth_endpoint(), {server.origin(), kBackendKey}, server.origin(), trust, timeout_secs};
  }

  // A session that needs no refresh, for the user "u-1".
  void sign_in(const std::string& access = "access-1") { store_session(session(kNow + 3600, access)); }

  // The headers every backend request carries.
  static void expect_backend_headers(const testsupport::RecordedRequest& req, const std::string& access = "access-1") {
    EXPECT_EQ(req.header("apikey"), kBackendKey) << req.target;
    EXPECT_EQ(req.header("Authorization"), "Bearer " + access) << req.target;
    EXPECT_EQ(req.header("User-Agent"), "Veltrix-Desktop/0.6.20") << req.target;
  }
};

inline std::string thread_read_target(const std::string& user = "u-1") {
  return std::string(kThreads) + "?select=id%2Ctitle&owner_user_id=eq." + user + "&order=updated_at.desc&limit=1";
}

inline std::string messages_read_target(const std::string& thread, const std::string& user = "u-1") {
  return std::string(kMessages) + "?select=id%2Crole%2Ccontent%2Ccreated_at&thread_id=eq." + thread +
         "&owner_user_id=eq." + user + "&order=created_at.asc";
}

}  // namespace assistanttest
