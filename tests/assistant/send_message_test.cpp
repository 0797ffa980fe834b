/*
 * Drives send_assistant_chat_message end to end against the fixture's recording server. A send
 * validates the question, finds or creates the thread, posts the question to the chat service and
 * parses the streamed answer. It then reads the thread's stored messages, inserts those whose ids
 * are not yet stored, and stamps the thread's updated_at. The SendMessage fixture signs in and
 * installs a normal route for each step. Each test overrides one route and checks the returned
 * text, the requests made in order, and that a failure stops the sequence before anything is
 * stored.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

#include "assistant/ask_assistant.h"
#include "assistant_fixture.h"
#include "platform/json/record.h"
#include "support/refused_port.h"

namespace assistanttest {
namespace {

using veltrix::send_assistant_chat_message;

// An id made on the desktop: "desktop-" followed by a lowercase UUID whose version digit is 4 and
// whose variant digit is 8, 9, a or b.
const std::regex kDesktopId("desktop-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

// Builds a well-formed stream: a start event carrying id, one text delta and the done marker, each
// followed by a blank line. text is placed in the JSON verbatim, so it must not need escaping.
std::string stream(const std::string& id, const std::string& text) {
  return "data: {\"type\":\"start\",\"messageId\":\"" + id + "\"}\n\ndata: {\"type\":\"text-delta\",\"delta\":\"" +
         text + "\"}\n\ndata: [DONE]\n\n";
}

class SendMessage : public AssistantTest {
 protected:
  void SetUp() override {
    AssistantTest::SetUp();
    sign_in();
    default_routes();
  }

  // The threads route replies with th-1, so no create is made. The chat answers **Received** as
  // msg-9, no messages are stored yet, and the insert and update succeed with empty bodies. Tests
  // call this again to undo an override.
  void default_routes() {
    server.on("GET", kThreads, reply(200, R"([{"id":"th-1","title":"桌面助手"}])"));
    server.on("POST", kChat, reply(200, stream("msg-9", "**Received**"), "text/event-stream"));
    server.on("GET", kMessages, reply(200, "[]"));
    server.on("POST", kMessages, reply(201, ""));
    server.on("PATCH", kThreads, reply(204, ""));
  }

  // Uses path rather than target, so query strings are left out of the comparison.
  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.method + " " + r.path);
    return out;
  }
};

TEST_F(SendMessage, EveryRequestAsSent) {
  server.on("GET", kThreads, reply(200, "[]"));
  server.on("POST", kThreads, reply(201, R"([{"id":"th-1","title":"桌面助手"}])"));
  // Fixes the clock at 120 ms past a whole second so the updated_at written at the end is
  // predictable. The session expires an hour later, so it stays valid.
  platform::clock::set_for_tests(platform::clock::TimePoint(std::chrono::seconds(1'767'225'600)) +
                                 std::chrono::milliseconds(120));
  store_session(session(1'767'225'600 + 3600));

  auto r = send_assistant_chat_message("  When will my case move?\n", endpoints());
  ASSERT_TRUE(r) << r.error();

  const auto reqs = server.requests();
  // The thread is created because the threads route here replies with an empty list. The chat
  // request comes before the stored messages are read.
  ASSERT_EQ(sent(), (std::vector<std::string>{"GET /rest/v1/ai_threads", "POST /rest/v1/ai_threads", "POST /api/chat",
                                              "GET /rest/v1/ai_messages", "POST /rest/v1/ai_messages",
                                              "PATCH /rest/v1/ai_threads"}));
  EXPECT_EQ(reqs[0].target, thread_read_target());
  EXPECT_EQ(reqs[1].header("Prefer"), "return=representation");

  const auto& chat = reqs[2];
  EXPECT_EQ(chat.target, "/api/chat");
  // The chat request carries the bearer token but neither an apikey nor a Prefer header.
  EXPECT_EQ(chat.header("Authorization"), "Bearer access-1");
  EXPECT_FALSE(chat.has_header("apikey"));
  EXPECT_FALSE(chat.has_header("Prefer"));
  EXPECT_EQ(chat.header("Content-Type"), "application/json");
  EXPECT_EQ(chat.header("User-Agent"), "Veltrix-Desktop/0.6.20");
  const std::string question_id = r->user_message.id;
  EXPECT_TRUE(std::regex_match(question_id, kDesktopId)) << question_id;
  // The question is sent trimmed, under the generated desktop id that the reply also returns.
  EXPECT_EQ(chat.body, R"({"messages":[{"id":")" + question_id +
                           R"(","parts":[{"text":"When will my case move?","type":"text"}],"role":"user"}],"threadId":"th-1"})");

  EXPECT_EQ(reqs[3].target, messages_read_target("th-1"));
  EXPECT_FALSE(reqs[3].has_header("Prefer"));

  EXPECT_EQ(reqs[4].target, kMessages);
  // The insert and the update both ask for return=minimal, and the fixture answers them with empty
  // bodies.
  EXPECT_EQ(reqs[4].header("Prefer"), "return=minimal");
  EXPECT_EQ(reqs[4].header("Content-Type"), "application/json");
  EXPECT_EQ(reqs[4].body,
            R"([{"content":{"id":")" + question_id +
                R"(","parts":[{"text":"When will my case move?","type":"text"}],"role":"user"},"owner_user_id":"u-1","role":"user","thread_id":"th-1"},)"
                R"({"content":{"id":"msg-9","parts":[{"text":"**Received**","type":"text"}],"role":"assistant"},"owner_user_id":"u-1","role":"assistant","thread_id":"th-1"}])");

  // The update is filtered on both the thread id and the owner. Its body holds only updated_at,
  // taken from the fixed clock with its milliseconds.
  EXPECT_EQ(reqs[5].target, std::string(kThreads) + "?id=eq.th-1&owner_user_id=eq.u-1");
  EXPECT_EQ(reqs[5].header("Prefer"), "return=minimal");
  EXPECT_EQ(reqs[5].header("Content-Type"), "application/json");
  EXPECT_EQ(reqs[5].body, R"({"updated_at":"2026-01-01T00:00:00.120+00:00"})");
  for (std::size_t i : {0u, 1u, 3u, 4u, 5u}) expect_backend_headers(reqs[i]);

  // Both messages in the reply have a null createdAt.
  EXPECT_EQ(platform::json::write(*r),
            R"({"threadId":"th-1","userMessage":{"id":")" + question_id +
                R"(","role":"user","text":"When will my case move?","createdAt":null},)"
                R"("assistantMessage":{"id":"msg-9","role":"assistant","text":"**Received**","createdAt":null}})");
}

TEST_F(SendMessage, StoredIdsDecideWhatIsWritten) {
  std::string question_id;
  // The handler saves the question's desktop id from the request body so that the messages route
  // can report it as already stored.
  server.on("POST", kChat, [&](const testsupport::RecordedRequest& req, testsupport::Reply& out) {
    question_id = platform::json::parse(req.body)->at("messages")[0]["id"].get<std::string>();
    out.body = stream("msg-10", "A");
  });

  // Both stored already (by the service, say): no insert and no update.
  server.on("GET", kMessages, [&](const testsupport::RecordedRequest&, testsupport::Reply& out) {
    out.body = R"([{"id":"r1","role":"user","content":{"id":")" + question_id + R"("},"created_at":"t"},)"
               R"({"id":"r2","role":"assistant","content":{"id":"msg-10","parts":[]},"created_at":"t"}])";
  });
  auto r = send_assistant_chat_message("q", endpoints());
  ASSERT_TRUE(r) << r.error();
  // With both ids stored, the read of stored messages is the last request: no insert and no update
  // follow.
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET /rest/v1/ai_threads", "POST /api/chat", "GET /rest/v1/ai_messages"}));

  // Only the question stored: the answer alone, then the update.
  server.clear_requests();
  server.on("GET", kMessages, [&](const testsupport::RecordedRequest&, testsupport::Reply& out) {
    out.body = R"([{"id":"r1","role":"user","content":{"id":")" + question_id + R"("},"created_at":"t"}])";
  });
  r = send_assistant_chat_message("q", endpoints());
  ASSERT_TRUE(r) << r.error();
  const auto reqs = server.requests();
  ASSERT_EQ(sent(), (std::vector<std::string>{"GET /rest/v1/ai_threads", "POST /api/chat", "GET /rest/v1/ai_messages",
                                              "POST /rest/v1/ai_messages", "PATCH /rest/v1/ai_threads"}));
  // Only the answer row is inserted, so the question is not written twice.
  EXPECT_EQ(reqs[3].body,
            R"([{"content":{"id":"msg-10","parts":[{"text":"A","type":"text"}],"role":"assistant"},"owner_user_id":"u-1","role":"assistant","thread_id":"th-1"}])");
}

TEST_F(SendMessage, AnswerWithoutAnnouncedIdGetsADesktopId) {
  // The second start carries no id and clears m, so the answer gets its own desktop id, distinct
  // from the question's.
  server.on("POST", kChat, reply(200, "data: {\"type\":\"start\",\"messageId\":\"m\"}\ndata: {\"type\":\"start\"}\n"
                                      "data: {\"type\":\"text-delta\",\"delta\":\"ok\"}\n"));
  auto r = send_assistant_chat_message("q", endpoints());
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(std::regex_match(r->assistant_message.id, kDesktopId)) << r->assistant_message.id;
  EXPECT_NE(r->assistant_message.id, r->user_message.id);
}

TEST_F(SendMessage, ChatStatusTexts) {
  const struct {
    int status;
    std::string body;
    std::string text;
  } cases[] = {
      {401, R"({"error":"x"})", "Veltrix 登录已过期，请重新登录。"},
      {403, "", "当前账号没有使用 AI 助手的权限。"},
      {404, "gone", "当前 AI 对话已不存在，请重新打开助手。"},
      {429, "", "Veltrix AI 助手当前繁忙，请稍后重试。"},
      {500, "oops", "Veltrix AI 助手暂时不可用，请稍后重试。"},
      {599, "", "Veltrix AI 助手暂时不可用，请稍后重试。"},
      {418, "  I'm a teapot \n", "  I'm a teapot \n"},
      {418, " \n\t", "AI 对话失败（HTTP 418）。"},
      {400, "", "AI 对话失败（HTTP 400）。"},
      {302, "moved", "moved"},
  };
  // 401, 403, 404 and 429 map to fixed texts, and both 500 and 599 give the unavailable text. Any
  // other status, 302 included, returns the body exactly as it came, untrimmed, unless the body is
  // blank, in which case the HTTP fallback is used. Each failure stops right after the chat
  // request, so nothing is read or stored.
  for (const auto& c : cases) {
    server.clear_requests();
    server.on("POST", kChat, reply(c.status, c.body, "text/plain"));
    auto r = send_assistant_chat_message("q", endpoints());
    ASSERT_FALSE(r) << c.status;
    EXPECT_EQ(r.error(), c.text) << c.status;
    EXPECT_EQ(sent(), (std::vector<std::string>{"GET /rest/v1/ai_threads", "POST /api/chat"})) << c.status;
  }
}

TEST_F(SendMessage, StreamFailuresStoreNothing) {
  // A stream that reports an error, or whose whole answer is a tool name, fails after two
  // requests, so nothing is read back or inserted.
  const std::pair<std::string, std::string> cases[] = {
      {"data: {\"type\":\"text-delta\",\"delta\":\"half\"}\ndata: {\"type\":\"error\",\"errorText\":\"x\"}\n",
       "Veltrix AI 助手暂时无法完成回答，请稍后重试。"},
      {"data: {\"type\":\"text-delta\",\"delta\":\"`list_my_cases`\"}\n", "Veltrix AI 助手没有返回可显示的回答，请重试。"},
  };
  for (const auto& [body, text] : cases) {
    server.clear_requests();
    server.on("POST", kChat, reply(200, body, "text/event-stream"));
    auto r = send_assistant_chat_message("q", endpoints());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), text);
    EXPECT_EQ(server.request_count(), 2u);
  }
}

TEST_F(SendMessage, TransportTexts) {
  // No time-out case here sends a second request.
  auto e = endpoints(1);
  // The handler waits 2500 ms before replying at all, so the request runs out of time before the
  // head arrives and the time-out text is returned.
  server.on("POST", kChat, [this](const testsupport::RecordedRequest&, testsupport::Reply& out) {
    server.sleep_for(std::chrono::milliseconds(2500));
    out.body = stream("m", "late");
  });
  auto r = send_assistant_chat_message("q", e);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Veltrix AI 助手响应超时，请稍后重试。");

  // The head came in time, the body stalls past the time-out.
  server.on("POST", kChat, testsupport::faulty_reply(200, testsupport::BodyFault::stalls));
  r = send_assistant_chat_message("q", e);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Veltrix AI 助手返回了不完整的回答。");

  // The default endpoints are used from here on, so the faults below are not time-outs.
  e = endpoints();
  server.on("POST", kChat, testsupport::faulty_reply(200, testsupport::BodyFault::cut_short));
  r = send_assistant_chat_message("q", e);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Veltrix AI 助手返回了不完整的回答。");

  // A body past the client's cap is not read to its end.
  server.on("POST", kChat, reply(200, std::string(platform::http::MAX_BODY_BYTES + 1, ' '), "text/event-stream"));
  r = send_assistant_chat_message("q", e);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Veltrix AI 助手返回了不完整的回答。");

  // A refusal whose body breaks off counts as one without a body.
  server.on("POST", kChat, testsupport::faulty_reply(418, testsupport::BodyFault::cut_short));
  r = send_assistant_chat_message("q", e);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "AI 对话失败（HTTP 418）。");

  // The chat service has its own origin. Pointed at a refusing port, it leaves only the thread
  // read on the recording server and returns the connection text.
  e.service_origin = "https://127.0.0.1:" + std::to_string(testsupport::refused_port());
  server.clear_requests();
  r = send_assistant_chat_message("q", e);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "无法连接 Veltrix AI 助手，请检查网络后重试。");
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET /rest/v1/ai_threads"}));
}

TEST_F(SendMessage, StoreFailures) {
  // requests counts the calls made before the failure stopped the send: the stored-messages read
  // is the third, the insert the fourth and the update the fifth. A reply of {} is not a list and
  // fails the read.
  const struct {
    const char* name;
    const char* method;
    const char* path;
    testsupport::Reply answer;
    std::string text;
    std::size_t requests;
  } cases[] = {
      {"insert refused with 401", "POST", kMessages, reply(401, R"({"message":"JWT expired"})"),
       "Veltrix 登录已过期，请重新登录。", 4},
      {"insert refused with a message", "POST", kMessages, reply(409, R"({"message":"duplicate key"})"),
       "duplicate key", 4},
      {"insert refused without one", "POST", kMessages, reply(500, ""), "保存 Veltrix AI 对话失败（HTTP 500）。", 4},
      {"update refused", "PATCH", kThreads, reply(400, ""), "更新 Veltrix AI 对话失败（HTTP 400）。", 5},
      {"update refused with 403", "PATCH", kThreads, reply(403, ""), "当前账号没有访问 AI 对话的权限。", 5},
      {"stored messages unreadable", "GET", kMessages, reply(200, "{}"), "Veltrix 返回了无法识别的 AI 消息。", 3},
  };
  for (const auto& c : cases) {
    // default_routes restores every route an earlier row overrode, so each case changes only its
    // own step.
    default_routes();
    server.clear_requests();
    server.on(c.method, c.path, c.answer);
    auto r = send_assistant_chat_message("q", endpoints());
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.text) << c.name;
    EXPECT_EQ(server.request_count(), c.requests) << c.name;
  }
}

TEST_F(SendMessage, RefusedQuestionsSendNothing) {
  // A blank question and one of 2001 characters are both refused before any request is made.
  for (const std::string& q : {std::string(" \n\r\n "), std::string(2001, 'x')}) {
    EXPECT_FALSE(send_assistant_chat_message(q, endpoints()));
  }
  EXPECT_EQ(server.request_count(), 0u);
}

}  // namespace
}  // namespace assistanttest
