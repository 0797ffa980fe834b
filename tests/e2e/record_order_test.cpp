// Records as a local page of the real program sees them: the text of
// JSON.stringify of each answer, keys in the record's declared order.
#include <gtest/gtest.h>

#include <regex>

#include "served_program.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Every reply lists its keys in another order than the records declare them.
void serve_shuffled_replies(testsupport::HttpsServer& server) {
  // The user object comes first and its keys run backwards, yet sign-in and the auth-changed event
  // must still give authenticated, email, displayName.
  server.on("POST", "/auth/v1/token",
            json_reply(200, R"({"user":{"user_metadata":{"full_name":"Ana"},"email":"ana@example.org","id":"u-1"},)"
                            R"("expires_in":3600,"refresh_token":"refresh-1","access_token":"access-1"})"));
  // The case list is served with its keys reversed; sync_cases and list_cases both run against it.
  server.on("GET", "/api/desktop/v1/cases",
            json_reply(200, R"({"hasMore":false,"offset":0,"limit":1000,"dataUpdatedAt":"2026-12-01T08:00:00Z",)"
                            R"("caseCount":1,"cases":[{"beneficiary":{"fullName":"Ana Li"},"isTerminal":false,)"
                            R"("lastChangedAt":"2026-12-01","currentStatus":"Case Was Received",)"
                            R"("receiptNumber":"IOE1000000001"}]})"));
  // The expected answer also carries statusDetail and statusDetailZh as null, although this reply
  // has neither key.
  server.on("POST", "/api/lookup/v1/case-status",
            json_reply(200, R"({"checkedAt":null,"statusCode":"received","statusTextZh":"已收到案件",)"
                            R"("statusText":"Case Was Received","receiptNumber":"IOE0912345678","ok":true})"));
  server.on("GET", "/rest/v1/ai_threads", json_reply(200, R"([{"title":"桌面助手","id":"th-1"}])"));
  server.on("GET", "/rest/v1/ai_messages",
            json_reply(200, R"([{"created_at":"2026-12-01T08:00:00Z","content":{"role":"user",)"
                            R"("parts":[{"type":"text","text":"Hi"}],"id":"m-1"},"role":"user","id":"m-1"}])"));
  // Message and thread writes get bare success replies (201 and 204) with empty bodies.
  server.on("POST", "/rest/v1/ai_messages", json_reply(201, ""));
  server.on("PATCH", "/rest/v1/ai_threads", json_reply(204, ""));
  // The stream's start event carries the id msg-1, and its text delta "Fine." becomes the text;
  // both appear in the expected assistantMessage.
  testsupport::Reply stream;
  stream.content_type = "text/event-stream";
  stream.chunks = {"data: {\"type\":\"start\",\"messageId\":\"msg-1\"}\n\n",
                   "data: {\"type\":\"text-delta\",\"delta\":\"Fine.\"}\n\n", "data: [DONE]\n\n"};
  server.on("POST", "/api/chat", stream);
}

// Runs the command `times` times in a row in the current page; the text of
// each answer, or of its rejection.
constexpr const char* STRINGIFIED = R"JS(
  const [name, args, times] = arguments;
  const texts = [];
  let chain = Promise.resolve();
  for (let i = 0; i < times; i++) {
    chain = chain.then(() => window.__APP_SHELL__.invoke(name, args))
      .then((v) => { texts.push(JSON.stringify(v)); }, (e) => { texts.push('rejected: ' + e.message); });
  }
  return chain.then(() => texts);
)JS";

// Hashes and generated ids vary from run to run; the order of keys does not.
std::string without_generated_values(std::string text) {
  // Hashes are masked first; a 64-hex run is far longer than any uuid group, so uuids are left for
  // the next pattern.
  text = std::regex_replace(text, std::regex("[0-9a-f]{64}"), "<sha256>");
  return std::regex_replace(text, std::regex("desktop-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"),
                            "desktop-<uuid>");
}

