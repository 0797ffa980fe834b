/*
 * Sets up the pages and helpers that the framed-download tests share. serve_workspace registers a
 * token endpoint, a start page and a workspace page that frames a path of server.origin() and
 * records every message it receives in window.__messages, while widget builds the framed page,
 * whose 200 × 50 links post 'over:' and 'click:' messages to that list. workspace_for_clicks
 * closes the first view, signs in from the start page and opens the workspace, then returns the
 * main window's X geometry. user_clicks adds each point to that geometry and uses the recorded
 * messages to confirm that the pointer really reached the element. serve_framed_ad and
 * expect_framed_ad_reaches_nothing are a pair: the second waits for the first's redirecting frames
 * to load, then sends 'go' and checks what came of it.
 */
#include "framed_workspace.h"

#include <thread>

#include "page_actions.h"
#include "x11_input.h"

namespace e2e {

using namespace std::chrono_literals;

// Any token request gets the same tokens and user, with an expiry of 3600 s. The workspace sets
// __kept, so a later check can show that the page was never reloaded.
void serve_workspace(testsupport::HttpsServer& server, const std::string& frame_path, const std::string& more) {
  server.on("POST", "/auth/v1/token",
            testsupport::Reply{200,
                               R"({"access_token":"acc-1","refresh_token":"ref-1","expires_in":3600,)"
                               R"("user":{"id":"u-1","email":"framed@example.org","user_metadata":{}}})",
                               "application/json", {}, {}, {}});
  server.on("GET", "/start", html_reply("<!doctype html><title>start</title>"));
  // The frame is fixed at the top left, 600 × 300 with no border. `more` is appended after it, so
  // the extra buttons of a test can sit below it.
  server.on("GET", "/workspace", html_reply(R"(<!doctype html><title>workspace</title><body style="margin:0">
    <script>window.__kept = true; window.__messages = [];
      addEventListener('message', (e) => window.__messages.push(e.data));</script>
    <iframe id="frame" src=")" + server.origin() + frame_path +
                                            R"(" style="position:fixed;left:0;top:0;width:600px;height:300px;border:0">
    </iframe>)" + more));
}

testing::AssertionResult signed_in_on_workspace(WebDriver& d, const std::string& service) {
  const std::string main = main_window(d);
  // Off the local main view first, so that signing in hands nothing to the workspace.
  if (auto r = open_in(d, main, service + "/start", "start"); !r) return r;
  // Each step returns its failure at once, so the message names the first step that went wrong.
  if (auto r = sign_in(d, FRAMED_EMAIL); !r) return r;
  return open_in(d, main, service + "/workspace", "workspace");
}

// Closes the current view first, so that only the main window is left. A failed close or sign-in
// is recorded as a non-fatal failure and gives nullopt.
std::optional<XWindow> workspace_for_clicks(const WorkspaceProgram& r, const std::string& service) {
  if (!r.driver) return std::nullopt;
  auto& d = *r.driver;
  if (auto closed = d.close_window(); !closed) {
    ADD_FAILURE() << closed.error();
    return std::nullopt;
  }
  if (auto signed_in = signed_in_on_workspace(d, service); !signed_in) {
    ADD_FAILURE() << signed_in.message();
    return std::nullopt;
  }
  // The geometry of the program's mapped window whose title matches. user_clicks and the tests
  // offset their points by this geometry.
  return wait_for_window(r.program->pid(), "Veltrix", [](const XWindow& w) { return w.mapped; });
}

// Serves an ad that tries many ways out of its frame: program links, mail and tel addresses, data,
// blob and file addresses, top navigations, a form and a flood of window.open calls. It does
// nothing until the test posts 'go'.
void serve_framed_ad(testsupport::HttpsServer& server) {
  // Frames of its own that are sent on to a program link and a mail address.
  for (const auto& [path, to] : {std::pair{"/to-signout", "veltrix-desktop://auth/signout"},
                                 std::pair{"/to-mail", "mailto:redirected@example.org"}}) {
    // A 302 with an empty body, so the frame itself is sent on to the other scheme.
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
}

void expect_framed_ad_reaches_nothing(const WorkspaceProgram& r, const testsupport::HttpsServer& server,
                                      const std::string& service, int loads) {
  auto& d = *r.driver;
  const std::string other = server.origin();
  const auto views = d.handles().size();
  // Each load of the ad requests both /to- paths once, so 2 × loads requests mean every redirect
  // was tried. The ASSERT_LT ends the wait after 20 s.
  for (auto until = std::chrono::steady_clock::now() + 20s;;) {
    int sent_on = 0;
    for (const auto& request : server.requests()) sent_on += request.path.starts_with("/to-");
    if (sent_on == 2 * loads) break;
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "the ad's frames did not load";
    std::this_thread::sleep_for(50ms);
  }
  // The ad acts 300 ms after 'go' and then posts 'done'.
  ASSERT_TRUE(d.execute("document.getElementById('frame').contentWindow.postMessage('go', '*'); return true;"));
  ASSERT_TRUE(wait_until(d, "return window.__messages.includes('done');", 20s))
      << current_url(d) << " " << d.execute("return JSON.stringify(window.__messages);").value_or(Json());

  // The workspace's own navigation to another host comes after all of that:
  // the system's handler gets it alone.
  ASSERT_TRUE(d.execute("window.location.assign(arguments[0]); return true;", Json::array({other + "/after"})));
  // The only address handed on is the workspace's own, so none of the ad's tries reached the
  // system's handler first.
  EXPECT_EQ(handed_on_through(r, other + "/after"), std::vector<std::string>{other + "/after"});
  // Neither the URL, the kept flag, the number of windows nor the sign-in may have changed, and no
  // /flood/ request may have been made.
  EXPECT_EQ(current_url(d), service + "/workspace");
  EXPECT_EQ(*d.execute("return window.__kept === true && document.title;"), "workspace");
  EXPECT_EQ(d.handles().size(), views) << "a window was opened";
  EXPECT_TRUE(signed_in_as(d, FRAMED_EMAIL));
  for (const auto& request : server.requests()) EXPECT_FALSE(request.path.starts_with("/flood/")) << request.path;
}

// A one-pixel move before the target point makes sure a pointermove fires there. The click is sent
// only after 'over:' arrives, and it counts only once 'click:' shows up in the workspace's list.
testing::AssertionResult user_clicks(WebDriver& d, const XWindow& main, const std::string& id, int x, int y) {
  const std::string seen = "return window.__messages.includes('";
  move_pointer(main.x + x - 1, main.y + y);
  move_pointer(main.x + x, main.y + y);
  if (!wait_until(d, seen + "over:" + id + "');")) return testing::AssertionFailure() << id << ": no pointer";
  click_at(main.x + x, main.y + y);
  if (!wait_until(d, seen + "click:" + id + "');")) return testing::AssertionFailure() << id << ": no click";
  return testing::AssertionSuccess();
}

std::string widget(const std::vector<std::pair<std::string, std::string>>& links, const std::string& script) {
  std::string out = R"(<!doctype html><title>widget</title><body style="margin:0"><style>
    a, button { display: block; box-sizing: border-box; width: 200px; height: 50px; margin: 0; }</style>)";
  // Ids and attributes go into the markup unescaped, so the attributes can carry any raw attribute
  // text.
  for (const auto& [id, attributes] : links) out += "<a id=\"" + id + "\" " + attributes + ">" + id + "</a>";
  return out + R"(<script>
    for (const e of document.querySelectorAll('a')) {
      e.addEventListener('pointermove', () => parent.postMessage('over:' + e.id, '*'));
      e.addEventListener('click', () => parent.postMessage('click:' + e.id, '*'));
    }
    addEventListener('message', (e) => { if (e.data === 'ping') parent.postMessage('pong', '*'); });
    )" + script + "</script>";
}

}  // namespace e2e
