// A window whose web process ends (killed, or ended by the engine itself
// for a redirect to a local file) loads its page again, and a page that
// keeps ending its process does not make the window loop.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <thread>

#include "framed_workspace.h"
#include "harness/process_tree.h"
#include "page_actions.h"
#include "screenshots.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* WEB_PROCESS = "WebKitWebProces";  // /proc/PID/comm keeps 15 bytes
constexpr const char* MAIN_VIEW = "app://localhost/index.html?view=main";

// The web process of the current window, found by a buffer of 256 MiB that
// its page fills and keeps.
std::optional<pid_t> web_process_of_current_window(WebDriver& d, pid_t root) {
  if (!d.execute("window.__ballast = new Uint8Array(256 * 1024 * 1024).fill(7); return true;")) return std::nullopt;
  for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
    for (const auto& figure : bench::tree_pss(root)) {
      if (figure.comm == WEB_PROCESS && figure.value > 200 * 1024) return figure.pid;
    }
    std::this_thread::sleep_for(100ms);
  }
  return std::nullopt;
}

int requests_for(const testsupport::HttpsServer& server, const std::string& path) {
  auto seen = server.requests();
  return static_cast<int>(std::count_if(seen.begin(), seen.end(), [&](const auto& r) { return r.path == path; }));
}

bool wait_for_requests(const testsupport::HttpsServer& server, const std::string& path, int count) {
  for (auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
    if (requests_for(server, path) >= count) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// With a new driver session, the window whose page starts with `url`, once
// its page has loaded: a page loaded afresh, without the old one's ballast.
testing::AssertionResult shown_again(WorkspaceProgram& r, const std::string& url) {
  if (auto attached = reattach(r); !attached) return attached;
  auto& d = *r.driver;
  for (auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
    if (auto handle = d.window_with_url(url); handle && d.switch_to(*handle)) {
      auto loaded = d.execute("return document.readyState === 'complete' && window.__ballast === undefined;");
      if (loaded && *loaded == true) return testing::AssertionSuccess();
    }
    std::this_thread::sleep_for(100ms);
  }
  return testing::AssertionFailure() << "no window shows " << url << " again";
}

// A framed page of the other host sends itself, or the workspace sends
// itself, to an address that redirects to a file: the engine refuses it and
// ends the web process, and the main window shows the workspace again, which
// answers and frames its page again. The file never loads.
class RedirectToAFileTest : public testing::TestWithParam<bool> {};

TEST_P(RedirectToAFileTest, TheWorkspaceComesBackInPlace) {
  const bool by_frame = GetParam();
  testsupport::HttpsServer server;
  serve_workspace(server, "/widget");
  server.on("GET", "/widget", html_reply(R"(<!doctype html><title>widget</title><body>widget<script>
    parent.postMessage('widget', '*');
    addEventListener('message', (e) => { if (e.data.startsWith('go:')) location.href = e.data.slice(3); });
    </script>)"));
  server.on("GET", "/to-file", testsupport::Reply{302, "", "text/plain", {{"Location", "file:///etc/hostname"}}, {}, {}});
  const std::string service = local_host_origin(server), other = server.origin();
  auto r = start_with_workspace(server, service);
  ASSERT_TRUE(r.driver) << r.program->stderr_text();
  auto& d = *r.driver;
  ASSERT_TRUE(signed_in_on_workspace(d, service));
  ASSERT_TRUE(wait_until(d, "return window.__messages.includes('widget');"));

  if (by_frame) {
    ASSERT_TRUE(d.execute("document.getElementById('frame').contentWindow.postMessage('go:' + arguments[0], '*');"
                          "return true;",
                          Json::array({other + "/to-file"})));
  } else {
    ASSERT_TRUE(d.execute("window.location.assign('/to-file'); return true;"));
  }
  ASSERT_TRUE(wait_for_requests(server, "/to-file", 1));
  ASSERT_TRUE(wait_for_requests(server, "/workspace", 2)) << "the workspace was not asked for again";
  ASSERT_TRUE(shown_again(r, service + "/workspace"));
  EXPECT_TRUE(wait_until(*r.driver, "return window.__messages.includes('widget');"));
  EXPECT_EQ(*r.driver->execute("return document.title;"), "workspace");
  EXPECT_TRUE(signed_in_as(*r.driver, FRAMED_EMAIL));
}

INSTANTIATE_TEST_SUITE_P(ByFrameOrByWorkspace, RedirectToAFileTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "ByAFrame" : "ByTheWorkspace"; });

TEST(PageProcessTest, AKilledWebProcessLoadsTheWindowsPageAgainWithoutLooping) {
  testsupport::HttpsServer server;
  serve_workspace(server, "/ad");
  serve_framed_ad(server);
  server.on("GET", "/desktop-session", html_reply("<!doctype html><title>hand-off</title>"));
  const std::string service = local_host_origin(server);
  auto r = start_with_workspace(server, service);
  ASSERT_TRUE(r.driver) << r.program->stderr_text();
  ASSERT_TRUE(signed_in_on_workspace(*r.driver, service));

  // The workspace is asked for again and shown in place; the ad framed in
  // the new process reaches nothing without a click.
  auto process = web_process_of_current_window(*r.driver, r.program->pid());
  ASSERT_TRUE(process);
  ASSERT_EQ(kill(*process, SIGKILL), 0);
  ASSERT_TRUE(wait_for_requests(server, "/workspace", 2));
  ASSERT_TRUE(shown_again(r, service + "/workspace"));
  shoot(*r.driver, "main-window-reloaded");
  expect_framed_ad_reaches_nothing(r, server, service, 2);

  // Ended again within a minute: the window shows its own local page,
  // which (signed in) hands the session to the service again, and stays.
  ASSERT_TRUE(r.driver->switch_to(*r.driver->window_with_url(service + "/workspace")));
  process = web_process_of_current_window(*r.driver, r.program->pid());
  ASSERT_TRUE(process);
  ASSERT_EQ(kill(*process, SIGKILL), 0);
  ASSERT_TRUE(shown_again(r, MAIN_VIEW));
  ASSERT_TRUE(wait_for_requests(server, "/desktop-session", 1));
  ASSERT_TRUE(shown_again(r, service + "/desktop-session"));
  EXPECT_EQ(requests_for(server, "/workspace"), 2);

  // The chat window loads its own page again.
  auto pet = r.driver->window_with_label("pet");
  ASSERT_TRUE(pet && r.driver->switch_to(*pet));
  ASSERT_EQ(r.driver->invoke("show_assistant_chat"), (Json{{"ok", nullptr}}));
  auto chat = r.driver->window_with_label("assistant-chat");
  ASSERT_TRUE(chat && r.driver->switch_to(*chat));
  ASSERT_TRUE(wait_until(*r.driver, "return document.readyState === 'complete';"));
  process = web_process_of_current_window(*r.driver, r.program->pid());
  ASSERT_TRUE(process);
  ASSERT_EQ(kill(*process, SIGKILL), 0);
  ASSERT_TRUE(shown_again(r, "app://localhost/assistant-chat.html"));
  EXPECT_EQ(*r.driver->execute("return window.__APP_SHELL__ && window.__APP_SHELL__.label;"), "assistant-chat");
  shoot(*r.driver, "chat-reloaded");
}

}  // namespace
}  // namespace e2e
