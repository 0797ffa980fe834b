// The chat page in the real program, against a local service and backend.
#include <gtest/gtest.h>

#include <thread>

#include "chat_from_pet.h"
#include "page_actions.h"
#include "program.h"
#include "support/https_server.h"
#include "webdriver.h"
#include "x11_input.h"
#include "x11_windows.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Reaches the program only as VELTRIX_TEST_BACKEND_KEY in the environment built by options_for.
constexpr const char* kKey = "sb_publishable_e2e0123456789abcdefghijklmnopq";
// Label of the test window that the first test opens on assistant-chat.html; the same string later
// finds that window through window_with_label.
constexpr const char* kLabel = "chat-under-test";

// Fills only status and body; every other Reply field keeps its default, so routes built with it
// are answered in one piece, unlike the chunked /api/chat stream.
testsupport::Reply json_reply(int status, std::string body) {
  testsupport::Reply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

// A local service and backend: sign-in, one conversation, a streamed answer.
void serve_assistant(testsupport::HttpsServer& server) {
  // The email in this sign-in reply is the one both tests read back from the ok result of
  // sign_in_with_password.
  server.on("POST", "/auth/v1/token",
            json_reply(200, R"({"access_token":"access-e2e","refresh_token":"refresh-e2e","expires_in":3600,)"
                            R"("user":{"id":"u-e2e","email":"ana@example.org","user_metadata":{"full_name":"Ana"}}})"));
  // The single thread's id is the thread_id that ask_and_check expects on the stored assistant
  // row.
  server.on("GET", "/rest/v1/ai_threads", json_reply(200, R"([{"id":"th-e2e","title":"桌面助手"}])"));
  // No earlier messages, so the signed-in page starts from an empty conversation.
  server.on("GET", "/rest/v1/ai_messages", json_reply(200, "[]"));
  // Insert and thread touch answer with empty bodies; ask_and_check reads what was sent to these
  // two routes, not what came back.
  server.on("POST", "/rest/v1/ai_messages", json_reply(201, ""));
  server.on("PATCH", "/rest/v1/ai_threads", json_reply(204, ""));
  testsupport::Reply stream;
  stream.content_type = "text/event-stream";
  // The start event names the message id that the stored assistant row must carry; the two text
  // deltas joined give "| 案件 | 状态 |\n|---|---|\n| I-485 | Case Was Received |", a header row, a
  // separator and one body row, which renders as two td cells.
  stream.chunks = {"data: {\"type\":\"start\",\"messageId\":\"msg-e2e\"}\n\n",
                   "data: {\"type\":\"text-delta\",\"delta\":\"| 案件 | 状态 |\\n|---|---|\\n\"}\n\n",
                   "data: {\"type\":\"text-delta\",\"delta\":\"| I-485 | Case Was Received |\"}\n\n", "data: [DONE]\n\n"};
  // 50 ms between chunks makes the answer arrive in several parts rather than in one read.
  stream.chunk_delay = 50ms;
  server.on("POST", "/api/chat", stream);
}

// Service and backend both point at the same local server, and its CA file is passed so the
// program accepts that server's certificate; the inspector port is where WebDriver::attach
// connects.
ProgramOptions options_for(const testsupport::HttpsServer& server, int inspector_port, const Json& test_windows) {
  ProgramOptions options;
  options.args = {"--automation"};
  options.env = {{"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(inspector_port)},
                 {"VELTRIX_TEST_SERVICE_ORIGIN", server.origin()},
                 {"VELTRIX_TEST_BACKEND_ORIGIN", server.origin()},
                 {"VELTRIX_TEST_BACKEND_KEY", kKey},
                 {"VELTRIX_TEST_EXTRA_CA_FILE", server.ca_file()}};
  // A default Json, as the pet test passes, is empty, so no test window list is set and only the
  // program's own windows exist.
  if (!test_windows.empty()) options.env.emplace_back("VELTRIX_TEST_WINDOWS", test_windows.dump());
  return options;
}

// The keyring outlives the program: signs out whatever happens in the test.
struct SignOutAtEnd {
  WebDriver& driver;
  // Runs when the test leaves its scope, including through a failed ASSERT; declared after the
  // driver and program, it is destroyed before them, so both are still alive for the call.
  ~SignOutAtEnd() { driver.invoke("sign_out"); }
};

// Types a question into the chat page of the current window and sends it;
// then checks the answer shown and what the backend received.
void ask_and_check(WebDriver& driver, const testsupport::HttpsServer& server) {
  // The textarea stays absent or disabled until the page can take a question.
  ASSERT_TRUE(wait_for(driver, "const box = document.querySelector('textarea'); return box && !box.disabled;"));
  // Uses the prototype's value setter and then a bubbling input event, so the page's input
  // handling sees a change as if typed; the surrounding spaces check that the question is trimmed
  // before it is stored.
  ASSERT_TRUE(driver.execute(R"JS(
    const box = document.querySelector('textarea');
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, '  最近有什么更新？ ');
    box.dispatchEvent(new Event('input', { bubbles: true }));
  )JS"));
  // The send button becomes enabled only once the page has taken the input.
  ASSERT_TRUE(wait_for(driver, "return !document.querySelector('button[aria-label=\"发送\"]').disabled;"));
  ASSERT_TRUE(driver.execute("document.querySelector('button[aria-label=\"发送\"]').click();"));

  // Returning null keeps wait_for polling until the assistant bubble holds table cells from the
  // streamed markdown.
  auto cells = wait_for(driver, R"JS(
    const cells = [...document.querySelectorAll('.assistant-chat__message--assistant td')];
    return cells.length ? cells.map((c) => c.textContent) : null;
  )JS");
  ASSERT_TRUE(cells) << cells.error();
  // The header row renders as th, so only the body row's two cells appear here.
  EXPECT_EQ(*cells, Json::array({"I-485", "Case Was Received"}));
  // The user bubble's text is the trimmed question with a leading 你, so its text content includes
  // more than the question itself.
  EXPECT_EQ(*driver.execute("return document.querySelector('.assistant-chat__message--user').textContent;"),
            std::string("你最近有什么更新？"));

  // The backend received both messages in one insert, then the touch (the
  // other pages' own requests, such as the pet's case sync, aside).
  std::vector<std::string> sent;
  // Keeps the body of the last message insert; parsed below as the stored rows.
  std::string insert;
  for (const auto& r : server.requests()) {
    // Only backend REST paths and the chat route count; sign-in under /auth/v1/ and every other
    // path are skipped.
    if (!r.path.starts_with("/rest/v1/") && r.path != "/api/chat") continue;
    sent.push_back(r.method + " " + r.path);
    if (r.method == "POST" && r.path == "/rest/v1/ai_messages") insert = r.body;
  }
  // Only the last five are compared, since pages opened earlier may already have made REST
  // requests of their own.
  ASSERT_GE(sent.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(sent.end() - 5, sent.end()),
            (std::vector<std::string>{"GET /rest/v1/ai_threads", "POST /api/chat", "GET /rest/v1/ai_messages",
                                      "POST /rest/v1/ai_messages", "PATCH /rest/v1/ai_threads"}));
  // The insert body is a JSON array of rows; exactly two: the user row, then the assistant row.
  const Json rows = Json::parse(insert);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["role"], "user");
  EXPECT_EQ(rows[0]["content"]["parts"][0]["text"], "最近有什么更新？");
  // The assistant row keeps the id from the stream's start event, msg-e2e.
  EXPECT_EQ(rows[1]["content"]["id"], "msg-e2e");
  // The stored text is the two deltas concatenated in order, with no separator added.
  EXPECT_EQ(rows[1]["content"]["parts"][0]["text"], "| 案件 | 状态 |\n|---|---|\n| I-485 | Case Was Received |");
  EXPECT_EQ(rows[1]["thread_id"], "th-e2e");
}

TEST(AssistantChatTest, TheChatPageAsksAndBothMessagesAreStored) {
  testsupport::HttpsServer server;
  serve_assistant(server);
  const int port = free_port();
  // One extra window, labelled kLabel, opened straight on the chat page before any sign-in.
  Program program(options_for(server, port, Json::array({{{"label", kLabel}, {"url", "assistant-chat.html"}}})));
  // Attaches through the inspector port set in options_for; on failure the program's stderr is
  // printed with the error.
  auto attached = WebDriver::attach(port, "veltrix-desktop");
  ASSERT_TRUE(attached) << attached.error() << program.stderr_text();
  WebDriver& driver = **attached;
  auto handle = driver.window_with_label(kLabel);
  ASSERT_TRUE(handle) << handle.error();
  ASSERT_TRUE(driver.switch_to(*handle));
  SignOutAtEnd sign_out{driver};

  // Signed out, the page offers the sign-in; signed in, it loads the conversation.
  ASSERT_TRUE(wait_for(driver, "return document.querySelector('.assistant-chat__empty h2')?.textContent;"));
  // invoke answers {"ok": ...}; the email inside shows the sign-in went through the local server's
  // token route.
  ASSERT_EQ(driver.invoke("sign_in_with_password", {{"email", "ana@example.org"}, {"password", "pw"}})["ok"]["email"],
            "ana@example.org");
  // Reloads the page so it starts again with the stored session and fetches the conversation.
  ASSERT_TRUE(driver.navigate("app://localhost/assistant-chat.html"));
  ASSERT_TRUE(wait_for(driver, "const box = document.querySelector('textarea'); return box && !box.disabled;"));
  // The empty-state heading stays while the conversation has no messages, now alongside an enabled
  // textarea.
  EXPECT_EQ(*driver.execute("return document.querySelector('.assistant-chat__empty h2').textContent;"),
            std::string("想了解哪个案件？"));
  ask_and_check(driver, server);
}

TEST(AssistantChatTest, AClickOnThePetOpensTheChatBesideItAndAQuestionIsAnswered) {
  testsupport::HttpsServer server;
  serve_assistant(server);
  const int port = free_port();
  // No test windows: the chat here is only reached by clicking the pet.
  Program program(options_for(server, port, Json()));
  auto attached = WebDriver::attach(port, "veltrix-desktop");
  ASSERT_TRUE(attached) << attached.error() << program.stderr_text();
  WebDriver& driver = **attached;
  // Switches the session to the pet's page; the error text explains any failure.
  auto on_pet = on_the_pet_page(driver);
  ASSERT_TRUE(on_pet) << on_pet.error();
  SignOutAtEnd sign_out{driver};
  ASSERT_EQ(driver.invoke("sign_in_with_password", {{"email", "ana@example.org"}, {"password", "pw"}})["ok"]["email"],
            "ana@example.org");

  // The program's pid lets the helper find its X11 windows for the real pointer click.
  auto windows = open_chat_by_clicking_the_pet(driver, program.pid());
  ASSERT_TRUE(windows) << windows.error() << program.stderr_text();
  expect_chat_beside_pet(*windows);
  // Checks that the window manager gives the new chat window input focus within five seconds.
  EXPECT_TRUE(wait_for_active(windows->chat.id, 5s)) << "the chat has not the focus";

  // The chat window opened from the pet carries the program's own label, not kLabel.
  auto chat_handle = driver.window_with_label("assistant-chat");
  ASSERT_TRUE(chat_handle) << chat_handle.error();
  ASSERT_TRUE(driver.switch_to(*chat_handle));
  ask_and_check(driver, server);
}

}  // namespace
}  // namespace e2e
