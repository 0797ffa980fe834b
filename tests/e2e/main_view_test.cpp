// The main window's local pages in the real program, against local test
// servers, driven through WebKitWebDriver.
#include <gtest/gtest.h>


#include "page_actions.h"
#include "program.h"
#include "support/https_server.h"
#include "webdriver.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Holds the launched program and the WebDriver session attached to it. `driver` stays null when
// attaching fails, so each test checks it first and prints the program's stderr.
struct MainWindow {
  std::unique_ptr<Program> program;
  std::unique_ptr<WebDriver> driver;
};

// The test compares this address exactly once the settings page's back link returns, so any change
// to its query makes that wait time out.
constexpr const char* MAIN_VIEW = "app://localhost/index.html?view=main";

// The program, pointed at the test server for both the service and the
// backend; its main window shows at start.
MainWindow start(const testsupport::HttpsServer& server) {
  MainWindow m;
  // One port serves both sides: it goes into WEBKIT_INSPECTOR_SERVER for the program and into
  // WebDriver::attach, so the driver finds the program's inspector.
  int port = free_port();
  ProgramOptions options;
  options.args.push_back("--automation");
  // The service and the backend share the server's single origin, so every route a test registers
  // answers either role. The server's CA file is passed so the program can reach it over HTTPS.
  options.env = {
      {"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port)},
      {"VELTRIX_TEST_SERVICE_ORIGIN", server.origin()},
      {"VELTRIX_TEST_BACKEND_ORIGIN", server.origin()},
      {"VELTRIX_TEST_BACKEND_KEY", "sb_publishable_e2e_key"},
      {"VELTRIX_TEST_EXTRA_CA_FILE", server.ca_file()},
  };
  m.program = std::make_unique<Program>(options);
  auto driver = WebDriver::attach(port, "veltrix-desktop");
  // A failed attach leaves `driver` empty instead of throwing, and the caller's ASSERT reports it
  // with the program's stderr.
  if (driver) m.driver = std::move(*driver);
  return m;
}

// The main window's view, with the pet's activation decided so that no onboarding covers it.
void open_guest_page(WebDriver& d) {
  auto handle = d.window_with_label("veltrix");
  ASSERT_TRUE(handle) << handle.error();
  ASSERT_TRUE(d.switch_to(*handle));
  // The first load must be up before the script below runs, since that script writes the
  // activation into this page's localStorage and then reloads.
  ASSERT_TRUE(wait_until(d, "return !!document.querySelector('.main-topbar');"));
  // The mark tells the reloaded page from the one before.
  ASSERT_TRUE(d.execute("window.__before_reload = true; localStorage.setItem('veltrix.desktop.petActivation', 'disabled');"
                        " location.reload(); return true;"));
  // Requiring the mark to be gone stops the old page's top bar from satisfying the wait. The
  // missing dialog shows that the stored 'disabled' kept the onboarding away.
  ASSERT_TRUE(wait_until(d, "return !window.__before_reload && !!document.querySelector('.main-topbar') &&"
                            " !document.querySelector('[role=dialog]');"));
}

// Only this test leaves the pet's activation unset, so only here is the onboarding expected.
// Choosing its non-primary button stores 'disabled', and the account bar then offers to enable the
// pet.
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
  // The guest page shows no callouts before any lookup.
  EXPECT_EQ(*d.execute("return document.querySelectorAll('.main-callout').length;"), 0);
  // `:not(.main-button--primary)` picks the onboarding's secondary action, the one that declines
  // the pet.
  ASSERT_TRUE(click(d, ".main-onboarding-actions .main-button:not(.main-button--primary)"));
  ASSERT_TRUE(wait_until(d, "return !document.querySelector('[role=dialog]');"));
  EXPECT_EQ(*d.execute("return localStorage.getItem('veltrix.desktop.petActivation');"), "disabled");
  EXPECT_EQ(text_of(d, ".main-account .main-button:nth-of-type(2)"), "启用宠物助手");
}

