/*
 * Tests where the assistant chat window goes next to the pet window, and what show_assistant_chat
 * does, using a recording window fake. chat_position_beside is checked as a pure function of
 * positions, sizes and a monitor. The ShowChatTest fixture then drives the real call sequence: the
 * fake records every window call, can be told to fail any call by name, and holds the positions,
 * sizes and monitors that the calls read. The tests fix both the order of calls and which failures
 * are swallowed or returned.
 */
#include "assistant/chat_window.h"

#include <gtest/gtest.h>

#include "pet/window_fake.h"

namespace veltrix {
namespace {

using shell::PhysicalPosition;
using shell::PhysicalSize;
using testsupport::monitor;

// The chat goes 12 pixels to the right of the pet, with its bottom level with the pet's bottom. A
// pet at {780, 455} sized 360x170 gives x = 780 + 360 + 12 = 1152 and y = 455 + 170 - 380 = 245.
// When the right side would overrun the monitor, the chat goes 12 pixels to the left instead (x =
// pet x - 320 - 12), and the result is then clamped into the monitor.
TEST(ChatPlacementTest, BesideThePetBottomAlignedAndKeptOnItsMonitor) {
  const PhysicalSize pet{360, 170}, chat{320, 380};
  struct Case {
    const char* what;
    PhysicalPosition pet_at;
    PhysicalSize chat;
    shell::Monitor on;
    PhysicalPosition expected;
  } cases[] = {
      {"right", {780, 455}, chat, monitor(0, 0, 1920, 1080), {1152, 245}},
      {"exactly to the right edge", {1920 - 320 - 12 - 360, 600}, chat, monitor(0, 0, 1920, 1080), {1920 - 320, 390}},
      {"one pixel more: left", {1920 - 320 - 12 - 360 + 1, 600}, chat, monitor(0, 0, 1920, 1080), {1229 - 332, 390}},
      {"narrow monitor: left, clamped to its left edge", {40, 600}, chat, monitor(0, 0, 700, 1080), {0, 390}},
      {"near the top: raised to the top", {780, 10}, chat, monitor(0, 0, 1920, 1080), {1152, 0}},
      {"near the bottom: kept above it", {780, 2000}, chat, monitor(0, 0, 1920, 1080), {1152, 1080 - 380}},
      {"second monitor", {1920 + 100, 300}, chat, monitor(1920, -200, 1280, 1024), {1920 + 100 + 372, 90}},
      {"monitor smaller than the chat: its left and top edges", {10, 10}, {900, 700}, monitor(-50, -40, 800, 600),
       {-50, -40}},
  };
  // A pet at x = 1228 puts the chat's right edge exactly at 1920, so it stays on the right. At
  // 1229 the edge would be 1921, so the chat moves to 1229 - 332 = 897. Near the bottom, 2000 +
  // 170 - 380 = 1790 is pulled back to 1080 - 380 = 700. A chat larger than its monitor lands on
  // the monitor's left and top edges.
  for (const auto& c : cases) EXPECT_EQ(chat_position_beside(c.pet_at, pet, c.chat, c.on), c.expected) << c.what;
}

class ShowChatTest : public ::testing::Test {
 protected:
  // The chat starts at {5, 5} so a test can tell whether it was moved. The pet's spot, its size
  // and the monitor make the expected position {1152, 245}, the same as the first placement case.
  void SetUp() override {
    std::tie(app, fake) = testsupport::geometry_app({"pet", "assistant-chat"});
    fake->positions = {{"pet", {780, 455}}, {"assistant-chat", {5, 5}}};
    fake->sizes = {{"pet", {360, 170}}, {"assistant-chat", {320, 380}}};
    fake->current["pet"] = monitor(0, 0, 1920, 1080);
  }
  shell::AppHandle app;
  std::shared_ptr<testsupport::GeometryFake> fake;
};

TEST_F(ShowChatTest, PlacesShowsFocusesAndTellsThePages) {
  for (int round = 0; round < 2; ++round) {  // shown again: placed again
    fake->calls.clear();
    fake->emitted.clear();
    ASSERT_TRUE(show_assistant_chat(app));
    // The reads come first, then the move, then show, focus and finally the event to the pages, so
    // the pages hear of the opening only once the window is visible and focused.
    EXPECT_EQ(fake->recorded(),
              (std::vector<std::string>{"outer_position pet", "outer_size pet", "outer_size assistant-chat",
                                        "current_monitor pet", "set_position assistant-chat", "show assistant-chat",
                                        "set_focus assistant-chat", "emit"}));
    EXPECT_EQ(fake->positions["assistant-chat"], (PhysicalPosition{1152, 245}));
    ASSERT_EQ(fake->emitted.size(), 1u);
    EXPECT_EQ(fake->emitted[0].first, "veltrix://assistant-chat-opened");
    EXPECT_TRUE(fake->emitted[0].second.is_null());
    // Moving the chat away before the second round proves that the next show computes the position
    // again instead of skipping placement.
    fake->positions["assistant-chat"] = {0, 0};
  }
}

TEST_F(ShowChatTest, WhatIsIgnoredAndWhatFails) {
  // Failed reads, no monitor and a failed move leave the chat where it is; a failed emit is ignored.
  for (const char* failing : {"outer_position pet", "outer_size pet", "outer_size assistant-chat",
                              "current_monitor pet", "set_position assistant-chat"}) {
    fake->failures = {{failing, "no"}};
    EXPECT_TRUE(show_assistant_chat(app)) << failing;
    EXPECT_EQ(fake->positions["assistant-chat"], (PhysicalPosition{5, 5})) << failing;
  }
  // An emit failure still returns success, and the chat was placed, as the position check shows.
  fake->failures = {{"emit", "refused"}};
  EXPECT_TRUE(show_assistant_chat(app));
  EXPECT_EQ(fake->positions["assistant-chat"], (PhysicalPosition{1152, 245}));
  fake->positions["assistant-chat"] = {5, 5};
  fake->failures.clear();
  // With failures cleared and the chat back at {5, 5}, current_monitor returns nothing, and the
  // chat is left where it is.
  fake->current["pet"] = std::nullopt;
  EXPECT_TRUE(show_assistant_chat(app));
  EXPECT_EQ(fake->positions["assistant-chat"], (PhysicalPosition{5, 5}));

  // Only showing and focusing fail the call. Their error text is returned unchanged, and no event
  // is emitted, since emit comes after them.
  for (const char* failing : {"show assistant-chat", "set_focus assistant-chat"}) {
    fake->failures = {{failing, std::string("cannot ") + failing}};
    fake->emitted.clear();
    EXPECT_EQ(show_assistant_chat(app).error(), std::string("cannot ") + failing);
    EXPECT_TRUE(fake->emitted.empty());
  }
}

TEST_F(ShowChatTest, WithoutAPetTheChatIsCentredAndAMissingChatIsBuilt) {
  // With no labels the fake knows no windows, so the chat is built, centred instead of placed
  // beside a pet, then shown, focused and announced.
  fake->labels = {};
  ASSERT_TRUE(show_assistant_chat(app));
  EXPECT_EQ(fake->recorded(), (std::vector<std::string>{"build_window assistant-chat", "center assistant-chat",
                                                        "show assistant-chat", "set_focus assistant-chat", "emit"}));
  fake->labels = {};
  // A build failure is returned even when centring would also fail, while a centring failure on
  // its own is ignored.
  fake->failures = {{"build_window assistant-chat", "cannot build"}, {"center assistant-chat", "no"}};
  EXPECT_EQ(show_assistant_chat(app).error(), "cannot build");
  fake->failures = {{"center assistant-chat", "no"}};
  EXPECT_TRUE(show_assistant_chat(app));

  // The attributes used when the window is built: undecorated, hidden until shown, kept on top and
  // off the taskbar, with fixed line and button texts for a page that has stopped running.
  auto a = assistant_chat_window_attributes();
  EXPECT_EQ(a.url, "assistant-chat.html");
  EXPECT_EQ(a.title, "问 Veltrix");
  EXPECT_EQ(a.inner_size, (shell::LogicalSize{320, 380}));
  EXPECT_EQ(a.min_inner_size, (shell::LogicalSize{280, 300}));
  EXPECT_TRUE(a.resizable && a.always_on_top && a.skip_taskbar && a.shadow && a.transparent && a.cut_to_paint);
  EXPECT_FALSE(a.decorations || a.visible || a.centered || a.always_on_bottom);
  EXPECT_EQ(a.compositing, shell::Compositing::On);
  ASSERT_TRUE(a.left_face);
  EXPECT_EQ(a.left_face->line, "页面已停止运行，请点击“重新打开”重试。");
  EXPECT_EQ(a.left_face->button, "重新打开");
}

}  // namespace
}  // namespace veltrix
