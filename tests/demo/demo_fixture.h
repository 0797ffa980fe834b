#pragma once

// Each test starts its own demo service (free ports, a fresh data folder)
// and gives the program's code an in-memory credential store.

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth/auth_requests.h"
#include "auth/credential_entry.h"
#include "auth/password_sign_in.h"
#include "auth/stored_session.h"
#include "platform/credentials/memory_store.h"
#include "support/demo_service.h"
#include "sync/case_list.h"

namespace demotest {
using namespace veltrix;
using Json = nlohmann::json;

struct Account {
  const char* email;
  const char* password;
};
// The demo accounts as the demo script prints them.
inline constexpr Account MEI{"mei.chen@demo.veltrix.test", "demo-mei-2026"};
inline constexpr Account DANIEL{"daniel.ruiz@demo.veltrix.test", "demo-daniel-2026"};
inline constexpr const char* MOVING_CASE = "MSC2490012345";

class DemoTest : public ::testing::Test {
 protected:
  std::shared_ptr<platform::credentials::MemoryStore> store = std::make_shared<platform::credentials::MemoryStore>();
  std::unique_ptr<testsupport::DemoService> service;

  void SetUp() override {
    install_credential_store_for_tests(store);
    service = std::make_unique<testsupport::DemoService>(VELTRIX_DEMO_SERVICE_PATH, service_args());
  }
  void TearDown() override { install_credential_store_for_tests(nullptr); }
  virtual std::vector<std::string> service_args() const { return {}; }

  HttpTrust trust() const { return {service->ca_file(), true}; }
  AuthEndpoint auth() const { return {{service->backend_origin(), service->key()}, trust(), 10}; }
  ServiceTarget cases_service(long timeout = 10) const { return {service->service_origin(), trust(), timeout}; }
  CaseListEndpoints case_endpoints() const { return {auth(), cases_service()}; }

  // Signs in through the program's own command body; the session is stored.
  Outcome<AuthStatus> sign_in(const Account& a) {
    return sign_in_with_password(a.email, a.password, [](std::string_view, const platform::json::Value&) {
      return Outcome<void>{};
    }, auth());
  }
  StoredSession signed_in(const Account& a) {
    auto status = sign_in(a);
    EXPECT_TRUE(status) << (status ? "" : status.error());
    auto session = load_stored_session();
    EXPECT_TRUE(session && *session);
    return session && *session ? **session : StoredSession{};
  }

  // Raw clients that trust the service's CA.
  std::unique_ptr<httplib::Client> client(const std::string& origin) const {
    auto c = std::make_unique<httplib::Client>(origin);
    c->set_ca_cert_path(service->ca_file().c_str());
    c->enable_server_certificate_verification(true);
    c->set_read_timeout(10, 0);
    return c;
  }
  std::unique_ptr<httplib::Client> backend() const { return client(service->backend_origin()); }
  std::unique_ptr<httplib::Client> web() const { return client(service->service_origin()); }

  // The headers of a backend call for the session's user.
  httplib::Headers as_user(const StoredSession& s) const {
    return {{"apikey", service->key()}, {"Authorization", "Bearer " + s.access_token}};
  }
};

}  // namespace demotest
