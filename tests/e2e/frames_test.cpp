// The main window's rule holds for its top-level page only: a service page's
// frames load as the page asks, whatever their host or scheme, and links of
// schemes the window cannot show go to the system while the page stays.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "page_actions.h"
#include "program.h"
#include "recording_browser.h"
#include "support/https_server.h"
#include "support/test_pki.h"
#include "webdriver.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

testsupport::Reply reply(const std::string& type, const std::string& body) {
  return testsupport::Reply{200, body, type, {}, {}, {}};
}
testsupport::Reply html(const std::string& body) { return reply("text/html", body); }

struct Running {
  std::unique_ptr<Program> program;
  std::unique_ptr<RecordingBrowser> system;  // the system's handler of web, mail, phone and text links
  std::unique_ptr<WebDriver> driver;
};

// The program against the test server as its backend and, at `service_origin`,
// its service. Frames of "127.0.0.1" are trusted, as the main window's own
// pages are through the test CA.
Running start(const testsupport::HttpsServer& server, const std::string& service_origin) {
  Running r;
  int port = free_port();
  r.program = std::make_unique<Program>(ProgramOptions{
      .args = {"--automation"},
      .env = {{"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port)},
              {"VELTRIX_TEST_SERVICE_ORIGIN", service_origin},
              {"VELTRIX_TEST_BACKEND_ORIGIN", server.origin()},
              {"VELTRIX_TEST_BACKEND_KEY", "sb_publishable_e2e_key"},
              {"VELTRIX_TEST_EXTRA_CA_FILE", server.ca_file()},
              {"VELTRIX_TEST_TRUST_CERT", testsupport::test_pki().server_cert_file},
              {"VELTRIX_TEST_TRUST_HOST", "127.0.0.1"}},
      .root = {},
      .unset = {}});
  r.system = std::make_unique<RecordingBrowser>(*r.program, std::vector<std::string>{"http", "https", "mailto", "tel", "sms"});
  auto driver = WebDriver::attach(port, "veltrix-desktop");
  if (driver) r.driver = std::move(*driver);
  return r;
}

// The main window, while it shows a local page.
std::string main_window(WebDriver& d) {
  auto main = d.window_with_label("veltrix");
  EXPECT_TRUE(main) << main.error();
  return main ? *main : "";
}

// The main window (by its handle) on a page, reached by the page's own navigation.
testing::AssertionResult open_in(WebDriver& d, const std::string& main, const std::string& url,
                                 const std::string& title) {
  if (auto switched = d.switch_to(main); !switched) return testing::AssertionFailure() << switched.error();
  if (!d.execute("window.location.assign(arguments[0]); return true;", Json::array({url}))) {
    return testing::AssertionFailure() << "could not navigate";
  }
  for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
    auto done = d.execute("return document.title === arguments[0] && document.readyState === 'complete';",
                          Json::array({title}));
    if (done && *done == true) return testing::AssertionSuccess();
    std::this_thread::sleep_for(100ms);
  }
  return testing::AssertionFailure() << url << " did not load; the window shows " << current_url(d);
}

