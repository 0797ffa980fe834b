// The main window's local pages in the real program, against local test
// servers, driven through WebKitWebDriver.
#include <gtest/gtest.h>

#include <thread>

#include "program.h"
#include "support/https_server.h"
#include "support/test_pki.h"
#include "webdriver.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

struct MainWindow {
  std::unique_ptr<Program> program;
  std::unique_ptr<WebDriver> driver;
};

// The program with its main window, pointed at the test server for both the
// service and the backend.
MainWindow start(const testsupport::HttpsServer& server) {
  MainWindow m;
  int port = free_port();
  ProgramOptions options;
  options.args.push_back("--automation");
  options.env = {
      {"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port)},
      {"VELTRIX_TEST_SERVICE_ORIGIN", server.origin()},
      {"VELTRIX_TEST_BACKEND_ORIGIN", server.origin()},
      {"VELTRIX_TEST_BACKEND_KEY", "test-publishable-key"},
      {"VELTRIX_TEST_EXTRA_CA_FILE", server.ca_file()},
      {"VELTRIX_TEST_TRUST_CERT", testsupport::test_pki().server_cert_file},
      {"VELTRIX_TEST_TRUST_HOST", "127.0.0.1"},
      {"VELTRIX_TEST_WINDOWS", R"([{"label":"veltrix","url":"index.html?view=main","title":"Veltrix"}])"},
  };
  m.program = std::make_unique<Program>(options);
  auto driver = WebDriver::attach(port, "veltrix-desktop");
  if (driver) m.driver = std::move(*driver);
  return m;
}

// Polls a script in the current window until it returns true.
bool wait_until(WebDriver& d, const std::string& script, std::chrono::milliseconds timeout = 15s) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    auto r = d.execute(script);
    if (r && *r == true) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

Outcome<std::string> element(WebDriver& d, const std::string& css) {
  auto r = d.request("POST", "/element", Json{{"using", "css selector"}, {"value", css}});
  if (!r) return std::unexpected(r.error());
  return r->begin()->get<std::string>();
}

Outcome<void> type_into(WebDriver& d, const std::string& css, const std::string& text) {
  auto id = element(d, css);
  if (!id) return std::unexpected(id.error());
  auto r = d.request("POST", "/element/" + *id + "/value", Json{{"text", text}});
  if (!r) return std::unexpected(r.error());
  return {};
}

Outcome<void> click(WebDriver& d, const std::string& css) {
  auto id = element(d, css);
  if (!id) return std::unexpected(id.error());
  auto r = d.request("POST", "/element/" + *id + "/click", Json::object());
  if (!r) return std::unexpected(r.error());
  return {};
}

std::string text_of(WebDriver& d, const std::string& css) {
  auto r = d.execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", Json::array({css}));
  return r && r->is_string() ? r->get<std::string>() : "";
}

// The main window's view, with the pet's activation decided so that no onboarding covers it.
void open_guest_page(WebDriver& d) {
  auto handle = d.window_with_label("veltrix");
  ASSERT_TRUE(handle) << handle.error();
  ASSERT_TRUE(d.switch_to(*handle));
  ASSERT_TRUE(wait_until(d, "return !!document.querySelector('.main-topbar');"));
  ASSERT_TRUE(d.execute("localStorage.setItem('veltrix.desktop.petActivation', 'disabled'); location.reload(); return true;"));
  ASSERT_TRUE(wait_until(d, "return !!document.querySelector('.main-topbar') && !document.querySelector('[role=dialog]');"));
}

TEST(MainViewTest, TheMainWindowShowsTheGuestPage) {
  testsupport::HttpsServer server;
  auto m = start(server);
  ASSERT_TRUE(m.driver) << m.program->stderr_text();
  auto& d = *m.driver;
  auto handle = d.window_with_label("veltrix");
  ASSERT_TRUE(handle) << handle.error();
  ASSERT_TRUE(d.switch_to(*handle));
  // First start: the pet's activation is undecided, so the onboarding asks.
  ASSERT_TRUE(wait_until(d, "return !!document.querySelector('.main-pet-onboarding');")) << m.program->stderr_text();
  EXPECT_EQ(*d.execute("return document.documentElement.dataset.window;"), "main");
  EXPECT_EQ(text_of(d, ".main-guest-hero h1"), "查询一个 USCIS Case");
  EXPECT_EQ(text_of(d, ".main-login-upgrade h2"), "登录后才进入案件管理");
  EXPECT_EQ(*d.execute("return document.querySelectorAll('.main-callout').length;"), 0);
  ASSERT_TRUE(click(d, ".main-onboarding-actions .main-button:not(.main-button--primary)"));
  ASSERT_TRUE(wait_until(d, "return !document.querySelector('[role=dialog]');"));
  EXPECT_EQ(*d.execute("return localStorage.getItem('veltrix.desktop.petActivation');"), "disabled");
  EXPECT_EQ(text_of(d, ".main-account .main-button:nth-of-type(2)"), "启用宠物助手");
}

TEST(MainViewTest, AGuestLookupShowsTheServicesAnswer) {
  testsupport::HttpsServer server;
  server.on("POST", "/api/lookup/v1/case-status",
            testsupport::Reply{200,
                               R"({"ok":true,"receiptNumber":"IOE0912345678","statusText":"Case Was Received",)"
                               R"("statusTextZh":"已收到案件","statusDetail":"We received your case.",)"
                               R"("statusDetailZh":"我们已收到您的案件。","statusCode":"received","checkedAt":null})",
                               "application/json",
                               {},
                               {},
                               {}});
  auto m = start(server);
  ASSERT_TRUE(m.driver) << m.program->stderr_text();
  auto& d = *m.driver;
  ASSERT_NO_FATAL_FAILURE(open_guest_page(d));
  ASSERT_TRUE(type_into(d, ".main-public-lookup input", " ioe-0912345678 "));
  EXPECT_EQ(*d.execute("return document.querySelector('.main-public-lookup input').value;"), " IOE-0912345678 ");
  ASSERT_TRUE(click(d, ".main-public-lookup button[type=submit]"));
  ASSERT_TRUE(wait_until(d, "return !!document.querySelector('.main-public-result');")) << text_of(d, ".main-error");
  EXPECT_EQ(text_of(d, ".main-public-result-title"), "已收到案件");
  EXPECT_EQ(text_of(d, ".main-public-result-english"), "Case Was Received");
  EXPECT_EQ(text_of(d, ".main-public-result-footer span"), "查询时间：暂无记录");
  EXPECT_EQ(*d.execute("return document.querySelector('.main-public-lookup input').value;"), "IOE0912345678");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, R"({"receiptNumber":"IOE0912345678"})");
}

TEST(MainViewTest, ALookupFailureShowsTheNativeText) {
  testsupport::HttpsServer server;
  server.on("POST", "/api/lookup/v1/case-status", testsupport::Reply{429, R"({"message":"slow down"})", "application/json", {}, {}, {}});
  auto m = start(server);
  ASSERT_TRUE(m.driver) << m.program->stderr_text();
  auto& d = *m.driver;
  ASSERT_NO_FATAL_FAILURE(open_guest_page(d));
  ASSERT_TRUE(type_into(d, ".main-public-lookup input", "IOE0912345678"));
  ASSERT_TRUE(click(d, ".main-public-lookup button[type=submit]"));
  ASSERT_TRUE(wait_until(d, "return !!document.querySelector('.main-content > .main-error');"));
  EXPECT_EQ(text_of(d, ".main-content > .main-error"), "查询过于频繁，请稍后再试。");
}

}  // namespace
}  // namespace e2e
