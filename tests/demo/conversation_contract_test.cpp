// The backend's conversation tables and the service's assistant, with the
// requests the assistant sends: filters, orders, limit, Prefer headers, and
// the owner rule that keeps every user to their own rows.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <regex>

#include "demo_fixture.h"
#include "platform/url/url.h"

namespace demotest {
namespace {

// Checks the backend's REST tables for conversations and the service's chat endpoint, sending
// requests shaped like the assistant's own. The Conversations fixture signs in DANIEL and then MEI
// in SetUp, so MEI's session is the one left in the store, and it keeps both sessions for raw
// calls. Its helpers build query strings with serialize_form, attach each user's key and bearer
// token through as_user, and add Prefer headers. new_thread and latest_thread create a thread and
// read the newest one, messages reads a thread oldest first, and read_stream pulls the answer text
// and message id out of an event stream. statuses_in turns an HTML or Markdown table into
// receipt-to-status pairs, so the workspace and the assistant can be compared.
class Conversations : public DemoTest {
 protected:
  StoredSession mei, daniel;
  void SetUp() override {
    // The base SetUp must run first: it installs the credential store and starts the service that
    // the sign-ins below talk to.
    DemoTest::SetUp();
    daniel = signed_in(DANIEL);
    // Order matters: the last sign-in leaves its session stored, so MEI is the user that program
    // code sees.
    mei = signed_in(MEI);
  }

