// The pet page in the real program's pet window: what it tells the native
// side, and a drag with real pointer input.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <functional>
#include <thread>

#include "case_replies.h"
#include "page_actions.h"
#include "program.h"
#include "webdriver.h"
#include "x11_input.h"
#include "x11_windows.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* PET_TITLE = "Veltrix Assistant";
constexpr const char* CHAT_TITLE = "问 Veltrix";

// Records the name and the outcome of every command the page sends, at the
// channel under the shell object.
constexpr const char* RECORD_COMMANDS = R"JS(
  const channel = window.webkit.messageHandlers.__app_shell;
  const post = channel.postMessage.bind(channel);
  window.__sent = [];
  channel.postMessage = (message) => {
    const entry = { name: JSON.parse(message).name, ok: null };
    window.__sent.push(entry);
    const reply = post(message);
    reply.then(() => { entry.ok = true; }, (error) => { entry.ok = String(error); });
    return reply;
  };
  return true;
)JS";

bool mapped(const XWindow& w) { return w.mapped; }

// Presses the first button at `from` on the window, once the pointer there
// reaches it, moves in steps to `to` and releases it there once
// `moved_there` holds.
void drag(unsigned long window, std::pair<int, int> from, std::pair<int, int> to,
          const std::function<bool()>& moved_there) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_TRUE(d);
  XTestFakeMotionEvent(d, -1, from.first, from.second, CurrentTime);
  XSync(d, False);
  EXPECT_TRUE(wait_for_click_through(window, false, 30s));
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XSync(d, False);
  constexpr int STEPS = 10;
  for (int i = 1; i <= STEPS; ++i) {
    std::this_thread::sleep_for(30ms);
    XTestFakeMotionEvent(d, -1, from.first + (to.first - from.first) * i / STEPS,
                         from.second + (to.second - from.second) * i / STEPS, CurrentTime);
    XSync(d, False);
  }
  EXPECT_TRUE(moved_there());
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
}

struct PetPage {
  std::unique_ptr<Program> program;
  std::unique_ptr<WebDriver> driver;

