// The pet window and the chat beside it, in the real program under the
// window manager: showing, hiding, focus, the keep-alive watchdog and the
// click-through of the pet's transparent parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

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
constexpr const char* MAIN_TITLE = "Veltrix";
// A local page without page code: no heartbeat, no hit regions, no moves.
constexpr const char* QUIET_PAGE = "app://localhost/pet/pet.json";
// Centred on the 1920 x 1080 screen, and 24 px in from its bottom-right corner.
constexpr int CENTRE_X = (1920 - 360) / 2, CENTRE_Y = (1080 - 170) / 2;
constexpr int CORNER_X = 1920 - 360 - 24, CORNER_Y = 1080 - 170 - 24;

Json ok(const Json& value) { return Json{{"ok", value}}; }

bool mapped(const XWindow& w) { return w.mapped; }
bool unmapped(const XWindow& w) { return !w.mapped; }

bool has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The program under WebDriver with its pet window on the quiet page, and
// the main window (when there is one) too, so that no page drives the pet.
struct PetSession {
  std::unique_ptr<Program> program;
  std::unique_ptr<WebDriver> driver;
  std::string pet_handle;

  explicit PetSession(std::vector<std::pair<std::string, std::string>> env = {}) {
    int port = free_port();
    env.emplace_back("WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port));
    program = std::make_unique<Program>(ProgramOptions{{"--automation"}, std::move(env)});
    auto attached = WebDriver::attach(port, "veltrix-desktop");
    if (!attached) return;
    driver = std::move(*attached);
    for (const auto& h : driver->handles()) {
      if (!driver->switch_to(h)) continue;
      auto label = driver->execute("return window.__APP_SHELL__ ? window.__APP_SHELL__.label : null;");
      if (!label || !label->is_string()) continue;
      if (*label == "pet") pet_handle = h;
      if (*label == "pet" || *label == "veltrix") (void)driver->navigate(QUIET_PAGE);
    }
    if (!pet_handle.empty()) (void)driver->switch_to(pet_handle);
  }
  bool ready() const { return driver && !pet_handle.empty(); }
  Json invoke(const std::string& name, const Json& args = Json::object()) { return driver->invoke(name, args); }
  std::optional<XWindow> pet(bool (*ready)(const XWindow&), std::chrono::milliseconds timeout = 10s) {
    return wait_for_window(program->pid(), PET_TITLE, ready, timeout);
  }
  // Closes another shown window of the program after what was asked of the
  // pet window before: once the window manager has let it go, the program
  // has handled those requests and the window manager what they asked of it.
  void close_after(const std::string& title) {
    auto window = wait_for_window(program->pid(), title, mapped);
    ASSERT_TRUE(window) << title;
    request_close(window->id);
    ASSERT_TRUE(wait_until_unmanaged(window->id, 10s)) << title;
  }
};

TEST(PetWindowTest, ShowPetShowsThePetWithFocusAndHidePetHidesIt) {
  PetSession s;
  ASSERT_TRUE(s.ready()) << s.program->stderr_text();
  EXPECT_EQ(s.invoke("show_pet"), ok(nullptr));
  auto pet = s.pet(mapped);
  ASSERT_TRUE(pet) << s.program->stderr_text();
  EXPECT_EQ(std::pair(pet->x, pet->y), std::pair(CENTRE_X, CENTRE_Y));  // on screen: left where it was
  EXPECT_TRUE(has(pet->net_wm_state, "_NET_WM_STATE_ABOVE"));
  EXPECT_TRUE(has(pet->net_wm_state, "_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_TRUE(wait_for_active(pet->id, 5s)) << active_window();

  EXPECT_EQ(s.invoke("hide_pet"), ok(nullptr));
  EXPECT_TRUE(s.pet(unmapped));
  // Hidden and disabled, a close request keeps it hidden.
  request_close(pet->id);
  ASSERT_NO_FATAL_FAILURE(s.close_after(MAIN_TITLE));
  EXPECT_FALSE(windows_of(s.program->pid(), PET_TITLE).at(0).mapped);
}

TEST(PetWindowTest, ReEnsuringWithoutFocusLeavesTheActiveWindowActive) {
  // Two windows to close after the pet's close requests.
  PetSession s(std::vector<std::pair<std::string, std::string>>{
      {"VELTRIX_TEST_WINDOWS", R"([{"label":"probe-0","url":"pet/pet.json","title":"Probe 0"},)"
                               R"({"label":"probe-1","url":"pet/pet.json","title":"Probe 1"}])"}});
  ASSERT_TRUE(s.ready()) << s.program->stderr_text();
  ClickTarget other(80, 80, 400, 300, "Other");
  ASSERT_EQ(s.invoke("show_pet"), ok(nullptr));
  auto pet = s.pet(mapped);
  ASSERT_TRUE(pet);
  // The page hides its own window; the pet stays enabled.
  ASSERT_EQ(s.invoke("shell:window|hide"), ok(nullptr));
  ASSERT_TRUE(s.pet(unmapped));
  other.activate();
  ASSERT_TRUE(wait_for_active(other.id(), 5s)) << active_window();

  // A close request on the enabled pet ensures it without focus: mapped
  // again, and then raised while mapped.
  for (int round = 0; round < 2; ++round) {
    request_close(pet->id);
    EXPECT_TRUE(s.pet(mapped)) << round;
    ASSERT_NO_FATAL_FAILURE(s.close_after("Probe " + std::to_string(round)));
    EXPECT_EQ(active_window(), other.id()) << round;
  }
}

TEST(PetWindowTest, APetMovedOffScreenIsBackInTheCornerAfterTheNextTick) {
  PetSession s;
  ASSERT_TRUE(s.ready()) << s.program->stderr_text();
  ASSERT_EQ(s.invoke("show_pet"), ok(nullptr));
  ASSERT_TRUE(s.pet(mapped));
  ASSERT_EQ(s.invoke("shell:window|set_position", {{"x", -2000}, {"y", 300}}), ok(nullptr));
  // The watchdog ticks every 15 s (one may come before the move shows);
  // the heartbeat of the wake is fresh, so the tick re-places the window
  // instead of rebuilding it.
  auto back = s.pet([](const XWindow& w) { return w.mapped && w.x == CORNER_X && w.y == CORNER_Y; }, 20s);
  ASSERT_TRUE(back) << s.program->stderr_text();
  EXPECT_EQ(windows_of(s.program->pid(), PET_TITLE).size(), 1u);
}

TEST(PetWindowTest, APetPageThatSendsNoHeartbeatGetsANewWindowWithinAMinute) {
  PetSession s;
  ASSERT_TRUE(s.ready()) << s.program->stderr_text();
  // The program notes its heartbeat while it runs the command: after `asked`
  // and before `answered`, however long the command's round trip takes.
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_EQ(s.invoke("show_pet"), ok(nullptr));
  const auto answered = std::chrono::steady_clock::now();
  auto old = s.pet(mapped);
  ASSERT_TRUE(old);
  static unsigned long old_id;
  old_id = old->id;
  auto fresh = s.pet([](const XWindow& w) { return w.id != old_id && w.mapped; }, 65s);
  const auto now = std::chrono::steady_clock::now();
  ASSERT_TRUE(fresh) << s.program->stderr_text();
  // Not before the heartbeat is 45 whole seconds old, counted in the
  // program's whole Unix seconds (so at least 44 s); the watchdog looks every 15 s.
  EXPECT_GE(now - asked, 44s);
  EXPECT_LE(now - answered, 62s);
  auto windows = windows_of(s.program->pid(), PET_TITLE);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].id, fresh->id);
  // The new window runs the pet view and is centred, as a new window is.
  EXPECT_EQ(std::pair(fresh->x, fresh->y), std::pair(CENTRE_X, CENTRE_Y));
  auto handle = s.driver->window_with_label("pet");
  ASSERT_TRUE(handle) << handle.error();
  ASSERT_TRUE(s.driver->switch_to(*handle));
  EXPECT_EQ(*s.driver->request("GET", "/url"), "app://localhost/index.html?view=pet");
}

TEST(PetWindowTest, ClicksOutsideTheReportedRegionsGoThroughThePet) {
  PetSession s;
  ASSERT_TRUE(s.ready()) << s.program->stderr_text();
  ClickTarget under(300, 200, 700, 400, "Under");
  auto [ux, uy] = under.origin();
  ASSERT_EQ(s.invoke("show_pet"), ok(nullptr));
  ASSERT_EQ(s.invoke("shell:window|set_position", {{"x", ux + 100}, {"y", uy + 100}}), ok(nullptr));
  auto pet = s.pet([](const XWindow& w) { return w.mapped && w.x != CENTRE_X; });
  ASSERT_TRUE(pet);
  ASSERT_TRUE(s.driver->execute(
      "window.__presses = []; window.addEventListener('mousedown', (e) => window.__presses.push([e.clientX, e.clientY]));"
      " return true;"));
  // One region: 20..60 in CSS px, 28 px more on every side at scale 1.
  ASSERT_EQ(s.invoke("set_pet_hit_regions", {{"rects", Json::array({{{"x", 20}, {"y", 20}, {"width", 40}, {"height", 40}}})}}),
            ok(nullptr));
  // The page's presses, waiting up to 3 s for `count` of them.
  auto presses = [&](std::size_t count) {
    Json got;
    for (int i = 0; i < 30; ++i) {
      got = *s.driver->execute("return window.__presses;");
      if (got.size() >= count) break;
      std::this_thread::sleep_for(100ms);
    }
    return got;
  };
  auto click = [&](int x, int y, bool through) {
    move_pointer(pet->x + x, pet->y + y);
    EXPECT_TRUE(wait_for_click_through(pet->id, through, 3s)) << x << "," << y;
    click_at(pet->x + x, pet->y + y);
  };

  // A transparent part of the pet: the window below gets the click.
  click(300, 120, true);
  EXPECT_EQ(under.presses(3s), 1);
  EXPECT_EQ(presses(0), Json::array());

  // Inside the region (87 is the last pixel in): the pet's page gets it.
  click(87, 87, false);
  EXPECT_EQ(presses(1), Json::array({Json::array({87, 87})}));
  EXPECT_EQ(under.presses(0ms), 0);

  // Just past the region's right edge the pointer goes through again (the
  // window below active, so the window manager's click-to-focus takes no part).
  under.activate();
  ASSERT_TRUE(wait_for_active(under.id(), 5s));
  click(88, 40, true);
  EXPECT_EQ(under.presses(3s), 1);
  EXPECT_EQ(presses(1).size(), 1u);
}

TEST(PetWindowTest, TheChatOpensBesideThePetAndThePagesHearOfIt) {
  PetSession s;
  ASSERT_TRUE(s.ready()) << s.program->stderr_text();
  auto chat = wait_for_window(s.program->pid(), CHAT_TITLE, unmapped);
  ASSERT_TRUE(chat) << s.program->stderr_text();
  ASSERT_EQ(s.invoke("show_pet"), ok(nullptr));
  ASSERT_TRUE(s.pet(mapped));
  ASSERT_TRUE(s.driver->execute("window.__got = []; window.__APP_SHELL__.onEvent = (m) => window.__got.push(m); return true;"));
  auto listening = s.invoke("shell:event|listen", {{"event", "veltrix://assistant-chat-opened"}, {"handler", 3}});
  ASSERT_TRUE(listening.contains("ok")) << listening;

  EXPECT_EQ(s.invoke("show_assistant_chat"), ok(nullptr));
  // Sent after the command's event, this one arrives after it.
  ASSERT_TRUE(s.invoke("shell:event|listen", {{"event", "test:after"}, {"handler", 4}}).contains("ok"));
  ASSERT_EQ(s.invoke("shell:event|emit", {{"event", "test:after"}, {"payload", nullptr}}), ok(nullptr));
  // Right of the centred pet with a 12 px gap, bottoms aligned.
  auto shown = wait_for_window(s.program->pid(), CHAT_TITLE, [](const XWindow& w) {
    return w.mapped && w.x == CENTRE_X + 360 + 12 && w.y == CENTRE_Y + 170 - 380;
  });
  ASSERT_TRUE(shown) << s.program->stderr_text();
  EXPECT_EQ(std::pair(shown->width, shown->height), std::pair(320, 380));
  EXPECT_TRUE(has(shown->net_wm_state, "_NET_WM_STATE_ABOVE"));
  EXPECT_TRUE(has(shown->net_wm_state, "_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_TRUE(wait_for_active(shown->id, 5s));
  auto got = wait_for(*s.driver, "return window.__got.some((m) => m.event === 'test:after') ? window.__got : null;");
  ASSERT_TRUE(got) << got.error();
  ASSERT_EQ(got->size(), 2u) << *got;
  EXPECT_EQ((*got)[0]["event"], "veltrix://assistant-chat-opened");
  EXPECT_TRUE((*got)[0]["payload"].is_null());

  // Near the right edge the chat goes to the pet's left.
  ASSERT_EQ(s.invoke("shell:window|set_position", {{"x", 1500}, {"y", 600}}), ok(nullptr));
  ASSERT_TRUE(s.pet([](const XWindow& w) { return w.x == 1500; }));
  EXPECT_EQ(s.invoke("show_assistant_chat"), ok(nullptr));
  EXPECT_TRUE(wait_for_window(s.program->pid(), CHAT_TITLE, [](const XWindow& w) {
    return w.mapped && w.x == 1500 - 320 - 12 && w.y == 600 + 170 - 380;
  }));
}

}  // namespace
}  // namespace e2e
