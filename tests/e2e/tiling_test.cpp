// The program on a tiling window manager (i3, on an X server of the test's
// own): the pet, the chat and the save dialog float at their own sizes, and
// the chat opened from the pet stands beside it, as on a stacking desktop.
#include <gtest/gtest.h>

#include "chat_from_pet.h"
#include "own_display.h"
#include "program.h"
#include "screenshots.h"
#include "webdriver.h"
#include "x11_input.h"
#include "workspace_program.h"
#include "x11_windows.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

TEST(TilingTest, OnI3TheChatOpenedFromThePetFloatsAtItsSizeBesideThePet) {
  OwnDisplay display({.window_manager = WindowManager::i3});
  ASSERT_TRUE(display.ready()) << display.error();
  const int port = free_port();
  Program program({.args = {"--automation"}, .env = {{"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port)}}});
  auto attached = WebDriver::attach(port, "veltrix-desktop");
  ASSERT_TRUE(attached) << attached.error() << program.stderr_text();
  WebDriver& driver = **attached;
  auto on_pet = on_the_pet_page(driver);
  ASSERT_TRUE(on_pet) << on_pet.error();
  auto windows = open_chat_by_clicking_the_pet(driver, program.pid());
  ASSERT_TRUE(windows) << windows.error() << program.stderr_text();
  const auto& [pet, chat] = *windows;

  // The pet floats at the size it asks for (one size as both limits), not a
  // tile's, and where it was put: centred on the screen.
  ASSERT_TRUE(pet.max_size);
  EXPECT_EQ(std::pair(pet.width, pet.height), *pet.max_size);
  EXPECT_EQ(std::pair(pet.x, pet.y), std::pair((1920 - pet.width) / 2, (1080 - pet.height) / 2));
  // The chat floats at its own size, beside the pet.
  EXPECT_EQ(std::pair(chat.width, chat.height), std::pair(320, 380));
  expect_chat_beside_pet(*windows);
  EXPECT_TRUE(wait_for_active(windows->chat.id, 5s)) << "the chat has not the focus";

  shoot_screen("i3-chat-beside-pet");
}

TEST(TilingTest, OnI3TheSaveDialogFloatsOverTheMainWindow) {
  OwnDisplay display({.window_manager = WindowManager::i3});
  ASSERT_TRUE(display.ready()) << display.error();
  testsupport::HttpsServer server;
  const std::string service = local_host_origin(server);
  server.on("GET", "/workspace", html_reply("<!doctype html><title>workspace</title><body>"));
  server.on("GET", "/case.pdf",
            testsupport::Reply{200, "the case", "application/pdf",
                               {{"Content-Disposition", "attachment; filename=\"case.pdf\""}}, {}, {}});
  auto r = start_with_workspace(server, service);
  ASSERT_TRUE(r.driver) << r.program->stderr_text();
  auto& d = *r.driver;
  ASSERT_TRUE(d.close_window());  // the session's own view would take a tile
  ASSERT_TRUE(open_in(d, main_window(d), service + "/workspace", "workspace"));
  auto shown = [](const XWindow& w) { return w.mapped; };
  auto main = wait_for_window(r.program->pid(), "Veltrix", shown);
  ASSERT_TRUE(main);
  ASSERT_TRUE(d.execute("window.location.assign(arguments[0]); return true;", Json::array({service + "/case.pdf"})));
  auto dialog = wait_for_window(r.program->pid(), "case.pdf", shown);
  ASSERT_TRUE(dialog) << r.program->stderr_text();
  EXPECT_EQ(dialog->transient_for, main->id);
  // Not a tile beside the main window: smaller than it, and over it.
  EXPECT_LT(dialog->width, main->width);
  EXPECT_LT(dialog->height, main->height);
  EXPECT_GE(dialog->x, main->x);
  EXPECT_LE(dialog->x + dialog->width, main->x + main->width);
  shoot_screen("i3-save-dialog");
}

}  // namespace
}  // namespace e2e
