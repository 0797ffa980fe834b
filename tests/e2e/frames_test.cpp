// The main window's rule holds for its top-level page only: a service page's
// frames load as the page asks, whatever their host or scheme, and links of
// schemes the window cannot show go to the system while the page stays.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "page_actions.h"
#include "workspace_program.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

testsupport::Reply reply(const std::string& type, const std::string& body) {
  return testsupport::Reply{200, body, type, {}, {}, {}};
}
testsupport::Reply html(const std::string& body) { return reply("text/html", body); }

TEST(FramesTest, ACrossHostFrameLoadsAndOnlyTheTopLevelPageIsHeldToTheRule) {
  testsupport::HttpsServer server;
  const std::string frames = server.origin();  // 127.0.0.1: neither the service's host nor "localhost"
  const std::string service = local_host_origin(server);
  server.on("GET", "/workspace", html(R"(<!doctype html><title>workspace</title><body>
    <script>window.__frames = []; addEventListener('message', (e) => window.__frames.push(e.data));</script>
    <iframe src=")" + frames + R"(/widget?first"></iframe><iframe id="later"></iframe>
    <form id="pay" method="post" action=")" + frames + R"(/pay"><input name="amount" value="1"></form>)"));
  server.on("GET", "/widget", html("<!doctype html><title>widget</title><script>parent.postMessage(location.search, '*');</script>"));
  auto r = start_with_workspace(server, service);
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
  auto r = start_with_workspace(server, server.origin());
  ASSERT_TRUE(r.driver) << r.program->stderr_text();
  auto& d = *r.driver;
  // Off the local main view first, so that signing in hands nothing to the workspace.
  const std::string main = main_window(d);
  ASSERT_TRUE(open_in(d, main, server.origin() + "/start", "start"));
  ASSERT_TRUE(sign_in(d, "frames@example.org"));

  ASSERT_TRUE(open_in(d, main, server.origin() + "/frames", "frames"));
  // The page's own mail link comes after its frames, and is the only one handed on.
  ASSERT_TRUE(click_by_script(d, "#mail"));
  EXPECT_EQ(r.system->opened(1), std::vector<std::string>{"mailto:top@example.org"});
  EXPECT_EQ(current_url(d), server.origin() + "/frames");
  EXPECT_TRUE(signed_in_as(d, "frames@example.org"));
}

TEST(FramesTest, MailAndPhoneLinksGoToTheSystemAndTheWorkspaceStays) {
  testsupport::HttpsServer server;
  server.on("GET", "/contact", html(R"(<!doctype html><title>contact</title><body>
    <script>window.__kept = true;</script>
    <a id="sms" href="sms:+15551234567">text</a>
    <a id="mail" href="mailto:help@example.org?subject=Case%20help">mail</a>
    <a id="tel" href="tel:+15551234567">call</a>)"));
  auto r = start_with_workspace(server, server.origin());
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
