// The program as started: its configured window, its residency and its ways out.
#include <gtest/gtest.h>

#include <algorithm>

#include "program.h"
#include "x11_windows.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* PET_TITLE = "Veltrix Assistant";
constexpr const char* CHAT_TITLE = "问 Veltrix";
constexpr const char* MAIN_TITLE = "Veltrix";

bool mapped(const XWindow& w) { return w.mapped; }
bool unmapped(const XWindow& w) { return !w.mapped; }

bool has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(StartupTest, ThePetWindowExistsHiddenAndTheProgramStaysResident) {
  Program program;
  auto pet = wait_for_window(program.pid(), PET_TITLE, nullptr);
  ASSERT_TRUE(pet) << program.stderr_text();
  EXPECT_FALSE(pet->mapped);
  EXPECT_EQ(pet->width, 360);
  EXPECT_EQ(pet->height, 170);
  EXPECT_EQ(pet->depth, 32);  // an RGBA visual: the window is transparent
  EXPECT_EQ(windows_of(program.pid(), PET_TITLE).size(), 1u);
  // The chat window is built hidden at set-up.
  auto chat = wait_for_window(program.pid(), CHAT_TITLE, nullptr);
  ASSERT_TRUE(chat) << program.stderr_text();
  EXPECT_FALSE(chat->mapped);
  EXPECT_EQ(chat->width, 320);
  EXPECT_EQ(chat->height, 380);
  EXPECT_EQ(chat->depth, 32);  // clear around its rounded card
  // Closed, the main window is hidden: no window is visible now.
  auto main = wait_for_window(program.pid(), MAIN_TITLE, mapped);
  ASSERT_TRUE(main) << program.stderr_text();
  request_close(main->id);
  ASSERT_TRUE(wait_for_window(program.pid(), MAIN_TITLE, unmapped, 10s));
  // The program is still there and takes a later copy's hand-over, which
  // shows the main window again; the pet was never shown.
  auto later = launch_later_copy(program, {});
  EXPECT_EQ(later.exit_code, 0) << later.stderr_text;
  EXPECT_TRUE(wait_for_window(program.pid(), MAIN_TITLE, mapped, 15s)) << program.stderr_text();
  EXPECT_FALSE(windows_of(program.pid(), PET_TITLE).at(0).mapped);
  EXPECT_TRUE(program.alive()) << program.stderr_text();
}

TEST(StartupTest, ThePetWindowShownHasItsTraits) {
  Program program({.args = {}, .env = {{"VELTRIX_TEST_SHOW_WINDOWS", "pet"}}});
  auto pet = wait_for_window(program.pid(), PET_TITLE, [](const XWindow& w) { return w.mapped; });
  ASSERT_TRUE(pet) << program.stderr_text();
  EXPECT_EQ(pet->width, 360);
  EXPECT_EQ(pet->height, 170);
  EXPECT_EQ(pet->depth, 32);
  EXPECT_TRUE(has(pet->net_wm_state, "_NET_WM_STATE_ABOVE"));
  EXPECT_TRUE(has(pet->net_wm_state, "_NET_WM_STATE_SKIP_TASKBAR"));
  ASSERT_TRUE(pet->motif_decorations);
  EXPECT_EQ(*pet->motif_decorations, 0);  // no frame, no title bar
  // Not resizable: the window manager is told one size only.
  ASSERT_TRUE(pet->min_size && pet->max_size);
  EXPECT_EQ(*pet->min_size, (std::pair{360, 170}));
  EXPECT_EQ(*pet->max_size, (std::pair{360, 170}));
  // Centred on the 1920x1080 screen.
  EXPECT_EQ(pet->x, (1920 - 360) / 2);
  EXPECT_EQ(pet->y, (1080 - 170) / 2);
}

TEST(StartupTest, WithNoWindowLeftTheProgramStillDoesNotExit) {
  Program program({.args = {}, .env = {{"VELTRIX_TEST_DESTROY_WINDOWS_AFTER_MS", "3000"}}});
  // Built at set-up, the main window is there for three seconds.
  auto main = wait_for_window(program.pid(), MAIN_TITLE, nullptr);
  ASSERT_TRUE(main) << program.stderr_text();
  ASSERT_TRUE(wait_until_gone(program.pid(), MAIN_TITLE, 20s));
  ASSERT_TRUE(wait_until_gone(program.pid(), PET_TITLE, 10s));
  // The shell's exit request without a code was refused: the program takes
  // a later copy's hand-over, which builds the main window again.
  auto later = launch_later_copy(program, {});
  EXPECT_EQ(later.exit_code, 0) << later.stderr_text;
  auto again = wait_for_window(program.pid(), MAIN_TITLE, mapped, 15s);
  ASSERT_TRUE(again) << program.stderr_text();
  EXPECT_NE(again->id, main->id);
  EXPECT_TRUE(program.alive()) << program.stderr_text();
}

TEST(StartupTest, AnExitWithACodeEndsTheProcessWithThatCode) {
  for (int code : {0, 7}) {
    Program program({.args = {}, .env = {{"VELTRIX_TEST_EXIT_AFTER_MS", "500"}, {"VELTRIX_TEST_EXIT_CODE", std::to_string(code)}}});
    auto exit = program.wait_exit(20s);
    ASSERT_TRUE(exit) << "still running or killed; " << program.stderr_text();
    EXPECT_EQ(*exit, code);
  }
}

TEST(StartupTest, AFailedContextBuildEndsWithOneLineAndCode101) {
  Program program({.args = {}, .env = {{"VELTRIX_TEST_FAIL_CONTEXT", "1"}}});
  auto exit = program.wait_exit(20s);
  ASSERT_TRUE(exit);
  EXPECT_EQ(*exit, 101);
  std::string text = program.stderr_text();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find("generated application context failed during creation"), std::string::npos) << text;
  EXPECT_TRUE(windows_of(program.pid(), PET_TITLE).empty());
}

TEST(StartupTest, CloseRequestsFollowTheWindowRules) {
  Program program({.args = {}, .env = {{"VELTRIX_TEST_SHOW_WINDOWS", "pet,assistant-chat"},
                           {"VELTRIX_TEST_WINDOWS",
                            R"([{"label":"probe","url":"pet/pet.json","title":"Probe"}])"}}});
  auto mapped = [](const XWindow& w) { return w.mapped; };
  auto pet = wait_for_window(program.pid(), PET_TITLE, mapped);
  auto probe = wait_for_window(program.pid(), "Probe", mapped);
  auto main = wait_for_window(program.pid(), "Veltrix", mapped);
  auto chat = wait_for_window(program.pid(), CHAT_TITLE, mapped);
  ASSERT_TRUE(pet && probe && main && chat) << program.stderr_text();

  for (const auto* w : {&*pet, &*probe, &*main, &*chat}) request_close(w->id);
  // Any other label really closes.
  EXPECT_TRUE(wait_until_gone(program.pid(), "Probe", 10s));
  // The three are hidden, not closed (the pet is not enabled, so it hides too).
  auto unmapped = [](const XWindow& w) { return !w.mapped; };
  EXPECT_TRUE(wait_for_window(program.pid(), "Veltrix", unmapped, 10s));
  EXPECT_TRUE(wait_for_window(program.pid(), CHAT_TITLE, unmapped, 10s));
  EXPECT_TRUE(wait_for_window(program.pid(), PET_TITLE, unmapped, 10s));
  EXPECT_TRUE(program.alive()) << program.stderr_text();
}

}  // namespace
}  // namespace e2e