// The input upper-cases as the user types: " ioe-0912345678 " shows as " IOE-0912345678 " with
// spaces and hyphen kept. On submit the field and the request body both become "IOE0912345678",
// with the spaces and hyphen removed.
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
  // If no result appears, the failure message carries any error text the page showed instead.
  ASSERT_TRUE(wait_until(d, "return !!document.querySelector('.main-public-result');")) << text_of(d, ".main-error");
  EXPECT_EQ(text_of(d, ".main-public-result-title"), "已收到案件");
  EXPECT_EQ(text_of(d, ".main-public-result-english"), "Case Was Received");
  // The reply's `"checkedAt": null` is shown as the "no record" footer text rather than an empty
  // time.
  EXPECT_EQ(text_of(d, ".main-public-result-footer span"), "查询时间：暂无记录");
  EXPECT_EQ(*d.execute("return document.querySelector('.main-public-lookup input').value;"), "IOE0912345678");
  auto requests = server.requests();
  // Exactly one recorded request shows that the submit sent the lookup once, with no retry.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, R"({"receiptNumber":"IOE0912345678"})");
}

TEST(MainViewTest, ALookupFailureShowsTheNativeText) {
  testsupport::HttpsServer server;
  // A 429 reply whose body carries its own message; the test below expects the program's fixed
  // rate-limit sentence, not "slow down".
  server.on("POST", "/api/lookup/v1/case-status", testsupport::Reply{429, R"({"message":"slow down"})", "application/json", {}, {}, {}});
  auto m = start(server);
  ASSERT_TRUE(m.driver) << m.program->stderr_text();
  auto& d = *m.driver;
  ASSERT_NO_FATAL_FAILURE(open_guest_page(d));
  ASSERT_TRUE(type_into(d, ".main-public-lookup input", "IOE0912345678"));
  ASSERT_TRUE(click(d, ".main-public-lookup button[type=submit]"));
  // The selector `.main-content > .main-error` takes only an error placed directly in the content
  // area.
  ASSERT_TRUE(wait_until(d, "return !!document.querySelector('.main-content > .main-error');"));
  EXPECT_EQ(text_of(d, ".main-content > .main-error"), "查询过于频繁，请稍后再试。");
}