  explicit PetPage(std::vector<std::pair<std::string, std::string>> env = {}) {
    int port = free_port();
    env.emplace_back("WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port));
    program = std::make_unique<Program>(ProgramOptions{{"--automation"}, std::move(env)});
    auto attached = WebDriver::attach(port, "veltrix-desktop");
    if (!attached) return;
    driver = std::move(*attached);
    // Answered first: the main view hides the pet on its first start.
    auto answered = answer_pet_question(*driver, true);
    auto pet = driver->window_with_label("pet");
    if (!answered || !pet || !driver->switch_to(*pet)) driver.reset();
  }

  Json run(const std::string& script) {
    auto r = driver->execute(script);
    return r ? *r : Json(r.error());
  }

  // Waits until the script returns true.
  bool until(const std::string& script, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (run(script) == true) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
};

TEST(PetPageTest, ThePetPageBeatsReportsItsRegionsAndIsDraggedByThePointer) {
  PetPage p;
  ASSERT_TRUE(p.driver) << p.program->stderr_text();
  ASSERT_TRUE(p.until("return !!document.querySelector('.pet-button');", 15s)) << p.program->stderr_text();
  ASSERT_EQ(p.run(RECORD_COMMANDS), true);
  ASSERT_EQ(p.driver->invoke("show_pet", Json::object()), (Json{{"ok", nullptr}}));
  auto pet = wait_for_window(p.program->pid(), PET_TITLE, mapped, 30s);
  ASSERT_TRUE(pet);

  // A heartbeat of the next 10 s period, accepted by the native side.
  EXPECT_TRUE(p.until("return window.__sent.some((c) => c.name === 'pet_heartbeat' && c.ok === true);", 40s))
      << p.run("return window.__sent;");

  // A new scale resizes the window upward from its bottom edge and reports the regions again.
  ASSERT_TRUE(p.run("window.dispatchEvent(new CustomEvent('veltrix:pet-preferences',"
                    " { detail: { petId: 'zodod', scale: 1.2 } })); return true;") == true);
  EXPECT_TRUE(p.until("return window.__sent.some((c) => c.name === 'set_pet_hit_regions' && c.ok === true);", 30s))
      << p.run("return window.__sent;");
  // Resized and moved up are two steps: both have shown once the bottom edge is back.
  static int bottom;
  bottom = pet->y + pet->height;
  auto taller = wait_for_window(
      p.program->pid(), PET_TITLE, [](const XWindow& w) { return w.height == 191 && w.y + w.height == bottom; }, 30s);
  ASSERT_TRUE(taller) << p.program->stderr_text();
  EXPECT_EQ(taller->width, 360);

  // The native side has the pet's box: a click on the window's empty corner
  // goes through to the window below, one on the pet reaches the page.
  ClickTarget under(taller->x - 100, taller->y - 100, 700, 500, "Under");
  ASSERT_EQ(p.run("window.__presses = 0; window.__releases = 0;"
                  " document.addEventListener('pointerdown', () => window.__presses++);"
                  " document.addEventListener('pointerup', () => window.__releases++); return true;"),
            true);
  auto box = p.run("const r = document.querySelector('.pet-button').getBoundingClientRect();"
                   " return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];");
  ASSERT_TRUE(box.is_array()) << box;
  int cx = taller->x + box[0].get<int>(), cy = taller->y + box[1].get<int>();
  // Active, so it is the window right below the pet whatever the main
  // window did meanwhile.
  under.activate();
  ASSERT_TRUE(wait_for_active(under.id(), 30s));
  move_pointer(taller->x + 4, taller->y + 4);
  ASSERT_TRUE(wait_for_click_through(taller->id, true, 30s));
  click_at(taller->x + 4, taller->y + 4);
  EXPECT_EQ(under.presses(30s), 1);
  EXPECT_EQ(p.run("return window.__presses;"), 0);

  // A drag on the pet moves the window by the drag distance and opens no chat.
  // Released once the window has followed the last move.
  static std::pair<int, int> target;
  target = {taller->x + 60, taller->y + 40};
  drag(taller->id, {cx, cy}, {cx + 60, cy + 40}, [&] {
    return wait_for_window(p.program->pid(), PET_TITLE, [](const XWindow& w) { return std::pair(w.x, w.y) == target; },
                           30s)
        .has_value();
  });
  // Still there after the release, at its size.
  auto moved = wait_for_window(
      p.program->pid(), PET_TITLE,
      [](const XWindow& w) { return w.mapped && w.height == 191 && std::pair(w.x, w.y) == target; }, 30s);
  EXPECT_TRUE(moved) << windows_of(p.program->pid(), PET_TITLE).at(0).x << ","
                     << windows_of(p.program->pid(), PET_TITLE).at(0).y;
  EXPECT_EQ(p.run("return window.__presses;"), 1);
  // The release's click, taken for a single click, would have started the
  // page's timer of the double-click time (260 ms); a page timer started
  // after the release, and longer, ends after it.
  ASSERT_TRUE(p.until("return window.__releases === 1;", 30s));
  EXPECT_EQ(p.run("return new Promise((r) => setTimeout(r, 500)).then(() =>"
                  " window.__sent.filter((c) => c.name === 'show_assistant_chat').length);"),
            0);
  auto chat = windows_of(p.program->pid(), CHAT_TITLE);
  ASSERT_EQ(chat.size(), 1u);
  EXPECT_FALSE(chat[0].mapped);
}

TEST(PetPageTest, ASyncThatFindsAChangedCaseShowsTheNoticeAndTheBadge) {
  testsupport::HttpsServer server;
  serve_account(server, "Case Was Received");
  PetPage p(served_by(server));
  ASSERT_TRUE(p.driver) << p.program->stderr_text();
  ASSERT_TRUE(p.until("return document.querySelector('.desktop-shell')?.dataset.mode === 'demo';", 15s))
      << p.run("return document.body.innerHTML;");
  const std::string snapshot = "return JSON.parse(localStorage.getItem('veltrix.desktop.syncSnapshot.v1'))";

  // Signing in starts a sync, which only records the first snapshot.
  auto signed_in = p.driver->invoke("sign_in_with_password", {{"email", "li@example.com"}, {"password", "pw"}});
  ASSERT_TRUE(signed_in.contains("ok")) << signed_in;
  ASSERT_TRUE(p.until(snapshot + "?.cases.length === 1;", 10s)) << p.program->stderr_text();
  EXPECT_TRUE(p.until("return document.querySelector('.desktop-shell').dataset.mode === 'live';", 5s));
  EXPECT_EQ(p.run("return document.querySelectorAll('.transient-notice, .unread-pill').length;"), 0);
  auto first = p.run(snapshot + ".cases[0].fingerprint;");

  // The case moves on; the next sync (started by the next sign-in event) finds it.
  server.on("GET", "/api/desktop/v1/cases", json_reply(one_case("Case Was Approved")));
  signed_in = p.driver->invoke("sign_in_with_password", {{"email", "li@example.com"}, {"password", "pw"}});
  ASSERT_TRUE(signed_in.contains("ok")) << signed_in;
  ASSERT_TRUE(p.until("return !!document.querySelector('.transient-notice');", 10s)) << p.program->stderr_text();
  EXPECT_EQ(p.run("return document.querySelector('.transient-notice').textContent;"), "1 个案件状态更新");
  EXPECT_EQ(p.run("return document.querySelector('.unread-pill').textContent;"), "1");
  EXPECT_EQ(p.run("return document.querySelector('.unread-pill').getAttribute('aria-label');"), "在 Veltrix 中查看 1 条提醒");
  EXPECT_EQ(p.run("return document.querySelector('.presence-dot').className;"), "presence-dot presence-dot--changed");
  EXPECT_NE(p.run(snapshot + ".cases[0].fingerprint;"), first);
}

}  // namespace
}  // namespace e2e