TEST(FramesTest, ACrossHostFrameLoadsAndOnlyTheTopLevelPageIsHeldToTheRule) {
  testsupport::HttpsServer server;
  const std::string frames = server.origin();  // 127.0.0.1: neither the service's host nor "localhost"
  const std::string service = "https://localhost:" + std::to_string(server.port());
  server.on("GET", "/workspace", html(R"(<!doctype html><title>workspace</title><body>
    <script>window.__frames = []; addEventListener('message', (e) => window.__frames.push(e.data));</script>
    <iframe src=")" + frames + R"(/widget?first"></iframe><iframe id="later"></iframe>
    <form id="pay" method="post" action=")" + frames + R"(/pay"><input name="amount" value="1"></form>)"));
  server.on("GET", "/widget", html("<!doctype html><title>widget</title><script>parent.postMessage(location.search, '*');</script>"));
  auto r = start(server, service);
  ASSERT_TRUE(r.driver) << r.program->stderr_text();
  auto& d = *r.driver;
  ASSERT_TRUE(open_in(d, main_window(d), service + "/workspace", "workspace"));

  // A frame in the page, and one the page navigates later.
  EXPECT_TRUE(wait_until(d, "return window.__frames.includes('?first');", 20s)) << *d.execute("return window.__frames;");
  ASSERT_TRUE(d.execute("document.getElementById('later').src = arguments[0]; return true;",
                        Json::array({frames + "/widget?later"})));
  EXPECT_TRUE(wait_until(d, "return window.__frames.includes('?later');", 20s)) << *d.execute("return window.__frames;");

  // The top-level page posting to that host: the browser gets the address,
  // the host gets nothing, and it is the first the browser was given.
  ASSERT_TRUE(d.execute("document.getElementById('pay').submit(); return true;"));
  EXPECT_EQ(r.system->opened(1), std::vector<std::string>{frames + "/pay"});
  for (const auto& request : server.requests()) EXPECT_NE(request.path, "/pay");
  EXPECT_EQ(current_url(d), service + "/workspace");
  EXPECT_EQ(*d.execute("return window.__frames.length;"), 2);
}

TEST(FramesTest, FramesOfProgramAndMailLinksDoNothing) {
  testsupport::HttpsServer server;
  server.on("POST", "/auth/v1/token", reply("application/json", R"({"access_token":"acc-1","refresh_token":"ref-1",)"
                                                                R"("expires_in":3600,"user":{"id":"u-1",)"
                                                                R"("email":"frames@example.org","user_metadata":{}}})"));
  server.on("GET", "/start", html("<!doctype html><title>start</title>"));
  server.on("GET", "/frames", html(R"(<!doctype html><title>frames</title><body>
    <iframe src="veltrix-desktop://auth/signout"></iframe><iframe src="mailto:frame@example.org"></iframe>
    <a id="mail" href="mailto:top@example.org">mail</a>)"));
  auto r = start(server, server.origin());
  ASSERT_TRUE(r.driver) << r.program->stderr_text();
  auto& d = *r.driver;
  // Off the local main view first, so that signing in hands nothing to the workspace.
  const std::string main = main_window(d);
  ASSERT_TRUE(open_in(d, main, server.origin() + "/start", "start"));
  auto pet = d.window_with_label("pet");
  ASSERT_TRUE(pet) << pet.error();
  ASSERT_TRUE(d.switch_to(*pet));
  auto signed_in = d.invoke("sign_in_with_password", {{"email", "frames@example.org"}, {"password", "pw"}});
  ASSERT_TRUE(signed_in.contains("ok")) << signed_in;

  ASSERT_TRUE(open_in(d, main, server.origin() + "/frames", "frames"));
  // The page's own mail link comes after its frames, and is the only one handed on.
  ASSERT_TRUE(click_by_script(d, "#mail"));
  EXPECT_EQ(r.system->opened(1), std::vector<std::string>{"mailto:top@example.org"});
  EXPECT_EQ(current_url(d), server.origin() + "/frames");
  ASSERT_TRUE(d.switch_to(*pet));
  EXPECT_EQ(d.invoke("get_auth_status"),
            (Json{{"ok", {{"authenticated", true}, {"email", "frames@example.org"}, {"displayName", "frames"}}}}));
}

TEST(FramesTest, MailAndPhoneLinksGoToTheSystemAndTheWorkspaceStays) {
  testsupport::HttpsServer server;
  server.on("GET", "/contact", html(R"(<!doctype html><title>contact</title><body>
    <script>window.__kept = true;</script>
    <a id="sms" href="sms:+15551234567">text</a>
    <a id="mail" href="mailto:help@example.org?subject=Case%20help">mail</a>
    <a id="tel" href="tel:+15551234567">call</a>)"));
  auto r = start(server, server.origin());
  ASSERT_TRUE(r.driver) << r.program->stderr_text();
  auto& d = *r.driver;
  ASSERT_TRUE(open_in(d, main_window(d), server.origin() + "/contact", "contact"));

  // "sms" is outside the opener's URL scope: not opened, and not loaded either.
  ASSERT_TRUE(click_by_script(d, "#sms"));
  ASSERT_TRUE(click_by_script(d, "#mail"));
  EXPECT_EQ(r.system->opened(1), std::vector<std::string>{"mailto:help@example.org?subject=Case%20help"});
  ASSERT_TRUE(click_by_script(d, "#tel"));
  EXPECT_EQ(r.system->opened(2),
            (std::vector<std::string>{"mailto:help@example.org?subject=Case%20help", "tel:+15551234567"}));
  EXPECT_EQ(current_url(d), server.origin() + "/contact");
  EXPECT_EQ(*d.execute("return window.__kept === true && document.title;"), "contact");
}

}  // namespace
}  // namespace e2e