TEST(MainViewTest, APasswordSignInHandsTheSessionToTheWorkspace) {
  testsupport::HttpsServer server;
  server.on("POST", "/auth/v1/token",
            testsupport::Reply{200,
                               R"({"access_token":"acc-1","refresh_token":"ref-1","expires_in":3600,)"
                               R"("user":{"id":"u-1","email":"ada@example.org","user_metadata":{}}})",
                               "application/json",
                               {},
                               {},
                               {}});
  server.on("GET", "/desktop-session",
            testsupport::Reply{200, "<!doctype html><title>desktop-session</title><p>workspace</p>", "text/html", {}, {}, {}});
  auto m = start(server);
  ASSERT_TRUE(m.driver) << m.program->stderr_text();
  auto& d = *m.driver;
  ASSERT_NO_FATAL_FAILURE(open_guest_page(d));
  // The keyring outlives the program: sign out again whatever happens.
  struct SignOut {
    WebDriver& d;
    // The destructor also runs when an ASSERT returns early. It signs out only if the pet window
    // exists and switching to it succeeds.
    ~SignOut() {
      if (auto pet = d.window_with_label("pet"); pet && d.switch_to(*pet)) d.invoke("sign_out");
    }
  } sign_out{d};

  // The primary account button opens the login card; the settings test uses the first
  // `.main-button` of the same bar.
  ASSERT_TRUE(click(d, ".main-account .main-button--primary"));
  ASSERT_TRUE(wait_until(d, "return !!document.querySelector('.main-login-card');"));
  ASSERT_TRUE(type_into(d, ".main-login-form input[inputmode=email]", " ada@example.org "));
  ASSERT_TRUE(type_into(d, ".main-login-form input[type=password]", "pw"));
  // The hand-off card shows while the hand-off's navigation is under way,
  // when the driver's scripts wait for it: the page notes it as it appears,
  // in the local storage that the pet's page shares.
  ASSERT_TRUE(d.execute(R"JS(
    const note = () => {
      const line = document.querySelector('.main-workspace-handoff .main-handoff-line');
      if (line && !document.querySelector('[role=dialog]')) localStorage.setItem('e2e.handoff', line.textContent);
    };
    new MutationObserver(note).observe(document.body, { childList: true, subtree: true, characterData: true });
    return true;
  )JS"));
  // The submit comes only after the observer is in place, so the hand-off line is recorded from
  // its first mutation.
  ASSERT_TRUE(click_by_script(d, ".main-login-form button[type=submit]"));

  auto workspace = d.window_with_url(server.origin() + "/desktop-session");
  // On failure the message adds the current address and any login error, showing where the sign-in
  // stopped.
  ASSERT_TRUE(workspace) << workspace.error() << current_url(d) << text_of(d, ".main-error");
  ASSERT_TRUE(d.switch_to(*workspace));
  ASSERT_TRUE(wait_until(d, "return document.title === 'desktop-session';", 30s));
  std::vector<std::string> grants;
  for (const auto& request : server.requests()) {
    if (request.path == "/auth/v1/token") grants.push_back(request.target + " " + request.body);
  }
  EXPECT_EQ(grants, (std::vector<std::string>{R"(/auth/v1/token?grant_type=password {"email":"ada@example.org","password":"pw"})"}));
  auto pet = d.window_with_label("pet");
  ASSERT_TRUE(pet) << pet.error();
  // The stored note proves the hand-off line appeared, with no dialog over it, before the
  // workspace loaded.
  EXPECT_EQ(*d.execute("return localStorage.getItem('e2e.handoff');"), "正在打开完整的 Veltrix 工作台…");
}

TEST(MainViewTest, TheSettingsDialogAndTheSettingsPageComeAndGo) {
  testsupport::HttpsServer server;
  auto m = start(server);
  ASSERT_TRUE(m.driver) << m.program->stderr_text();
  auto& d = *m.driver;
  ASSERT_NO_FATAL_FAILURE(open_guest_page(d));
  // The top bar's button opens the settings as a dialog over the page.
  ASSERT_TRUE(click(d, ".main-account .main-button"));
  ASSERT_TRUE(wait_until(d, "return !!document.querySelector('.main-settings-dialog[role=dialog]');"));
  // Four pet choices are expected in the dialog.
  EXPECT_EQ(*d.execute("return document.querySelectorAll('.main-pet-choice').length;"), 4);
  ASSERT_TRUE(click(d, ".main-settings-dialog .main-close-button"));
  ASSERT_TRUE(wait_until(d, "return !document.querySelector('[role=dialog]');"));

  // The settings page, as the workspace's link opens it, returns by its back link.
  ASSERT_TRUE(d.execute("window.location.assign('veltrix-desktop://assistant/settings'); return true;"));
  ASSERT_TRUE(wait_until(d, "return !!document.querySelector('.main-assistant-settings-page');")) << current_url(d);
  // `return=local` records that the settings page was opened from the local main view, which is
  // where its back link then leads.
  EXPECT_EQ(current_url(d), "app://localhost/index.html?view=settings&v=0.6.20&return=local");
  EXPECT_EQ(*d.execute("return document.documentElement.dataset.window;"), "settings");
  EXPECT_EQ(text_of(d, ".main-return-link"), "← 返回 Veltrix");
  ASSERT_TRUE(click_by_script(d, ".main-return-link"));
  // Matching the exact main address together with the account bar keeps a half-loaded main page
  // from passing.
  ASSERT_TRUE(wait_until(d, std::string("return location.href === '") + MAIN_VIEW +
                                "' && !!document.querySelector('.main-topbar .main-account');"))
      << current_url(d);
}

}  // namespace
}  // namespace e2e