  static std::string query(const std::vector<std::pair<std::string, std::string>>& pairs) {
    // serialize_form encodes every value, so filters such as eq.<id> and order clauses reach the
    // backend intact.
    return "?" + platform::url::serialize_form(pairs);
  }
  httplib::Result get(const StoredSession& s, const std::string& table, const std::string& q) {
    return backend()->Get("/rest/v1/" + table + q, as_user(s));
  }
  httplib::Result post(const StoredSession& s, const std::string& table, const Json& body, const std::string& prefer,
                       const std::string& q = "") {
    auto headers = as_user(s);
    // The caller's Prefer value decides whether the backend answers with the inserted rows
    // (return=representation) or with an empty body (return=minimal).
    headers.emplace("Prefer", prefer);
    return backend()->Post("/rest/v1/" + table + q, headers, body.dump(), "application/json");
  }
  httplib::Result patch(const StoredSession& s, const std::string& table, const std::string& q, const Json& body) {
    auto headers = as_user(s);
    // Updates always ask for return=minimal, so the tests expect a successful patch to answer 204.
    headers.emplace("Prefer", "return=minimal");
    return backend()->Patch("/rest/v1/" + table + q, headers, body.dump(), "application/json");
  }
  Json latest_thread(const StoredSession& s) {
    // Newest first with limit 1 yields a one-element array, or an empty array when the user has no
    // threads; the owner filter matches the assistant's own request.
    auto res = get(s, "ai_threads", query({{"select", "id,title"}, {"owner_user_id", "eq." + s.user.id},
                                           {"order", "updated_at.desc"}, {"limit", "1"}}));
    EXPECT_TRUE(res && res->status == 200);
    // Parsing with exceptions off turns an unparsable body into a discarded value, so a failure
    // shows up as a mismatch instead of a throw.
    return res ? Json::parse(res->body, nullptr, false) : Json();
  }
  std::string new_thread(const StoredSession& s) {
    // return=representation makes the backend send back the created row, which is how the
    // generated id is learned.
    auto res = post(s, "ai_threads", {{"owner_user_id", s.user.id}, {"title", "桌面助手"}}, "return=representation");
    EXPECT_TRUE(res && res->status == 201);
    auto rows = Json::parse(res ? res->body : "", nullptr, false);
    EXPECT_TRUE(rows.is_array() && rows.size() == 1) << (res ? res->body : "");
    // An empty id is returned on failure, so callers can assert on it instead of indexing an empty
    // array.
    return rows.is_array() && !rows.empty() ? rows[0]["id"].get<std::string>() : "";
  }
  Json messages(const StoredSession& s, const std::string& thread) {
    auto res = get(s, "ai_messages", query({{"select", "id,role,content,created_at"}, {"thread_id", "eq." + thread},
                                            {"owner_user_id", "eq." + s.user.id}, {"order", "created_at.asc"}}));
    EXPECT_TRUE(res && res->status == 200);
    return res ? Json::parse(res->body, nullptr, false) : Json();
  }
  static Json content(const std::string& id, const std::string& role, const std::string& text) {
    // Builds the message shape that the chat request and the stored content column share: an id, a
    // role and a single text part.
    return {{"id", id}, {"parts", Json::array({{{"text", text}, {"type", "text"}}})}, {"role", role}};
  }
  Json row(const StoredSession& s, const std::string& thread, const std::string& id, const std::string& role) {
    // Each row's text is "text of " followed by its id, so the stored content can be compared
    // exactly.
    return {{"content", content(id, role, "text of " + id)}, {"owner_user_id", s.user.id}, {"role", role},
            {"thread_id", thread}};
  }
  // The answer text and message id of a chat stream, read as the program reads it.
  static std::pair<std::string, std::string> read_stream(const std::string& body) {
    std::string text, id;
    std::size_t start = 0;
    // The body is walked line by line; a last line without a newline is still read, because end
    // falls back to the body size.
    while (start < body.size()) {
      auto end = body.find('\n', start);
      if (end == std::string::npos) end = body.size();
      std::string line = body.substr(start, end - start);
      start = end + 1;
      // Only lines that start with data: carry events; the five-character prefix is cut off, and
      // anything that is not a JSON object with a type is skipped.
      if (line.rfind("data:", 0) != 0) continue;
      auto event = Json::parse(line.substr(5), nullptr, false);
      if (!event.is_object() || !event.contains("type")) continue;
      // The start event supplies the message id, and text-delta pieces are joined in arrival
      // order, so deltas "a" and "b" give "ab".
      if (event["type"] == "start") id = event.value("messageId", "");
      if (event["type"] == "text-delta") text += event.value("delta", "");
    }
    return {text, id};
  }
  httplib::Result ask(const StoredSession& s, const std::string& thread, const std::string& question) {
    // The question goes as one user message with the fixed id desktop-q and is tied to the thread
    // by threadId; the bearer token alone decides the user.
    Json body{{"messages", Json::array({content("desktop-q", "user", question)})}, {"threadId", thread}};
    return web()->Post("/api/chat", {{"Authorization", "Bearer " + s.access_token}}, body.dump(), "application/json");
  }
};

TEST_F(Conversations, ThreadAndMessagesAsTheAssistantUsesThem) {
  // A fresh account has no threads, so the newest-first read must give an empty array, not null.
  EXPECT_EQ(latest_thread(mei), Json::array());
  const std::string first = new_thread(mei);
  ASSERT_FALSE(first.empty());
  // select=id,title limits each row to exactly these two fields.
  EXPECT_EQ(latest_thread(mei), Json::array({{{"id", first}, {"title", "桌面助手"}}}));

  // Both messages in one insert, nothing returned.
  auto inserted = post(mei, "ai_messages", Json::array({row(mei, first, "desktop-1", "user"),
                                                        row(mei, first, "msg-1", "assistant")}),
                       "return=minimal");
  ASSERT_TRUE(inserted);
  EXPECT_EQ(inserted->status, 201);
  EXPECT_EQ(inserted->body, "");
  // Rows come back in created_at order, so the user message is first and the assistant message
  // second.
  const Json stored = messages(mei, first);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]["content"], content("desktop-1", "user", "text of desktop-1"));
  EXPECT_EQ(stored[1]["role"], "assistant");
  for (const auto& r : stored) {
    // select names four columns, so each row must carry exactly four fields.
    EXPECT_EQ(r.size(), 4u);
    EXPECT_TRUE(r["id"].is_string() && r["created_at"].is_string());
  }

