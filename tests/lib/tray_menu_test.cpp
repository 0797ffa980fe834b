/*
 * Tests the tray menu: its fixed list of entries, what handle_tray_menu_event does for each item
 * id, which tray icon events are ignored, and that build_tray exits the process when the app has
 * no window icon. Each test builds a fake app whose backend records window calls, emitted events
 * and requested exit codes, then checks those records after the event is handled. The window-item
 * test writes the process-wide pet globals, so it resets them before each case and again at the
 * end to keep later tests from inheriting them.
 */
#include "lib/tray_menu.h"

#include <gtest/gtest.h>

#include <set>

#include "lib/fake_backend.h"
#include "main_window/recording_app.h"
#include "pet/pet_state.h"
#include "platform/json/value.h"

namespace veltrix {
namespace {

using Event = shell::TrayIconEvent;

TEST(TrayMenuTest, SixEntriesInOrderWithTheSeparatorBeforeQuit) {
  std::vector<std::string> shown;
  // Separators are shown as "---", so the check covers where the separator sits as well as the id
  // and text of each real entry.
  for (const auto& e : tray_menu_entries()) shown.push_back(e.separator ? "---" : e.id + " " + e.text);
  EXPECT_EQ(shown, (std::vector<std::string>{"open 打开 Veltrix", "assistant 唤醒宠物",
                                             "assistant-settings 桌面助手设置", "toggle-quiet 切换免打扰", "---",
                                             "quit 退出程序"}));
}

TEST(TrayMenuTest, EachWindowItemDoesItsOwnAction) {
  using Calls = std::vector<std::string>;
  struct Case {
    const char* id;
    bool pet_enabled;
    std::set<std::string> focused;  // the windows given the focus
    Calls navigated;
    Calls events;
  };
  // "open" only focuses the main window; "assistant" enables the pet, focuses the pet window and
  // sends an enable tray command; "assistant-settings" focuses the main window, navigates it to
  // the settings view and sends the settings-opened event.
  const Case cases[] = {
      {"open", false, {"veltrix"}, {}, {}},
      {"assistant", true, {"pet"}, {}, {"veltrix://tray-command \"enable\""}},
      {"assistant-settings", false, {"veltrix"}, {"app://localhost/index.html?view=settings&v=0.6.20&return=local"},
       {"veltrix://assistant-settings true"}},
  };
  for (const auto& c : cases) {
    // PET_ENABLED is a global, so each case starts from false instead of from what the previous
    // case left.
    PET_ENABLED = false;
    auto [app, backend] = testsupport::main_window_app({"pet", "veltrix"});
    handle_tray_menu_event(app, {c.id});
    std::set<std::string> focused;
    for (const auto& call : backend->recorded()) {
      // substr(10) drops the 10-character prefix "set_focus ", so "set_focus pet" leaves "pet".
      if (call.starts_with("set_focus ")) focused.insert(call.substr(10));
    }
    EXPECT_EQ(PET_ENABLED.load(), c.pet_enabled) << c.id;
    EXPECT_EQ(focused, c.focused) << c.id;
    EXPECT_EQ(backend->navigated(), c.navigated) << c.id;
    EXPECT_EQ(backend->events(), c.events) << c.id;
  }
  // The "assistant" case changes the pet globals; they go back to zero so later tests start clean.
  PET_ENABLED = false;
  LAST_PET_HEARTBEAT = 0;
  PET_NATIVE_WINDOW = 0;
}

TEST(TrayMenuTest, ToggleQuietSendsItsCommandEachTimeAndQuitExitsWithZero) {
  auto [app, backend] = testsupport::fake_app({"pet"});
  handle_tray_menu_event(app, {"toggle-quiet"});
  // Sent twice to show the same command goes out each time rather than a stored on or off value.
  handle_tray_menu_event(app, {"toggle-quiet"});
  ASSERT_EQ(backend->emitted.size(), 2u);
  for (const auto& [name, payload] : backend->emitted) {
    EXPECT_EQ(name, "veltrix://tray-command");
    EXPECT_EQ(payload, platform::json::Value("toggle-quiet"));
  }
  EXPECT_TRUE(backend->exits.empty());
  handle_tray_menu_event(app, {"quit"});
  // The exit is requested through the backend, which records the code instead of ending the test
  // process.
  EXPECT_EQ(backend->exits, std::vector<int>{0});
}

TEST(TrayMenuTest, UnknownItemsAndIconEventsOtherThanTheLeftReleaseDoNothing) {
  auto [app, backend] = testsupport::fake_app({"pet"});
  // Ids match exactly: a capital letter, a trailing space, an underscore or the separator's name
  // are not actions.
  for (const char* id : {"", "Quit", "quit ", "separator", "toggle_quiet"}) handle_tray_menu_event(app, {id});
  // Each event differs from a left-button release on the click kind by its state, its button or
  // its kind, and none of them may act.
  const Event others[] = {
      {Event::Kind::Click, Event::Button::Left, Event::State::Down, "veltrix-tray"},
      {Event::Kind::Click, Event::Button::Right, Event::State::Up, "veltrix-tray"},
      {Event::Kind::Click, Event::Button::Middle, Event::State::Up, "veltrix-tray"},
      {Event::Kind::DoubleClick, Event::Button::Left, Event::State::Up, "veltrix-tray"},
      {Event::Kind::Scroll, Event::Button::None, Event::State::Up, "veltrix-tray"},
  };
  for (const auto& e : others) handle_tray_icon_event(app, e);
  EXPECT_TRUE(backend->recorded().empty());
  EXPECT_TRUE(backend->exits.empty());
}

TEST(TrayMenuTest, WithoutAWindowIconTheProgramStops) {
  auto [app, backend] = testsupport::fake_app({"pet"});
  // EXPECT_EXIT runs build_tray in a child process, which must exit with code 101 and print text
  // containing "app icon".
  EXPECT_EXIT((void)build_tray(app), ::testing::ExitedWithCode(101), "app icon");
}

}  // namespace
}  // namespace veltrix