TEST(RecordOrderTest, EveryRecordAnswerReachesThePageInDeclaredOrder) {
  testsupport::HttpsServer server;
  serve_shuffled_replies(server);
  auto served = start_served_on_quiet_page(server, "sb_publishable_e2e_key");
  ASSERT_TRUE(served.driver) << served.error;
  auto& d = *served.driver;
  // Each auth-changed event's payload is stored as JSON text, so the check at the end also sees
  // key order.
  ASSERT_TRUE(d.execute(R"JS(
    window.__payloads = [];
    window.__APP_SHELL__.onEvent = (m) => window.__payloads.push(JSON.stringify(m.payload));
    return window.__APP_SHELL__.invoke('shell:event|listen', { event: 'veltrix://auth-changed', handler: 1 });
  )JS"));

  const std::string signed_in = R"({"authenticated":true,"email":"ana@example.org","displayName":"Ana"})";
  // The user message gets a generated "desktop-" id, masked to <uuid>, and a null createdAt.
  const std::string user_message = R"({"id":"desktop-<uuid>","role":"user","text":"Hello","createdAt":null})";
  struct Case {
    const char* name;
    Json args;
    std::string expected;
  } cases[] = {
      {"sign_in_with_password", {{"email", "ana@example.org"}, {"password", "pw"}}, signed_in},
      {"get_auth_status", Json::object(), signed_in},
      {"sync_cases", Json::object(),
       R"({"cases":[{"key":"<sha256>","fingerprint":"<sha256>"}],"caseCount":1,"limitReached":false})"},
      {"list_cases", Json::object(),
       R"({"cases":[{"receiptNumber":"IOE1000000001","nickname":null,"formType":null,)"
       R"("currentStatus":"Case Was Received","currentStatusZh":null,"statusCode":null,)"
       R"("lastChangedAt":"2026-12-01","receivedDate":null,"isTerminal":false,"beneficiary":{"fullName":"Ana Li"}}],)"
       R"("caseCount":1,"limitReached":false,"dataUpdatedAt":"2026-12-01T08:00:00Z"})"},
      {"lookup_public_case", {{"receiptNumber", "IOE0912345678"}},
       R"({"ok":true,"receiptNumber":"IOE0912345678","statusText":"Case Was Received","statusTextZh":"已收到案件",)"
       R"("statusDetail":null,"statusDetailZh":null,"statusCode":"received","checkedAt":null})"},
      {"load_assistant_chat", Json::object(),
       R"({"threadId":"th-1","title":"桌面助手","messages":[)"
       R"({"id":"m-1","role":"user","text":"Hi","createdAt":"2026-12-01T08:00:00Z"}]})"},
      {"send_assistant_chat_message", {{"question", "Hello"}},
       R"({"threadId":"th-1","userMessage":)" + user_message +
           R"(,"assistantMessage":{"id":"msg-1","role":"assistant","text":"Fine.","createdAt":null}})"},
  };
  // Each command runs four times in a row, so a stable order is checked on every run; the four
  // sign-ins also produce the four events checked at the end.
  constexpr int TIMES = 4;
  for (const auto& c : cases) {
    // STRINGIFIED reads name, args and times from this array, in that order.
    auto texts = d.execute(STRINGIFIED, Json::array({c.name, c.args, TIMES}));
    ASSERT_TRUE(texts) << c.name << ": " << texts.error();
    ASSERT_EQ(texts->size(), std::size_t{TIMES}) << c.name;
    // Every answer is masked before the comparison, so a run differs from the expected text only
    // in key order or content.
    for (const auto& text : *texts) EXPECT_EQ(without_generated_values(text.get<std::string>()), c.expected) << c.name;
  }

  // The sign-in event carries the same record, in the same order.
  auto payloads = d.execute("return window.__payloads;");
  ASSERT_TRUE(payloads) << payloads.error();
  // One payload per sign-in: four identical texts in the declared order.
  EXPECT_EQ(*payloads, Json(std::vector<std::string>(TIMES, signed_in)));
}

}  // namespace
}  // namespace e2e