  // A newer conversation comes first until the older one is touched.
  const std::string second = new_thread(mei);
  // The newer thread has the later updated_at, so it leads until the first one is touched.
  EXPECT_EQ(latest_thread(mei)[0]["id"], second);
  // An updated_at far in the future puts the first thread back on top; the fractional second
  // checks that the backend accepts that timestamp form.
  auto touched = patch(mei, "ai_threads", query({{"id", "eq." + first}, {"owner_user_id", "eq." + mei.user.id}}),
                       {{"updated_at", "2099-01-01T00:00:00.5+00:00"}});
  ASSERT_TRUE(touched);
  EXPECT_EQ(touched->status, 204);
  EXPECT_EQ(latest_thread(mei)[0]["id"], first);
}

TEST_F(Conversations, NoUserReachesAnotherUsersRows) {
  const std::string meis = new_thread(mei);
  // This single message is the count that must still stand after DANIEL's writes below.
  ASSERT_EQ(post(mei, "ai_messages", row(mei, meis, "desktop-1", "user"), "return=minimal")->status, 201);

  // Reads: filtered by Mei's id or by her thread, Daniel gets nothing.
  EXPECT_EQ(get(daniel, "ai_threads", query({{"owner_user_id", "eq." + mei.user.id}}))->body, "[]");
  // Even with no filter at all, the owner rule leaves DANIEL's list empty, since he has created no
  // threads.
  EXPECT_EQ(get(daniel, "ai_threads", "")->body, "[]");
  EXPECT_EQ(get(daniel, "ai_messages", query({{"thread_id", "eq." + meis}}))->body, "[]");

  // Writes naming Mei, or into her conversation, are refused.
  EXPECT_EQ(post(daniel, "ai_threads", {{"owner_user_id", mei.user.id}, {"title", "x"}}, "return=minimal")->status,
            403);
  // The row names DANIEL as its owner but points at MEI's thread, and it is still refused, so the
  // thread's owner is checked as well as the row's.
  EXPECT_EQ(post(daniel, "ai_messages", row(daniel, meis, "desktop-2", "user"), "return=minimal")->status, 403);
  // The array form of the insert must be refused in the same way as the single object.
  EXPECT_EQ(post(daniel, "ai_messages", Json::array({row(daniel, meis, "desktop-3", "user")}), "return=minimal")
                ->status,
            403);
  // An update of her conversation changes nothing.
  EXPECT_EQ(patch(daniel, "ai_threads", query({{"id", "eq." + meis}}), {{"title", "taken"}})->status, 204);
  // MEI's title must be unchanged, which shows that the 204 above matched no rows.
  EXPECT_EQ(latest_thread(mei)[0]["title"], "桌面助手");
  EXPECT_EQ(messages(mei, meis).size(), 1u);

  // The assistant does not answer in her conversation either.
  auto chat = ask(daniel, meis, "我的案件怎么样？");
  ASSERT_TRUE(chat);
  // For another user's thread the chat endpoint answers 404 instead of replying in it.
  EXPECT_EQ(chat->status, 404);
}

