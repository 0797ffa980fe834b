/*
 * Tests load_assistant_chat and backend_error_text against the fixture's recording HTTP server. A
 * load reads the signed-in user's threads, creates one when there are none, then reads that
 * thread's messages and returns the thread id, title and the messages that are shown. Each test
 * replaces server routes with server.on before calling, then checks the exact requests and
 * headers, how filter values are encoded into query targets, and which text each failed read,
 * write or transport step produces.
 */
#include <gtest/gtest.h>

#include <string>

#include "assistant/conversation_tables.h"
#include "assistant/load_chat.h"
#include "assistant_fixture.h"
#include "platform/json/record.h"
#include "support/refused_port.h"

namespace assistanttest {
namespace {

using veltrix::AssistantChatThread;

TEST_F(AssistantTest, FirstUseCreatesTheConversation) {
  sign_in();
  server.on("GET", kThreads, reply(200, "[]"));
  server.on("POST", kThreads, reply(201, R"([{"id":"th-new","title":"桌面助手","owner_user_id":"u-1"}])"));
  server.on("GET", kMessages, reply(200, "[]"));

  // With no thread stored, the load makes three requests: a read that finds nothing, a create,
  // then a read of the new thread's messages.
  auto loaded = veltrix::load_assistant_chat(endpoints());
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(platform::json::write(*loaded), R"({"threadId":"th-new","title":"桌面助手","messages":[]})");

  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].target, thread_read_target());
  EXPECT_EQ(reqs[1].method, "POST");
  EXPECT_EQ(reqs[1].target, kThreads);
  // Only the create asks for the row back with return=representation, and its reply supplies the
  // threadId th-new. The two reads carry no Prefer header.
  EXPECT_EQ(reqs[1].header("Prefer"), "return=representation");
  EXPECT_EQ(reqs[1].header("Content-Type"), "application/json");
  // The create body lists its keys alphabetically and takes owner_user_id from the signed-in user.
  EXPECT_EQ(reqs[1].body, R"({"owner_user_id":"u-1","title":"桌面助手"})");
  EXPECT_EQ(reqs[2].method, "GET");
  EXPECT_EQ(reqs[2].target, messages_read_target("th-new"));
  for (const auto& req : reqs) expect_backend_headers(req);
  EXPECT_FALSE(reqs[0].has_header("Prefer"));
  EXPECT_FALSE(reqs[2].has_header("Prefer"));
}

TEST_F(AssistantTest, LoadShowsTheShownRowsOfTheLastThread) {
  sign_in();
  // The thread reply mixes the object form and the positional array form. The last row, th-1, is
  // the one loaded, as the messages target confirms.
  server.on("GET", kThreads, reply(200, R"([{"id":"th-old","title":"Old"},["th-1","案件"]])"));
  server.on("GET", kMessages,
            reply(200, R"([{"id":"r1","role":"user","content":{"id":"desktop-x","parts":[{"type":"text","text":" Hi "}]},"created_at":"2026-12-01T10:00:00+00:00"},)"
                       R"(["r2","assistant",{"parts":[{"type":"text","text":"`add_case`"}]},"t2"],)"
                       R"({"id":"r3","role":"assistant","content":null,"created_at":"t3"},)"
                       R"({"id":"r4","role":"assistant","content":{"parts":[{"type":"text","text":"| a |\n|---|\n| 1 |"}]},"created_at":"t4"}])"));
  // Of the four rows, only r1 and r4 are shown: r2 is an assistant answer that is only a tool
  // name, and r3 has null content. r1's text is trimmed, and it keeps the row id, not the id
  // inside its content.
  auto loaded = veltrix::load_assistant_chat(endpoints());
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(platform::json::write(*loaded),
            R"({"threadId":"th-1","title":"案件","messages":[)"
            R"({"id":"r1","role":"user","text":"Hi","createdAt":"2026-12-01T10:00:00+00:00"},)"
            R"({"id":"r4","role":"assistant","text":"| a |\n|---|\n| 1 |","createdAt":"t4"}]})");
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].target, messages_read_target("th-1"));
}

