// The real program against the local demo service: a guest lookup, a
// password sign-in, the case sync seeing the moving case change and, where
// those parts are built, the workspace hand-off and an assistant exchange
// stored in the backend.
// With VELTRIX_DEMO_SHOTS_DIR set it also writes screenshots there.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "private_bus.h"
#include "program.h"
#include "support/demo_service.h"
#include "webdriver.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* EMAIL = "mei.chen@demo.veltrix.test";
constexpr const char* PASSWORD = "demo-mei-2026";

bool built(const Json& answer) {
  return !(answer.contains("error") && answer["error"].get<std::string>().find("is not available yet") != std::string::npos);
}

std::string base64_decode(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    const auto at = alphabet.find(c);
    if (at == std::string::npos) continue;
    buffer = (buffer << 6) | static_cast<unsigned>(at);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xff));
    }
  }
  return out;
}

// Writes a screenshot of the current window (and of the whole screen) when asked to.
void shoot(WebDriver& driver, const std::string& name) {
  const char* dir = std::getenv("VELTRIX_DEMO_SHOTS_DIR");
  if (dir == nullptr || *dir == '\0') return;
  std::filesystem::create_directories(dir);
  // A hidden view has nothing to show (and the driver waits long for it).
  auto visible = driver.execute("return document.visibilityState;");
  auto png = visible && *visible == "visible" ? driver.request("GET", "/screenshot") : Outcome<Json>(Json());
  if (png && png->is_string()) {
    std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary) << base64_decode(png->get<std::string>());
  }
  const std::string desktop = std::string(dir) + "/" + name + "-desktop.png";
  const std::string command = "command -v import >/dev/null && import -window root '" + desktop + "'";
  if (std::system(command.c_str()) != 0) std::filesystem::remove(desktop);
}

TEST(DemoServiceTest, TheProgramWorksAgainstTheDemoService) {
  // The moving case changes every second here, so two syncs tell it apart.
  testsupport::DemoService service(VELTRIX_DEMO_SERVICE_PATH, {"--move-every", "1"});
  PrivateBus bus;
  bus.start_keyring();
  const int port = free_port();
  ProgramOptions options;
  options.args = {"--automation"};
  options.env = {{"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port)},
                 {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                 {"VELTRIX_TEST_SERVICE_ORIGIN", service.service_origin()},
                 {"VELTRIX_TEST_BACKEND_ORIGIN", service.backend_origin()},
                 {"VELTRIX_TEST_BACKEND_KEY", service.key()},
                 {"VELTRIX_TEST_EXTRA_CA_FILE", service.ca_file()},
                 {"VELTRIX_TEST_TRUST_CERT", service.server_cert_file()},
                 {"VELTRIX_TEST_TRUST_HOST", "localhost"}};
  Program program(options);
  auto attached = WebDriver::attach(port, "veltrix-desktop", 30s);
  ASSERT_TRUE(attached) << attached.error() << program.stderr_text();
  WebDriver& d = **attached;
  auto pet = d.window_with_label("pet");
  ASSERT_TRUE(pet) << pet.error();

  // A guest: not signed in, and the public lookup works.
  EXPECT_EQ(d.invoke("get_auth_status"),
            (Json{{"ok", {{"authenticated", false}, {"email", nullptr}, {"displayName", nullptr}}}}));
  auto lookup = d.invoke("lookup_public_case", {{"receiptNumber", "eac-249-009-9999"}});
  ASSERT_TRUE(lookup.contains("ok")) << lookup;
  EXPECT_EQ(lookup["ok"]["receiptNumber"], "EAC2490099999");
  EXPECT_EQ(lookup["ok"]["statusText"], "New Card Is Being Produced");
  EXPECT_EQ(d.invoke("lookup_public_case", {{"receiptNumber", "EAC2490000000"}}),
            (Json{{"error", "USCIS 没有返回此回执号的有效案件状态。请检查号码，或稍后重试。"}}));

  // Signing in with a demo account.
  auto wrong = d.invoke("sign_in_with_password", {{"email", EMAIL}, {"password", "wrong"}});
  ASSERT_TRUE(wrong.contains("error")) << wrong;
  EXPECT_TRUE(wrong["error"].get<std::string>().starts_with("邮箱或密码不正确。")) << wrong;
  const Json signed_in{{"authenticated", true}, {"email", EMAIL}, {"displayName", "陈美 Mei Chen"}};
  EXPECT_EQ(d.invoke("sign_in_with_password", {{"email", EMAIL}, {"password", PASSWORD}}), (Json{{"ok", signed_in}}));
  EXPECT_EQ(d.invoke("get_auth_status"), (Json{{"ok", signed_in}}));

  // The pet's sync and the full list see the account's cases.
  auto sync = d.invoke("sync_cases");
  ASSERT_TRUE(sync.contains("ok")) << sync;
  EXPECT_EQ(sync["ok"]["caseCount"], 5);
  EXPECT_EQ(sync["ok"]["cases"].size(), 5u);
  EXPECT_EQ(sync["ok"]["limitReached"], false);
  std::this_thread::sleep_for(1200ms);
  auto later = d.invoke("sync_cases");
  ASSERT_TRUE(later.contains("ok")) << later;
  int changed = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(later["ok"]["cases"][i]["key"], sync["ok"]["cases"][i]["key"]);
    changed += later["ok"]["cases"][i]["fingerprint"] != sync["ok"]["cases"][i]["fingerprint"];
  }
  EXPECT_EQ(changed, 1);
  auto list = d.invoke("list_cases");
  ASSERT_TRUE(list.contains("ok")) << list;
  EXPECT_EQ(list["ok"]["cases"][0]["receiptNumber"], "MSC2490012345");

  if (built(d.invoke("show_pet"))) std::this_thread::sleep_for(1s);
  shoot(d, "pet");

  // The workspace hand-off, once the main window is built.
  auto handoff = d.invoke("open_full_veltrix");
  if (built(handoff)) {
    EXPECT_EQ(handoff, (Json{{"ok", nullptr}}));
    auto workspace = d.window_with_url(service.service_origin() + "/dashboard");
    ASSERT_TRUE(workspace) << workspace.error();
    auto links = d.execute("return [...document.querySelectorAll('a')].map((a) => a.getAttribute('href'));");
    ASSERT_TRUE(links) << links.error();
    EXPECT_NE(links->dump().find("veltrix-desktop://auth/signout"), std::string::npos) << *links;
    shoot(d, "main-window");
    ASSERT_TRUE(d.switch_to(*pet));
  }

  // An assistant exchange, once the assistant is built: stored in the backend.
  auto chat = d.invoke("send_assistant_chat_message", {{"question", "我的案件现在怎么样？"}});
  if (built(chat)) {
    ASSERT_TRUE(chat.contains("ok")) << chat;
    const std::string answer = chat["ok"]["assistantMessage"]["text"];
    EXPECT_NE(answer.find("| 回执号 |"), std::string::npos) << answer;
    auto loaded = d.invoke("load_assistant_chat");
    ASSERT_TRUE(loaded.contains("ok")) << loaded;
    EXPECT_EQ(loaded["ok"]["messages"].size(), 2u);
    if (built(d.invoke("show_assistant_chat"))) {
      auto chat_window = d.window_with_label("assistant-chat");
      if (chat_window && d.switch_to(*chat_window)) shoot(d, "chat");
    }
  }
}

}  // namespace
}  // namespace e2e