TEST_F(Conversations, BadRequestsGetAStatusAndAMessage) {
  const std::string t = new_thread(mei);
  struct Case {
    std::string what;
    httplib::Result result;
    int status;
  };
  // Every request runs while the array is being initialized, before any check; each failure must
  // still carry a JSON object with a string message.
  Case cases[] = {
      {"unknown table", get(mei, "users", ""), 404},
      {"unknown column", get(mei, "ai_threads", query({{"select", "id,secret"}})), 400},
      {"unknown filter column", get(mei, "ai_threads", query({{"password", "eq.x"}})), 400},
      {"other operator", get(mei, "ai_threads", query({{"id", "gt." + t}})), 400},
      {"not a uuid", get(mei, "ai_threads", query({{"id", "eq.1 OR 1=1"}})), 400},
      {"bad order", get(mei, "ai_threads", query({{"order", "updated_at.sideways"}})), 400},
      {"bad limit", get(mei, "ai_threads", query({{"limit", "-1"}})), 400},
      {"not JSON", backend()->Post("/rest/v1/ai_threads", as_user(mei), "{", "application/json"), 400},
      {"no title", post(mei, "ai_threads", {{"owner_user_id", mei.user.id}}, "return=minimal"), 400},
      {"generated column", post(mei, "ai_threads", {{"owner_user_id", mei.user.id}, {"title", "x"}, {"id", t}},
                                "return=minimal"), 400},
      {"bad role", post(mei, "ai_messages", row(mei, t, "d", "system"), "return=minimal"), 400},
      {"bad time", patch(mei, "ai_threads", query({{"id", "eq." + t}}), {{"updated_at", "yesterday"}}), 400},
      {"update without filter", patch(mei, "ai_threads", "", {{"title", "x"}}), 400},
      {"no token", backend()->Get("/rest/v1/ai_threads", {{"apikey", service->key()}}), 401},
      {"no key", backend()->Get("/rest/v1/ai_threads", {{"Authorization", "Bearer " + mei.access_token}}), 401},
  };
  for (auto& c : cases) {
    ASSERT_TRUE(c.result) << c.what;
    EXPECT_EQ(c.result->status, c.status) << c.what;
    auto body = Json::parse(c.result->body, nullptr, false);
    EXPECT_TRUE(body.is_object() && body["message"].is_string()) << c.what << ": " << c.result->body;
  }
  // None of the refused requests may have left a message in the thread.
  EXPECT_EQ(messages(mei, t), Json::array());
}

TEST_F(Conversations, TheAssistantAnswersFromTheUsersOwnCases) {
  const std::string t = new_thread(mei);
  auto res = ask(mei, t, "我的案件现在都是什么状态？");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  // The answer is a server-sent event stream, which read_stream parses the way the program does.
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/event-stream");
  auto [text, id] = read_stream(res->body);
  // The message id from the start event must begin with msg-.
  EXPECT_EQ(id.rfind("msg-", 0), 0u) << id;
  EXPECT_NE(text.find("| 回执号 |"), std::string::npos) << text;
  // All five of MEI's receipt numbers must appear in the answer's table, and DANIEL's one below
  // must not.
  for (const char* mine : {"MSC2490012345", "IOE0912345678", "LIN2490012346", "EAC2490054321", "WAC2490077777"}) {
    EXPECT_NE(text.find(mine), std::string::npos) << mine;
  }
  EXPECT_EQ(text.find("IOE0923456789"), std::string::npos);  // Daniel's

  // A receipt number written in lowercase inside the question must still select that case's
  // detail.
  auto detail = ask(mei, t, "ioe0912345678 进展如何");
  ASSERT_TRUE(detail && detail->status == 200);
  EXPECT_NE(read_stream(detail->body).first.find("案件正在积极审理中"), std::string::npos);

  // A missing messages field, an empty list and a user message with no parts must each get 400
  // with a non-empty body.
  const std::pair<std::string, int> refusals[] = {
      {R"({"threadId":")" + t + R"("})", 400},
      {R"({"messages":[],"threadId":")" + t + R"("})", 400},
      {R"({"messages":[{"id":"q","role":"user","parts":[]}],"threadId":")" + t + R"("})", 400},
  };
  for (const auto& [body, status] : refusals) {
    auto r = web()->Post("/api/chat", {{"Authorization", "Bearer " + mei.access_token}}, body, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, status) << body;
    EXPECT_FALSE(r->body.empty()) << body;
  }
  // The body {} would fail the body checks too, yet the answer must be 401, so the sign-in check
  // comes first.
  auto unsigned_in = web()->Post("/api/chat", R"({})", "application/json");
  ASSERT_TRUE(unsigned_in);
  EXPECT_EQ(unsigned_in->status, 401);
}

