#pragma once

// Replies of a stand-in for the service, for tests that sign in and sync.

#include <string>
#include <utility>
#include <vector>

#include "support/https_server.h"

namespace e2e {

inline testsupport::Reply json_reply(std::string body) {
  testsupport::Reply r;
  r.body = std::move(body);
  return r;
}

// The service's answer: one case in the given status.
inline std::string one_case(const std::string& status) {
  return R"({"cases":[{"receiptNumber":"IOE1000000001","currentStatus":")" + status +
         R"(","lastChangedAt":"2026-12-01","isTerminal":false,"nickname":"n"}],)"
         R"("caseCount":1,"limit":1000,"offset":0,"hasMore":false})";
}

// The server answers a password sign-in of li@example.com, and lists one
// case in `status`.
inline void serve_account(testsupport::HttpsServer& server, const std::string& status) {
  server.on("POST", "/auth/v1/token",
            json_reply(R"({"access_token":"access-1","refresh_token":"refresh-1","expires_in":3600,)"
                       R"("user":{"id":"u-1","email":"li@example.com","user_metadata":{"full_name":"Li"}}})"));
  server.on("GET", "/api/desktop/v1/cases", json_reply(one_case(status)));
}

// The program's environment that points it at the server as its service and backend.
inline std::vector<std::pair<std::string, std::string>> served_by(const testsupport::HttpsServer& server) {
  return {{"VELTRIX_TEST_SERVICE_ORIGIN", server.origin()},
          {"VELTRIX_TEST_BACKEND_ORIGIN", server.origin()},
          {"VELTRIX_TEST_BACKEND_KEY", "sb_publishable_test0123456789abcdefghijklmnopq"},
          {"VELTRIX_TEST_EXTRA_CA_FILE", server.ca_file()}};
}

}  // namespace e2e
