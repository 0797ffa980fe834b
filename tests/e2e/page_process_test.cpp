// A window whose web process ends (killed, or ended by the engine itself
// for a redirect to a local file) loads its page again, and a page that
// keeps ending its process does not make the window loop.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "framed_workspace.h"
#include "harness/process_tree.h"
#include "native_widgets.h"
#include "page_actions.h"
#include "private_bus.h"
#include "screenshots.h"
#include "status_watcher.h"
#include "tray_client.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* WEB_PROCESS = "WebKitWebProces";  // /proc/PID/comm keeps 15 bytes
constexpr const char* MAIN_VIEW = "app://localhost/index.html?view=main";
constexpr const char* CARD_AFTER_ENDS = "app://localhost/index.html?view=main&stopped=1";
constexpr const char* CHAT_PAGE = "app://localhost/assistant-chat.html";
constexpr const char* SETTINGS_PAGE = "app://localhost/index.html?view=settings";
constexpr const char* LEFT_LINE = "页面已停止运行，请点击“重新打开”重试。";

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

// Ends the web process of the window at `url`.
testing::AssertionResult end_process_of(WorkspaceProgram& r, const std::string& url) {
  auto handle = r.driver->window_with_url(url);
  if (!handle || !r.driver->switch_to(*handle)) return testing::AssertionFailure() << "no window at " << url;
  auto process = web_process_of_current_window(*r.driver, r.program->pid());
  if (!process || kill(*process, SIGKILL) != 0) return testing::AssertionFailure() << "no process at " << url;
  return testing::AssertionSuccess();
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
// A page that ends its process meanwhile ends the session too: it is opened
// again.
testing::AssertionResult shown_again(WorkspaceProgram& r, const std::string& url) {
  testing::AssertionResult attached = reattach(r);
  std::set<std::string> seen;
  for (auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
    auto listed = attached ? r.driver->request("GET", "/window/handles") : Outcome<Json>(fail("no session"));
    if (!listed || !listed->is_array()) {
      attached = reattach(r);
      continue;
    }
    auto& d = *r.driver;
    for (const auto& handle : *listed) {
      if (!d.switch_to(handle.get<std::string>())) continue;
      auto at = d.request("GET", "/url");
      if (at && at->is_string()) seen.insert(at->get<std::string>());
      if (!at || !at->is_string() || !at->get<std::string>().starts_with(url)) continue;
      auto loaded = d.execute("return document.readyState === 'complete' && window.__ballast === undefined;");
      if (loaded && *loaded == true) return testing::AssertionSuccess();
    }
    std::this_thread::sleep_for(100ms);
  }
  if (!attached) return attached;
  auto failure = testing::AssertionFailure() << "no window shows " << url << " again; seen:";
  for (const auto& at : seen) failure << " " << at;
  return failure;
}

// With a new driver session, the main window on its local main view with
// the hand-off card's notice that the workspace kept ending its page.
testing::AssertionResult handoff_card_waits(WorkspaceProgram& r) {
  if (auto again = shown_again(r, CARD_AFTER_ENDS); !again) return again;
  const std::string notice = "document.querySelector('.main-workspace-handoff [role=alert]')";
  if (!wait_until(*r.driver, "return " + notice + " !== null;")) return testing::AssertionFailure() << "no notice";
  auto text = r.driver->execute("return " + notice + ".textContent;");
  if (!text || *text != "工作台页面多次意外停止，请点击“重新打开”重试。") {
    return testing::AssertionFailure() << text.value_or(Json()).dump();
  }
  return testing::AssertionSuccess();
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

  // Ended again within ten minutes: the window shows its local main view,
  // whose hand-off card waits for the user.
  ASSERT_TRUE(r.driver->switch_to(*r.driver->window_with_url(service + "/workspace")));
  process = web_process_of_current_window(*r.driver, r.program->pid());
  ASSERT_TRUE(process);
  ASSERT_EQ(kill(*process, SIGKILL), 0);
  ASSERT_TRUE(handoff_card_waits(r));
  EXPECT_EQ(requests_for(server, "/desktop-session"), 0);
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

// Ends the web process of the window at `url` three times in a row, each
// time once its page has loaded again: after the third the window's page is
// left, and a new driver session is open unless `attach` is false (closing
// the new session's view gives the window back the focus, which brings its
// page back).
testing::AssertionResult end_three_times(WorkspaceProgram& r, const std::string& url, bool attach = true) {
  for (int end = 1; end <= 3; ++end) {
    if (auto handle = r.driver->window_with_url(url); !handle || !r.driver->switch_to(*handle)) {
      return testing::AssertionFailure() << "end " << end << ": no window at " << url;
    }
    auto process = web_process_of_current_window(*r.driver, r.program->pid());
    if (!process || kill(*process, SIGKILL) != 0) return testing::AssertionFailure() << "end " << end << ": no process";
    if (end < 3) {
      if (auto again = shown_again(r, url); !again) return again << " (end " << end << ")";
    }
  }
  return attach ? reattach(r) : testing::AssertionSuccess();
}

// A program whose tray menu a host of the test's own shows; the driver
// session is open.
struct WithTray {
  testsupport::HttpsServer server;
  PrivateBus bus;
  std::unique_ptr<StatusWatcher> watcher;
  WorkspaceProgram r;
  std::string item, menu;
  std::map<std::string, int> ids;

  WithTray() {
    bus.start_keyring();
    watcher = std::make_unique<StatusWatcher>(bus.address());
    r = start_with_workspace(server, local_host_origin(server), {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    auto registered = watcher->wait_for(1, 20s);
    if (registered.size() != 1) return;
    item = registered[0].service;
    menu = menu_path(bus.connection(), item);
    menu_layout(bus.connection(), item, menu, &ids);
  }
};

// With a new driver session, the window at `url` shows its own page afresh (at `search`).
testing::AssertionResult own_page_again(WorkspaceProgram& r, const std::string& url, const std::string& search) {
  if (auto again = shown_again(r, url); !again) return again;
  auto shown = r.driver->execute("return location.search;");
  if (!shown || *shown != search) return testing::AssertionFailure() << "at " << shown.value_or(Json()).dump();
  return testing::AssertionSuccess();
}

// A window whose page was left by a third end in a row loads its page
// for repeated ends again when it is shown (the main view that waits), and
// its count of ends starts over: the main window by the tray's "open" and
// by a second launch.
TEST(PageProcessTest, AMainWindowWhosePageWasLeftComesBackWhenShown) {
  WithTray t;
  auto& r = t.r;
  ASSERT_TRUE(r.driver) << r.program->stderr_text();
  ASSERT_TRUE(t.ids.count("打开 Veltrix")) << "no tray menu";

  ASSERT_TRUE(end_three_times(r, MAIN_VIEW));
  click(t.bus.connection(), t.item, t.menu, t.ids["打开 Veltrix"]);
  ASSERT_TRUE(own_page_again(r, MAIN_VIEW, "?view=main&stopped=1"));
  shoot(*r.driver, "main-window-shown-again");
  // Counted afresh: the first end loads the page again.
  auto process = web_process_of_current_window(*r.driver, r.program->pid());
  ASSERT_TRUE(process);
  ASSERT_EQ(kill(*process, SIGKILL), 0);
  ASSERT_TRUE(own_page_again(r, MAIN_VIEW, "?view=main&stopped=1"));

  ASSERT_TRUE(end_three_times(r, MAIN_VIEW));
  auto later = launch_later_copy(*r.program, {});
  ASSERT_EQ(later.exit_code, 0) << later.stderr_text;
  ASSERT_TRUE(own_page_again(r, MAIN_VIEW, "?view=main&stopped=1"));
}

// The chat window whose page was left shows its face too, and comes back on
// the pet's click.
TEST(PageProcessTest, AChatWindowWhosePageWasLeftComesBackWhenShown) {
  NativeWidgets widgets;
  testsupport::HttpsServer server;
  auto r = start_with_workspace(server, local_host_origin(server), widgets.program_env());
  ASSERT_TRUE(r.driver) << r.program->stderr_text();
  auto show_chat = [&]() -> testing::AssertionResult {
    auto pet = r.driver->window_with_label("pet");
    if (!pet || !r.driver->switch_to(*pet)) return testing::AssertionFailure() << "no pet window";
    auto shown = r.driver->invoke("show_assistant_chat");
    if (shown != Json{{"ok", nullptr}}) return testing::AssertionFailure() << shown.dump();
    return testing::AssertionSuccess();
  };
  ASSERT_TRUE(show_chat());
  ASSERT_TRUE(end_three_times(r, CHAT_PAGE, false));
  ASSERT_TRUE(widgets.shows(r.program->pid(), "label", LEFT_LINE));
  shoot(*r.driver, "chat-left-face");
  ASSERT_TRUE(reattach(r));
  ASSERT_TRUE(show_chat());
  ASSERT_TRUE(own_page_again(r, CHAT_PAGE, ""));
  EXPECT_EQ(*r.driver->execute("return window.__APP_SHELL__ && window.__APP_SHELL__.label;"), "assistant-chat");
  shoot(*r.driver, "chat-shown-again");
}

// A framed ad that sends itself to a file on every load ends the main
// window's process each time the workspace loads: after the second end the
// main view shows its hand-off card and waits; the user's "重新打开" tries
// once more, and the card comes back.
TEST(RedirectToAFileTest, AnAdDoingItOnEveryLoadLeavesTheHandOffCardWaitingForTheUser) {
  testsupport::HttpsServer server;
  serve_workspace(server, "/ad-to-file");
  std::atomic<bool> hostile{false};
  server.on("GET", "/ad-to-file", [&](const testsupport::RecordedRequest&, testsupport::Reply& reply) {
    reply = html_reply(hostile ? "<!doctype html><script>location.href = '/to-file';</script>" : "<!doctype html>ad");
  });
  server.on("GET", "/to-file", testsupport::Reply{302, "", "text/plain", {{"Location", "file:///etc/hostname"}}, {}, {}});
  server.on("GET", "/desktop-session", testsupport::Reply{302, "", "text/plain", {{"Location", "/workspace"}}, {}, {}});
  const std::string service = local_host_origin(server);
  auto r = start_with_workspace(server, service);
  ASSERT_TRUE(r.driver) << r.program->stderr_text();
  ASSERT_TRUE(signed_in_on_workspace(*r.driver, service));

  hostile = true;
  ASSERT_TRUE(r.driver->execute("location.reload(); return true;"));
  ASSERT_TRUE(handoff_card_waits(r));
  shoot(*r.driver, "handoff-card-after-ends");
  const int workspaces = requests_for(server, "/workspace"), sessions = requests_for(server, "/desktop-session");
  EXPECT_EQ(sessions, 0) << "the card handed off by itself";

  // The user's retry: one more hand-off, one more end, and the card again.
  ASSERT_TRUE(r.driver->execute(
      "document.querySelector('.main-workspace-handoff button').click(); return true;"));
  ASSERT_TRUE(wait_for_requests(server, "/desktop-session", sessions + 1));
  ASSERT_TRUE(handoff_card_waits(r));
  EXPECT_EQ(requests_for(server, "/desktop-session"), sessions + 1);
  // Once: the end that follows the retry is the next in a row.
  EXPECT_EQ(requests_for(server, "/workspace"), workspaces + 1);
  EXPECT_TRUE(signed_in_as(*r.driver, FRAMED_EMAIL));
}

// Signed in on the workspace, whose process ends twice: the main window's
// hand-off card waits. The hand-off page is recorded and goes nowhere.
testing::AssertionResult card_waits_after_two_ends(WorkspaceProgram& r, const std::string& service) {
  if (auto signed_in = signed_in_on_workspace(*r.driver, service); !signed_in) return signed_in;
  if (auto ended = end_process_of(r, service + "/workspace"); !ended) return ended << " (end 1)";
  if (auto again = shown_again(r, service + "/workspace"); !again) return again;
  if (auto ended = end_process_of(r, service + "/workspace"); !ended) return ended << " (end 2)";
  return handoff_card_waits(r);
}

// The hand-off card's page ends its process too, with nobody pressing: the
// window shows a face of its own over the page, whose button brings back
// the card (not the main view, which would hand off by itself); so does a
// second launch, once the card's page was left again.
TEST(PageProcessTest, ALeftMainWindowShowsItsOwnFaceAndComesBackOnTheWaitingCard) {
  NativeWidgets widgets;
  testsupport::HttpsServer server;
  serve_workspace(server, "/widget");
  server.on("GET", "/widget", html_reply("<!doctype html>widget"));
  server.on("GET", "/desktop-session", html_reply("<!doctype html><title>hand-off</title>"));
  const std::string service = local_host_origin(server);
  auto r = start_with_workspace(server, service, widgets.program_env());
  ASSERT_TRUE(r.driver) << r.program->stderr_text();
  ASSERT_TRUE(card_waits_after_two_ends(r, service));
  EXPECT_FALSE(widgets.shows_now(r.program->pid(), "push button", "重新打开"));

  ASSERT_TRUE(end_process_of(r, CARD_AFTER_ENDS));
  ASSERT_TRUE(widgets.shows(r.program->pid(), "label", LEFT_LINE));
  ASSERT_TRUE(widgets.shows(r.program->pid(), "push button", "重新打开"));
  shoot(*r.driver, "main-window-left-face");
  ASSERT_TRUE(widgets.press(r.program->pid(), "重新打开"));
  ASSERT_TRUE(handoff_card_waits(r));
  EXPECT_FALSE(widgets.shows_now(r.program->pid(), "push button", "重新打开"));

  // Counted afresh: three more ends leave the card's page again.
  ASSERT_TRUE(end_three_times(r, CARD_AFTER_ENDS, false));
  ASSERT_TRUE(widgets.shows(r.program->pid(), "push button", "重新打开"));
  auto later = launch_later_copy(*r.program, {});
  ASSERT_EQ(later.exit_code, 0) << later.stderr_text;
  ASSERT_TRUE(handoff_card_waits(r));
  EXPECT_FALSE(widgets.shows_now(r.program->pid(), "push button", "重新打开"));
  EXPECT_EQ(requests_for(server, "/desktop-session"), 0) << "the window handed off by itself";
  EXPECT_EQ(requests_for(server, "/workspace"), 2);
  EXPECT_TRUE(signed_in_as(*r.driver, FRAMED_EMAIL));
}

// While the card waits, the settings page and its way back bring the card
// again, not a main view that hands off; the user's "重新打开" ends the
// waiting, and the main view then hands off by itself as before.
TEST(PageProcessTest, TheWaitingIsTheWindowsNotItsAddresss) {
  testsupport::HttpsServer server;
  serve_workspace(server, "/widget");
  server.on("GET", "/widget", html_reply("<!doctype html>widget"));
  server.on("GET", "/desktop-session", html_reply("<!doctype html><title>hand-off</title>"));
  // Of a host other than the local pages': the settings page returns to the local main view.
  const std::string service = server.origin();
  auto r = start_with_workspace(server, service);
  ASSERT_TRUE(r.driver) << r.program->stderr_text();
  ASSERT_TRUE(card_waits_after_two_ends(r, service));

  auto settings_and_back = [&]() -> testing::AssertionResult {
    auto later = launch_later_copy(*r.program, {"--assistant-settings"});
    if (later.exit_code != 0) return testing::AssertionFailure() << later.stderr_text;
    if (auto shown = shown_again(r, SETTINGS_PAGE); !shown) return shown;
    if (auto back = click_by_script(*r.driver, ".main-return-link"); !back) {
      return testing::AssertionFailure() << back.error();
    }
    return testing::AssertionSuccess();
  };
  ASSERT_TRUE(settings_and_back());
  ASSERT_TRUE(handoff_card_waits(r));
  EXPECT_EQ(requests_for(server, "/desktop-session"), 0) << "the main view handed off by itself";

  // From the hand-off's page, the program's way back to the local main view.
  ASSERT_TRUE(click_by_script(*r.driver, ".main-workspace-handoff button"));
  ASSERT_TRUE(wait_for_requests(server, "/desktop-session", 1));
  ASSERT_TRUE(shown_again(r, service + "/desktop-session"));
  ASSERT_TRUE(r.driver->execute("location.assign('veltrix-desktop://assistant/back?target=local'); return true;"));
  ASSERT_TRUE(wait_for_requests(server, "/desktop-session", 2)) << "the waiting did not end with the retry";
}

// Ends more than a minute apart still count as in a row: the second brings
// the card, not the workspace once more.
TEST(PageProcessTest, AnEndAMinuteAfterTheLastStillBringsTheCard) {
  testsupport::HttpsServer server;
  serve_workspace(server, "/widget");
  server.on("GET", "/widget", html_reply("<!doctype html>widget"));
  server.on("GET", "/desktop-session", html_reply("<!doctype html><title>hand-off</title>"));
  const std::string service = local_host_origin(server);
  auto r = start_with_workspace(server, service);
  ASSERT_TRUE(r.driver) << r.program->stderr_text();
  ASSERT_TRUE(signed_in_on_workspace(*r.driver, service));
  ASSERT_TRUE(end_process_of(r, service + "/workspace"));
  const auto ended = std::chrono::steady_clock::now();
  ASSERT_TRUE(shown_again(r, service + "/workspace"));
  // The workspace stays loaded, once, for more than a minute.
  while (std::chrono::steady_clock::now() < ended + 61s) {
    ASSERT_EQ(requests_for(server, "/workspace"), 2);
    std::this_thread::sleep_for(500ms);
  }
  ASSERT_TRUE(end_process_of(r, service + "/workspace"));
  ASSERT_TRUE(handoff_card_waits(r));
  EXPECT_EQ(requests_for(server, "/workspace"), 2);
  EXPECT_EQ(requests_for(server, "/desktop-session"), 0);
}

}  // namespace
}  // namespace e2e