// Each case of an HTML table row or a Markdown table row with its status
// cell, by receipt number.
std::map<std::string, std::string> statuses_in(const std::string& text, const std::regex& row) {
  std::map<std::string, std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it) {
    // Group 1 is the receipt and group 2 the status; when the regex has a third group and it
    // matched, it is appended in full-width parentheses, as in "已收到指纹费（Fingerprint Fee Was
    // Received）". A repeated receipt keeps its last row.
    out[(*it)[1].str()] = (*it)[2].str() + ((*it).size() > 3 && (*it)[3].matched ? "（" + (*it)[3].str() + "）" : "");
  }
  return out;
}

// The workspace and the assistant tell one story: the workspace's table
// follows the moving case, and the assistant's answer gives each case the
// status the workspace shows and counts those still in progress (an
// approved one is not).
TEST_F(Conversations, TheAssistantTellsWhatTheWorkspaceShows) {
  auto w = web();
  // The hand-off passes the stored tokens as query parameters and answers 303 with a session
  // cookie.
  auto handoff = w->Get("/desktop-session?" + platform::url::serialize_form({{"access_token", mei.access_token},
                                                                              {"refresh_token", mei.refresh_token},
                                                                              {"expires_at", std::to_string(mei.expires_at)}}));
  ASSERT_TRUE(handoff);
  ASSERT_EQ(handoff->status, 303);
  const std::string set_cookie = handoff->get_header_value("Set-Cookie");
  // Only the name=value part before the first semicolon is sent back as the Cookie header.
  const httplib::Headers cookie{{"Cookie", set_cookie.substr(0, set_cookie.find(';'))}};
  auto page = w->Get("/dashboard", cookie);
  ASSERT_TRUE(page && page->status == 200);
  EXPECT_NE(page->body.find("<script src=\"/workspace.js\"></script>"), std::string::npos);
  auto script = w->Get("/workspace.js");
  ASSERT_TRUE(script && script->status == 200);
  // The page's script fetches /dashboard/cases, and that endpoint needs the cookie, so a request
  // without it must get 401.
  EXPECT_NE(script->body.find("\"/dashboard/cases\""), std::string::npos);
  auto signed_out = w->Get("/dashboard/cases");
  ASSERT_TRUE(signed_out);
  EXPECT_EQ(signed_out->status, 401);

  // Matches a row's receipt cell, skips two cells, and captures the zh and en status lines, which
  // statuses_in joins as zh（en）.
  const std::regex html_row(R"(<tr><td>(\w+)</td><td>[^<]*</td><td>[^<]*</td><td><div class="zh">([^<]*)</div><div class="en">([^<]*)</div>)");
  const std::string moved = "已收到指纹费（Fingerprint Fee Was Received）";
  // move_case advances the moving case once; the table is polled for up to ten seconds until the
  // moved status shows.
  service->move_case();
  std::map<std::string, std::string> shown;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       shown[MOVING_CASE] != moved && std::chrono::steady_clock::now() < until;) {
    auto table = w->Get("/dashboard/cases", cookie);
    ASSERT_TRUE(table && table->status == 200);
    shown = statuses_in(table->body, html_row);
  }
  ASSERT_EQ(shown[MOVING_CASE], moved);
  // Five rows show that the table lists every one of MEI's cases, not only the moved one.
  ASSERT_EQ(shown.size(), 5u);

  auto res = ask(mei, new_thread(mei), "我的案件现在怎么样？");
  ASSERT_TRUE(res && res->status == 200);
  const std::string text = read_stream(res->body).first;
  // The Markdown regex captures the first and fourth cells of each row with a 13-character
  // receipt. With only two groups nothing is appended, so the fourth cell must already read
  // exactly like the workspace's joined status.
  EXPECT_EQ(statuses_in(text, std::regex(R"(\| (\w{13}) \| [^|]* \| [^|]* \| ([^|]*) \|)")), shown) << text;
  // The fingerprint fee twice, received, actively reviewed; and one approved.
  EXPECT_NE(text.find("你共有 5 个案件，其中 4 个仍在办理中"), std::string::npos) << text;
}

}  // namespace
}  // namespace demotest