TEST_F(AssistantTest, FilterValuesArePercentEncoded) {
  // The session stays valid for an hour after kNow, and the user id mixes characters that must be
  // escaped in a query filter.
  auto s = session(kNow + 3600);
  s.user.id = "a b,c+é&x=1";
  store_session(s);
  server.on("GET", kThreads, reply(200, R"([{"id":"t/1?#","title":"x"}])"));
  server.on("GET", kMessages, reply(200, "[]"));
  ASSERT_TRUE(veltrix::load_assistant_chat(endpoints()));
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  // A space becomes "+", other reserved characters become %XX, and é is encoded as its two UTF-8
  // bytes, C3 A9. The thread id taken from the reply is encoded the same way in the messages
  // target.
  EXPECT_EQ(reqs[0].target, thread_read_target("a+b%2Cc%2B%C3%A9%26x%3D1"));
  EXPECT_EQ(reqs[1].target, messages_read_target("t%2F1%3F%23", "a+b%2Cc%2B%C3%A9%26x%3D1"));
}

TEST_F(AssistantTest, LoadFailures) {
  struct Case {
    const char* name;
    const char* method;
    const char* path;
    testsupport::Reply answer;
    std::string text;
  };
  // Each row replaces one route with a bad answer. The texts show the rules: 401 and 403 always
  // give fixed texts, an error body's own details or hint is shown when present, and a body that
  // cannot be read gives the step's unrecognised text. A missing or non-string message falls back
  // to the step's name with the HTTP status, and a refusal whose body breaks off does the same.
  const Case cases[] = {
      {"thread title null", "GET", kThreads, reply(200, R"([{"id":"t","title":null}])"),
       "Veltrix 返回了无法识别的 AI 对话。"},
      {"thread reply not JSON", "GET", kThreads, reply(200, "<html>"), "Veltrix 返回了无法识别的 AI 对话。"},
      {"thread read 500 with an empty body", "GET", kThreads, reply(500, ""), "读取 Veltrix AI 对话失败（HTTP 500）。"},
      {"thread read 401 with a message", "GET", kThreads, reply(401, R"({"message":"JWT expired"})"),
       "Veltrix 登录已过期，请重新登录。"},
      {"thread read 403", "GET", kThreads, reply(403, R"({"message":"denied"})"), "当前账号没有访问 AI 对话的权限。"},
      {"thread read 400 with details", "GET", kThreads, reply(400, R"({"code":"x","details":"bad column"})"),
       "bad column"},
      {"create refused", "POST", kThreads, reply(409, R"({"hint":"try later"})"), "try later"},
      {"create 500 without a message", "POST", kThreads, reply(500, R"({"message":5})"),
       "创建 Veltrix AI 对话失败（HTTP 500）。"},
      {"create reply unreadable", "POST", kThreads, reply(201, R"({"id":"t"})"), "Veltrix 返回了无法识别的新对话。"},
      {"create reply empty", "POST", kThreads, reply(201, "[]"), "Veltrix 没有返回新建的 AI 对话。"},
      {"message content missing", "GET", kMessages, reply(200, R"([{"id":"r","role":"user","created_at":"t"}])"),
       "Veltrix 返回了无法识别的 AI 消息。"},
      {"message read refused", "GET", kMessages, reply(502, "bad gateway"), "读取 Veltrix AI 对话内容失败（HTTP 502）。"},
      {"thread reply cut short", "GET", kThreads, testsupport::faulty_reply(200, testsupport::BodyFault::cut_short),
       "Veltrix 返回了无法识别的 AI 对话。"},
      {"created thread cut short", "POST", kThreads, testsupport::faulty_reply(201, testsupport::BodyFault::cut_short),
       "Veltrix 返回了无法识别的新对话。"},
      {"messages cut short", "GET", kMessages, testsupport::faulty_reply(200, testsupport::BodyFault::cut_short),
       "Veltrix 返回了无法识别的 AI 消息。"},
      {"a refusal whose body is cut short", "GET", kMessages,
       testsupport::faulty_reply(400, testsupport::BodyFault::cut_short), "读取 Veltrix AI 对话内容失败（HTTP 400）。"},
  };
  sign_in();
  // All three routes are reset before each case, so only the row's route misbehaves and the rest
  // give a normal first-use load.
  for (const auto& c : cases) {
    server.on("GET", kThreads, reply(200, "[]"));
    server.on("POST", kThreads, reply(201, R"([{"id":"t","title":"桌面助手"}])"));
    server.on("GET", kMessages, reply(200, "[]"));
    server.on(c.method, c.path, c.answer);
    auto loaded = veltrix::load_assistant_chat(endpoints());
    ASSERT_FALSE(loaded) << c.name;
    EXPECT_EQ(loaded.error(), c.text) << c.name;
  }
}

TEST_F(AssistantTest, BackendErrorTextOrder) {
  // backend_error_text takes message, then details, then hint from an object body, skipping nulls.
  // An empty-string message still wins and gives empty text. For 401 and 403 the body is ignored.
  // A body that is an array or not JSON gives the prefix with the status, so 404 yields the HTTP
  // 404 fallback.
  const struct {
    long status;
    const char* body;
    std::string text;
  } cases[] = {
      {400, R"({"hint":"h","details":"d","message":"m"})", "m"},
      {400, R"({"hint":"h","details":"d"})", "d"},
      {400, R"({"hint":"h","details":null})", "h"},
      {400, R"({"message":"","details":"d"})", ""},
      {401, R"({"message":"m"})", "Veltrix 登录已过期，请重新登录。"},
      {403, "", "当前账号没有访问 AI 对话的权限。"},
      {404, R"(["message"])", "读取 Veltrix AI 对话失败（HTTP 404）。"},
      {418, "not json", "读取 Veltrix AI 对话失败（HTTP 418）。"},
  };
  for (const auto& c : cases) {
    platform::http::Response response;
    response.status = c.status;
    response.body = c.body;
    EXPECT_EQ(veltrix::backend_error_text("读取 Veltrix AI 对话", response), c.text) << c.body;
  }
}

TEST_F(AssistantTest, NoSessionOrNoServer) {
  // Without a stored session, the load fails before any request reaches the server.
  auto loaded = veltrix::load_assistant_chat(endpoints());
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "请先登录 Veltrix。");
  EXPECT_EQ(server.request_count(), 0u);

  sign_in();
  auto e = endpoints();
  // A port that refuses connections gives the generic read failure.
  e.backend.origin = "https://127.0.0.1:" + std::to_string(testsupport::refused_port());
  loaded = veltrix::load_assistant_chat(e);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "无法读取 Veltrix AI 对话。");

  // An origin containing a space is rejected as an invalid address setting.
  e.backend.origin = "https://exa mple";
  loaded = veltrix::load_assistant_chat(e);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "Veltrix AI 数据地址配置无效。");

  e = endpoints();
  // A missing extra CA file fails while the connection is being set up. Only the prefix of the
  // text is checked.
  e.trust.extra_ca_file = "/nonexistent/ca.pem";
  loaded = veltrix::load_assistant_chat(e);
  ASSERT_FALSE(loaded);
  EXPECT_TRUE(loaded.error().starts_with("无法初始化 Veltrix AI 连接：")) << loaded.error();
}

}  // namespace
}  // namespace assistanttest
