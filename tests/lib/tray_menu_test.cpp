#include "lib/tray_menu.h"

#include <gtest/gtest.h>

#include "lib/fake_backend.h"
#include "platform/json/value.h"

namespace veltrix {
namespace {

using Event = shell::TrayIconEvent;

TEST(TrayMenuTest, SixEntriesInOrderWithTheSeparatorBeforeQuit) {
  std::vector<std::string> shown;
  for (const auto& e : tray_menu_entries()) shown.push_back(e.separator ? "---" : e.id + " " + e.text);
  EXPECT_EQ(shown, (std::vector<std::string>{"open 打开 Veltrix", "assistant 唤醒宠物",
                                             "assistant-settings 桌面助手设置", "toggle-quiet 切换免打扰", "---",
                                             "quit 退出程序"}));
}

TEST(TrayMenuTest, ToggleQuietSendsItsCommandEachTimeAndQuitExitsWithZero) {
  auto [app, backend] = testsupport::fake_app({"pet"});
  handle_tray_menu_event(app, {"toggle-quiet"});
  handle_tray_menu_event(app, {"toggle-quiet"});
  ASSERT_EQ(backend->emitted.size(), 2u);
  for (const auto& [name, payload] : backend->emitted) {
    EXPECT_EQ(name, "veltrix://tray-command");
    EXPECT_EQ(payload, platform::json::Value("toggle-quiet"));
  }
  EXPECT_TRUE(backend->exits.empty());
  handle_tray_menu_event(app, {"quit"});
  EXPECT_EQ(backend->exits, std::vector<int>{0});
}

TEST(TrayMenuTest, UnknownItemsAndIconEventsOtherThanTheLeftReleaseDoNothing) {
  auto [app, backend] = testsupport::fake_app({"pet"});
  for (const char* id : {"", "Quit", "quit ", "separator", "toggle_quiet"}) handle_tray_menu_event(app, {id});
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
  EXPECT_EXIT((void)build_tray(app), ::testing::ExitedWithCode(101), "app icon");
}

}  // namespace
}  // namespace veltrix
