// A page of another host framed in the service's workspace (an ad, a help
// widget, a payment form) acts for nobody: without the user's click it
// reaches neither the program nor the system's handlers, and it never
// replaces the workspace.
#include <gtest/gtest.h>

#include <thread>

#include "page_actions.h"
#include "workspace_program.h"
#include "x11_input.h"
#include "x11_windows.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* EMAIL = "framed@example.org";

// The server as backend and service: it signs the user in, and its
// workspace frames the page at `frame_path` of the other host, at the top
// left, and keeps the messages of its frames.
void serve_workspace(testsupport::HttpsServer& server, const std::string& frame_path) {
  server.on("POST", "/auth/v1/token",
            testsupport::Reply{200,
                               R"({"access_token":"acc-1","refresh_token":"ref-1","expires_in":3600,)"
                               R"("user":{"id":"u-1","email":"framed@example.org","user_metadata":{}}})",
                               "application/json", {}, {}, {}});
  server.on("GET", "/start", html_reply("<!doctype html><title>start</title>"));
  server.on("GET", "/workspace", html_reply(R"(<!doctype html><title>workspace</title><body style="margin:0">
    <script>window.__kept = true; window.__messages = [];
      addEventListener('message', (e) => window.__messages.push(e.data));</script>
    <iframe id="frame" src=")" + server.origin() + frame_path +
                                            R"(" style="position:fixed;left:0;top:0;width:600px;height:300px;border:0">
    </iframe>)"));
}

// Signed in on the main window's workspace, with the driver there.
testing::AssertionResult signed_in_on_workspace(WebDriver& d, const std::string& service) {
  const std::string main = main_window(d);
  // Off the local main view first, so that signing in hands nothing to the workspace.
  if (auto r = open_in(d, main, service + "/start", "start"); !r) return r;
  if (auto r = sign_in(d, EMAIL); !r) return r;
  return open_in(d, main, service + "/workspace", "workspace");
}

TEST(HostileFrameTest, WithoutAClickAFramedPageReachesNothingAndReplacesNothing) {
  testsupport::HttpsServer server;
  serve_workspace(server, "/ad");
  const std::string service = local_host_origin(server), other = server.origin();
  // Frames of its own that are sent on to a program link and a mail address.
  for (const auto& [path, to] : {std::pair{"/to-signout", "veltrix-desktop://auth/signout"},
                                 std::pair{"/to-mail", "mailto:redirected@example.org"}}) {
    server.on("GET", path, testsupport::Reply{302, "", "text/plain", {{"Location", to}}, {}, {}});
  }
  // Once its frames have been sent on (the test says when) and 300 ms have passed, with nobody clicking.
  server.on("GET", "/ad", html_reply(R"(<!doctype html><title>ad</title><body>
    <a id="top" target="_top" href="veltrix-desktop://auth/signout">top</a>
    <a id="blank" target="_blank" href="/blank-by-script">blank</a>
    <a id="mail" target="_blank" href="mailto:blank@example.org">mail</a>
    <form id="form" target="_top" method="get" action="veltrix-desktop://auth/signout"></form>
    <script>
    for (const src of ['/to-signout', '/to-mail']) {
      const f = document.createElement('iframe');
      f.src = src;
      document.body.appendChild(f);
    }
    const go = new Promise((r) => addEventListener('message', (e) => { if (e.data === 'go') r(); }));
    go.then(() => new Promise((r) => setTimeout(r, 300))).then(() => {
      window.open('veltrix-desktop://auth/signout');
      window.open('veltrix-desktop://auth/signout', '_top');
      window.open('data:text/html,<title>top</title>', '_top');
      try { top.location = 'veltrix-desktop://auth/signout'; } catch (e) {}
      document.getElementById('form').submit();
      document.getElementById('top').click();
      for (let i = 0; i < 25; i++) window.open('/flood/' + i);
      window.open('mailto:flood@example.org');
      window.open('tel:+15550100');
      window.open('data:text/html,<title>data</title>');
      window.open(URL.createObjectURL(new Blob(['<title>blob</title>'], { type: 'text/html' })));
      window.open('file:///etc/hostname');
      window.open('about:blank#replaced');
      document.getElementById('blank').click();
      document.getElementById('mail').click();
      parent.postMessage('done', '*');
    });</script>)"));
  auto r = start_with_workspace(server, service);
  ASSERT_TRUE(r.driver) << r.program->stderr_text();
  auto& d = *r.driver;
  const auto views = d.handles().size();
  ASSERT_TRUE(signed_in_on_workspace(d, service));
  for (auto until = std::chrono::steady_clock::now() + 20s;;) {
    int sent_on = 0;
    for (const auto& request : server.requests()) sent_on += request.path.starts_with("/to-");
    if (sent_on == 2) break;
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "the ad's frames did not load";
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(d.execute("document.getElementById('frame').contentWindow.postMessage('go', '*'); return true;"));
  ASSERT_TRUE(wait_until(d, "return window.__messages.includes('done');", 20s))
      << current_url(d) << " " << d.execute("return JSON.stringify(window.__messages);").value_or(Json());

  // The workspace's own navigation to another host comes after all of that:
  // the system's handler gets it alone.
  ASSERT_TRUE(d.execute("window.location.assign(arguments[0]); return true;", Json::array({other + "/after"})));
  EXPECT_EQ(handed_on_through(r, other + "/after"), std::vector<std::string>{other + "/after"});
  EXPECT_EQ(current_url(d), service + "/workspace");
  EXPECT_EQ(*d.execute("return window.__kept === true && document.title;"), "workspace");
  EXPECT_EQ(d.handles().size(), views) << "a window was opened";
  EXPECT_TRUE(signed_in_as(d, EMAIL));
  for (const auto& request : server.requests()) EXPECT_FALSE(request.path.starts_with("/flood/")) << request.path;
}

// Clicks with the pointer, as a user does, at (x, y) of the main window's
// page, on the framed element `id`, once the frame has seen the pointer
// there; the frame tells its page of both.
testing::AssertionResult user_clicks(WebDriver& d, const XWindow& main, const std::string& id, int x, int y) {
  const std::string seen = "return window.__messages.includes('";
  move_pointer(main.x + x - 1, main.y + y);
  move_pointer(main.x + x, main.y + y);
  if (!wait_until(d, seen + "over:" + id + "');")) return testing::AssertionFailure() << id << ": no pointer";
  click_at(main.x + x, main.y + y);
  if (!wait_until(d, seen + "click:" + id + "');")) return testing::AssertionFailure() << id << ": no click";
  return testing::AssertionSuccess();
}

// A framed widget of another host: each link a 200 x 50 block, one below the other.
std::string widget(const std::vector<std::pair<std::string, std::string>>& links, const std::string& script = "") {
  std::string out = R"(<!doctype html><title>widget</title><body style="margin:0"><style>
    a, button { display: block; box-sizing: border-box; width: 200px; height: 50px; margin: 0; }</style>)";
  for (const auto& [id, attributes] : links) out += "<a id=\"" + id + "\" " + attributes + ">" + id + "</a>";
  return out + R"(<script>
    for (const e of document.querySelectorAll('a')) {
      e.addEventListener('pointermove', () => parent.postMessage('over:' + e.id, '*'));
      e.addEventListener('click', () => parent.postMessage('click:' + e.id, '*'));
    }
    addEventListener('message', (e) => { if (e.data === 'ping') parent.postMessage('pong', '*'); });
    )" + script + "</script>";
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
  ASSERT_TRUE(d.close_window());  // the session's own view would lie over the main window
  ASSERT_TRUE(signed_in_on_workspace(d, service));
  const auto views = d.handles().size();
  auto main = wait_for_window(r.program->pid(), "Veltrix", [](const XWindow& w) { return w.mapped; });
  ASSERT_TRUE(main);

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
  EXPECT_TRUE(signed_in_as(d, EMAIL));
}

}  // namespace
}  // namespace e2e
