// A page of another host framed in the service's workspace (an ad, a help
// widget, a payment form) acts for nobody: without the user's click it
// reaches neither the program nor the system's handlers, and it never
// replaces the workspace.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <thread>

#include "page_actions.h"
#include "framed_workspace.h"
#include "x11_input.h"
#include "x11_windows.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

TEST(HostileFrameTest, WithoutAClickAFramedPageReachesNothingAndReplacesNothing) {
  testsupport::HttpsServer server;
  serve_workspace(server, "/ad");
  serve_framed_ad(server);
  const std::string service = local_host_origin(server);
  auto r = start_with_workspace(server, service);
  ASSERT_TRUE(r.driver) << r.program->stderr_text();
  ASSERT_TRUE(signed_in_on_workspace(*r.driver, service));
  expect_framed_ad_reaches_nothing(r, server, service);
}

TEST(HostileFrameTest, AUsersClickInAFrameOpensItsLinkOnceAndTheFrameStays) {
  testsupport::HttpsServer server;
  serve_workspace(server, "/widget");
  const std::string service = local_host_origin(server), other = server.origin();
  // The button's one click asks for a program link and for several windows.
  server.on("GET", "/widget", html_reply(widget(
      {{"mail", R"(href="mailto:help@example.org?subject=Case")"},
       {"blank", R"(target="_blank" href="/help")"},
       {"many", R"(href="#")"},
       {"tel", R"(href="tel:+15550100")"}},
      R"(document.getElementById('many').addEventListener('click', (e) => {
        e.preventDefault();
        window.open('veltrix-desktop://auth/signout');
        window.open('file:///etc/hostname');
        for (let i = 0; i < 5; i++) window.open('/many/' + i);
      });)")));
  auto r = start_with_workspace(server, service);
  ASSERT_TRUE(r.driver) << r.program->stderr_text();
  auto& d = *r.driver;
  auto main = workspace_for_clicks(r, service);
  ASSERT_TRUE(main);
  const auto views = d.handles().size();

  ASSERT_TRUE(user_clicks(d, *main, "mail", 100, 25));
  EXPECT_EQ(r.system->opened(1), std::vector<std::string>{"mailto:help@example.org?subject=Case"});
  ASSERT_TRUE(user_clicks(d, *main, "blank", 100, 75));
  EXPECT_EQ(r.system->opened(2).back(), other + "/help");
  ASSERT_TRUE(user_clicks(d, *main, "many", 100, 125));
  ASSERT_TRUE(user_clicks(d, *main, "tel", 100, 175));
  // Of the button's requests, only the first that opens anything: one click, one window.
  EXPECT_EQ(handed_on_through(r, "tel:+15550100"),
            (std::vector<std::string>{"mailto:help@example.org?subject=Case", other + "/help", other + "/many/0",
                                      "tel:+15550100"}));

  // The frame is still the widget, and the page the workspace.
  ASSERT_TRUE(d.execute("document.getElementById('frame').contentWindow.postMessage('ping', '*'); return true;"));
  EXPECT_TRUE(wait_until(d, "return window.__messages.includes('pong');"));
  EXPECT_EQ(current_url(d), service + "/workspace");
  EXPECT_EQ(*d.execute("return window.__kept === true && document.title;"), "workspace");
  EXPECT_EQ(d.handles().size(), views);
  EXPECT_TRUE(signed_in_as(d, FRAMED_EMAIL));
}

TEST(HostileFrameTest, PressesMadeElsewhereLetOneClickOpenOneWindowAndTypedKeysAreNoPress) {
  testsupport::HttpsServer server;
  // Below the frame, a text field whose page opens a window on every key
  // typed into it.
  serve_workspace(server, "/widget", R"(
    <input id="field" style="position:fixed;left:20px;top:340px;width:300px;height:30px">
    <script>
      const field = document.getElementById('field');
      field.addEventListener('focus', () => window.__messages.push('focus:field'));
      field.addEventListener('keydown', (e) => {
        window.__messages.push('key:' + e.key);
        window.open(window.__other + '/typed/' + e.key);
      });
    </script>)");
  const std::string service = local_host_origin(server), other = server.origin();
  server.on("GET", "/widget", html_reply(widget(
      {{"four", R"(href="#")"}, {"first", R"(target="_blank" href="/first")"},
       {"second", R"(target="_blank" href="/second")"}},
      R"(document.getElementById('four').addEventListener('click', (e) => {
        e.preventDefault();
        for (let i = 0; i < 4; i++) window.open('/four/' + i);
      });)")));
  auto r = start_with_workspace(server, service);
  ASSERT_TRUE(r.driver) << r.program->stderr_text();
  auto& d = *r.driver;
  auto main = workspace_for_clicks(r, service);
  ASSERT_TRUE(main);
  ASSERT_TRUE(d.execute("window.__other = arguments[0]; return true;", Json::array({other})));

  // The button's one click opens one of its four windows.
  ASSERT_TRUE(user_clicks(d, *main, "four", 100, 25));
  // Return and space typed into the text field are text, not presses.
  ASSERT_TRUE(d.execute("document.getElementById('field').focus(); return true;"));
  ASSERT_TRUE(wait_until(d, "return window.__messages.includes('focus:field');"));
  for (unsigned long key : {XK_Return, XK_space, XK_Return}) press_key(key);
  ASSERT_TRUE(wait_until(d, "return window.__messages.filter((m) => m.startsWith('key:')).length === 3;"));
  // Three clicks on the empty area of the page before the button's click
  // do not let it open more.
  ASSERT_TRUE(d.execute("window.__messages.length = 0; return true;"));
  for (int i = 0; i < 3; ++i) click_at(main->x + 400, main->y + 500 + i);
  ASSERT_TRUE(user_clicks(d, *main, "four", 100, 25));
  // Two separate clicks on two links each open their own.
  ASSERT_TRUE(user_clicks(d, *main, "first", 100, 75));
  ASSERT_TRUE(user_clicks(d, *main, "second", 100, 125));
  EXPECT_EQ(handed_on_through(r, other + "/second"),
            (std::vector<std::string>{other + "/four/0", other + "/four/0", other + "/first", other + "/second"}));
  EXPECT_EQ(current_url(d), service + "/workspace");
}

}  // namespace
}  // namespace e2e
