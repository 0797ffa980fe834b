// A refused call's text as a local page of the real program receives it.
#include <gtest/gtest.h>

#include "served_program.h"

namespace e2e {
namespace {

using namespace std::string_literals;

// The rejection of one call: whether it is an Error, and its message.
constexpr const char* REJECTION = R"JS(
  const [name, args] = arguments;
  return window.__APP_SHELL__.invoke(name, args).then(
    () => ({ resolved: true }),
    (e) => ({ error: e instanceof Error, message: e.message }));
)JS";

TEST(RefusalTextTest, ThePageGetsTheWholeTextWithIllFormedBytesReplaced) {
  testsupport::HttpsServer server;
  server.on("POST", "/auth/v1/token",
            json_reply(200, R"({"access_token":"access-1","refresh_token":"refresh-1","expires_in":3600,)"
                       R"("user":{"id":"u-1","email":"ana@example.org","user_metadata":{}}})"));
  server.on("GET", "/rest/v1/ai_threads", json_reply(200, R"([{"id":"th-1","title":"桌面助手"}])"));
  auto served = start_served_on_quiet_page(server, "sb_publishable_e2e_key");
  ASSERT_TRUE(served.driver) << served.error;
  auto& d = *served.driver;
  ASSERT_EQ(d.invoke("sign_in_with_password", {{"email", "ana@example.org"}, {"password", "pw"}}).count("ok"), 1u);

  struct Case {
    const char* name;
    Json args;
    std::string message;
    std::string chat_body{};  // the service's refusal, when the call reaches it
  } cases[] = {
      // Refusals whose text holds a NUL byte or bytes that are not UTF-8.
      {"send_assistant_chat_message", {{"question", "Hello"}}, " teapot\0says \uFFFD\uFFFD no \uFFFD! 请稍后 "s,
       " teapot\0says \xFF\xFE no \xF0\x9F! 请稍后 "s},
      {"send_assistant_chat_message", {{"question", "Hello"}}, "\uFFFD( bad \uFFFD", "\xC3( bad \xE4\xBD"},
      // Every other refusal reads as before.
      {"no_such_command", Json::object(), "Command no_such_command not found"},
      {"lookup_public_case", Json::object(), "command lookup_public_case missing required key receiptNumber"},
      {"send_assistant_chat_message", {{"question", " \n "}}, "请输入要询问的内容。"},
  };
  for (const auto& c : cases) {
    if (!c.chat_body.empty()) server.on("POST", "/api/chat", json_reply(418, c.chat_body));
    auto got = d.execute(REJECTION, Json::array({c.name, c.args}));
    ASSERT_TRUE(got) << c.name << ": " << got.error();
    EXPECT_EQ(*got, (Json{{"error", true}, {"message", c.message}})) << c.name;
  }
}

}  // namespace
}  // namespace e2e
