/*
 * Tests fetch_desktop_cases, sync_cases and list_cases against the fixture's local HTTPS server,
 * whose CA is the only one the client trusts. The tests cover the exact request sent, that nothing
 * is sent without a session, that a token close to expiry is refreshed before the call, and how
 * each status and body maps to an error text. They also cover time-outs, refused and failed
 * connections, bodies that break off, and a reply of a thousand cases.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "auth/session_test_fixture.h"
#include "platform/json/record.h"
#include "support/refused_port.h"
#include "sync/sync_commands.h"

namespace sessiontest {
namespace {

constexpr const char* kCasesPath = "/api/desktop/v1/cases";

// Case i gets receipt number IOE plus 1000000000 + i and nickname "n" + i, so n = 2 gives
// IOE1000000000 and IOE1000000001. caseCount is set separately from n, so a test can tell which
// count each command reports.
std::string cases_json(int n, std::uint64_t case_count, std::uint64_t limit = 1000, bool has_more = false) {
  std::string s = R"({"cases":[)";
  for (int i = 0; i < n; ++i) {
    if (i) s += ",";
    s += R"({"receiptNumber":"IOE)" + std::to_string(1000000000 + i) +
         R"(","currentStatus":"Case Was Received","lastChangedAt":"2025-01-)" + std::to_string(10 + i % 20) +
         R"(","isTerminal":false,"nickname":"n)" + std::to_string(i) + R"("})";
  }
  s += "],\"caseCount\":" + std::to_string(case_count) + ",\"limit\":" + std::to_string(limit) +
       ",\"offset\":0,\"hasMore\":" + (has_more ? "true" : "false") + "}";
  return s;
}

class CaseList : public SessionTest {
 protected:
  // The timeout in seconds applies per call; NoResponse passes 1 so that a handler sleeping five
  // seconds runs past it.
  CaseListEndpoints endpoints(long timeout_secs = 5) const {
    return {auth_endpoint(), ServiceTarget{server.origin(), HttpTrust{server.ca_file(), true}, timeout_secs}};
  }
};

TEST_F(CaseList, RequestAsSent) {
  server.on("GET", kCasesPath, reply(200, cases_json(2, 2)));
  // The session expires an hour after kNow, so no refresh happens and the only request is the case
  // list.
  store_session(session(kNow + 3600, "access-tok"));
  auto r = fetch_desktop_cases(endpoints());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->cases.size(), 2u);
  EXPECT_EQ(r->cases[0].receipt_number, "IOE1000000000");  // in the order sent

  ASSERT_EQ(server.request_count(), 1u);
  const auto req = server.requests()[0];
  EXPECT_EQ(req.method, "GET");
  // The list is asked for with limit=1000 and offset=0 in the query and no body, authorised by a
  // bearer token and not by an apikey header.
  EXPECT_EQ(req.target, "/api/desktop/v1/cases?limit=1000&offset=0");
  EXPECT_EQ(req.header("Authorization"), "Bearer access-tok");
  EXPECT_FALSE(req.has_header("apikey"));
  EXPECT_EQ(req.header("User-Agent"), "Veltrix-Desktop/0.6.20");
  EXPECT_EQ(req.body, "");
}

TEST_F(CaseList, NoSessionSendsNothing) {
  server.on("GET", kCasesPath, reply(200, cases_json(0, 0)));
  // With no stored session, all three commands fail with the same sign-in text, and the server is
  // never contacted.
  auto fetched = fetch_desktop_cases(endpoints());
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error(), "请先登录 Veltrix。");
  auto synced = sync_cases(endpoints());
  ASSERT_FALSE(synced);
  EXPECT_EQ(synced.error(), "请先登录 Veltrix。");
  auto listed = list_cases(endpoints());
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error(), "请先登录 Veltrix。");
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(CaseList, RefreshesFirstAndUsesTheNewToken) {
  server.on("POST", kTokenPath, reply(200, token_reply("access-new", "refresh-new")));
  server.on("GET", kCasesPath, reply(200, cases_json(1, 1)));
  // With only 60 seconds left, the token is refreshed first: the POST is request 0, and the GET
  // carries the new access token.
  store_session(session(kNow + 60));
  ASSERT_TRUE(fetch_desktop_cases(endpoints()));
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].path, kTokenPath);
  EXPECT_EQ(reqs[1].header("Authorization"), "Bearer access-new");

  // A failed refresh is passed on unchanged; the service is not asked.
  server.clear_requests();
  // A refresh rejected with 429 yields the expired text followed by the refresh's own text, and
  // the case list is never requested.
  server.on("POST", kTokenPath, reply(429, ""));
  store_session(session(kNow + 60));
  auto r = sync_cases(endpoints());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Veltrix 登录已过期，请重新登录。登录尝试过于频繁，请稍后再试。");
  EXPECT_EQ(server.request_count(), 1u);
}

TEST_F(CaseList, ReplyTable) {
  struct Case {
    int status;
    std::string body;
    std::string content_type;
    std::string text;  // empty with ok
    bool ok;
  };
  const std::string unreadable = "Veltrix 返回了无法识别的案件数据。";
  const std::string forbidden = "当前账号没有读取案件的权限。";
  const std::string expired = "Veltrix 登录已过期，请重新登录。";
  // A JSON array of the fields in order is accepted like the object form. A case without
  // receiptNumber, a negative or string caseCount, unrelated JSON, HTML and an empty body all give
  // the unreadable text. 403 and 401 give fixed texts whatever the body says. Other statuses use
  // the body's message, then error, then hint, and an empty message is passed on as it is.
  // Non-JSON or array bodies fall back to the text naming the HTTP status.
  const Case cases[] = {
      {200, R"({"cases":[],"caseCount":0,"limit":1000,"offset":0,"hasMore":false})", "application/json", "", true},
      {200, R"([[],0,1000,0,false,null])", "application/json", "", true},
      {200, R"({"cases":[{"receiptNumber":"A"},{"formType":"I-130"}],"caseCount":2,"limit":1000,"offset":0,"hasMore":false})",
       "application/json", unreadable, false},
      {200, R"({"cases":[],"caseCount":-1,"limit":1000,"offset":0,"hasMore":false})", "application/json", unreadable,
       false},
      {200, R"({"cases":[],"caseCount":"0","limit":1000,"offset":0,"hasMore":false})", "application/json", unreadable,
       false},
      {200, R"({"something":"else"})", "application/json", unreadable, false},
      {200, "<html>login</html>", "text/html", unreadable, false},
      {200, "", "application/json", unreadable, false},
      {403, R"({"message":"nope"})", "application/json", forbidden, false},
      {403, "", "application/json", forbidden, false},
      {401, R"({"message":"jwt expired"})", "application/json", expired, false},
      {500, R"({"error":"e","message":"m"})", "application/json", "m", false},
      {500, R"({"error":"e"})", "application/json", "e", false},
      {500, R"({"message":"","error":"e"})", "application/json", "", false},
      {500, "<html>500</html>", "text/html", "Veltrix 案件同步暂时不可用（HTTP 500）。", false},
      {404, R"({"hint":"h"})", "application/json", "h", false},
      {404, R"([1,2,3])", "application/json", "Veltrix 案件同步暂时不可用（HTTP 404）。", false},
      {304, "", "application/json", "Veltrix 案件同步暂时不可用（HTTP 304）。", false},
      // numbers beyond double range (or 64 bits) pass where skipped, fail where read
      {200,
       R"({"cases":[{"receiptNumber":"A","score":1e400,"x":{"y":[-1e400,123e99999]}}],"caseCount":1,"limit":1000,)"
       R"("offset":0,"hasMore":false,"total":18446744073709551616})",
       "application/json", "", true},
      {200, R"({"cases":[],"caseCount":1e400,"limit":1000,"offset":0,"hasMore":false})", "application/json", unreadable,
       false},
      {200, R"({"cases":[],"caseCount":0,"limit":1000,"offset":-1e400,"hasMore":false})", "application/json",
       unreadable, false},
      {500, R"({"message":"m","code":1e400})", "application/json", "m", false},
  };
  // One session serves every row, and each row replaces the route before it fetches.
  store_session(session(kNow + 3600));
  for (const Case& k : cases) {
    server.on("GET", kCasesPath, reply(k.status, k.body, k.content_type));
    auto r = fetch_desktop_cases(endpoints());
    if (k.ok) {
      EXPECT_TRUE(r) << k.status << " " << k.body << " " << r.error();
    } else {
      ASSERT_FALSE(r) << k.status << " " << k.body;
      EXPECT_EQ(r.error(), k.text) << k.status << " " << k.body;
    }
  }
  // A 401 does not sign the user out.
  EXPECT_TRUE(stored());
}

TEST_F(CaseList, NoResponse) {
  store_session(session(kNow + 3600));
  // The handler outlasts the one-second client time-out, and because it waits through sleep_for,
  // server shutdown at teardown wakes it.
  server.on("GET", kCasesPath, [this](const testsupport::RecordedRequest&, testsupport::Reply& r) {
    server.sleep_for(std::chrono::seconds(5));
    r.body = cases_json(0, 0);
  });
  auto slow = fetch_desktop_cases(endpoints(1));
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error(), "无法连接 Veltrix，请检查网络后重试。");

  CaseListEndpoints down = endpoints();
  // refused_port is bound but never listening, so the refusal produces the same network text as
  // the time-out.
  down.service.origin = "https://127.0.0.1:" + std::to_string(testsupport::refused_port());
  auto refused = fetch_desktop_cases(down);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "无法连接 Veltrix，请检查网络后重试。");

  CaseListEndpoints broken = endpoints();
  // A CA file that does not exist makes client setup fail before any connection is made, giving
  // the secure-connection prefix.
  broken.service.trust.extra_ca_file = "/nonexistent/ca.pem";
  auto no_client = fetch_desktop_cases(broken);
  ASSERT_FALSE(no_client);
  EXPECT_TRUE(no_client.error().starts_with("无法初始化安全连接：")) << no_client.error();
}

TEST_F(CaseList, ReplyThatBreaksOffIsReadByItsStatus) {
  using testsupport::BodyFault;
  using testsupport::faulty_reply;
  // The status alone decides the text. A 200 whose body stalls or breaks off is unreadable, 403
  // and 401 keep their fixed texts, and 500 falls back to the status text because the cut body has
  // no readable message. The one-second time-out ends the stalled rows quickly.
  const std::pair<testsupport::Reply, std::string> cases[] = {
      {faulty_reply(200, BodyFault::stalls), "Veltrix 返回了无法识别的案件数据。"},
      {faulty_reply(200, BodyFault::cut_short), "Veltrix 返回了无法识别的案件数据。"},
      {faulty_reply(403, BodyFault::stalls), "当前账号没有读取案件的权限。"},
      {faulty_reply(401, BodyFault::cut_short), "Veltrix 登录已过期，请重新登录。"},
      {faulty_reply(500, BodyFault::cut_short), "Veltrix 案件同步暂时不可用（HTTP 500）。"},
  };
  store_session(session(kNow + 3600));
  for (const auto& [answer, text] : cases) {
    server.on("GET", kCasesPath, answer);
    auto r = fetch_desktop_cases(endpoints(1));
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(), text);
  }
}

TEST_F(CaseList, SyncAndListOfAThousandCases) {
  // A thousand cases are sent while caseCount claims 1500.
  server.on("GET", kCasesPath, reply(200, cases_json(1000, 1500)));
  store_session(session(kNow + 3600));

  auto summary = sync_cases(endpoints());
  ASSERT_TRUE(summary) << summary.error();
  // sync_cases counts the cases it received, not the server's caseCount, and flags that the limit
  // was reached.
  EXPECT_EQ(summary->case_count, 1000u);
  EXPECT_TRUE(summary->limit_reached);
  ASSERT_EQ(summary->cases.size(), 1000u);
  std::set<std::string> keys;
  for (std::size_t i = 0; i < summary->cases.size(); ++i) {
    keys.insert(summary->cases[i].key);
    if (i > 0) {
      // Keys come out in strictly ascending order, which together with the set size proves they
      // are distinct.
      EXPECT_LT(summary->cases[i - 1].key, summary->cases[i].key);
    }
  }
  EXPECT_EQ(keys.size(), 1000u);
  EXPECT_TRUE(keys.contains(case_key("IOE1000000999")));
  // The written summary must hold only keys, so neither receipt numbers nor statuses may appear in
  // it.
  const std::string written = platform::json::write(*summary);
  EXPECT_EQ(written.find("IOE"), std::string::npos);  // no receipt number reaches the pet
  EXPECT_EQ(written.find("Case Was"), std::string::npos);
  EXPECT_TRUE(written.ends_with(R"(],"caseCount":1000,"limitReached":true})"));

  auto list = list_cases(endpoints());
  ASSERT_TRUE(list) << list.error();
  // list_cases passes on the server's caseCount and keeps the order sent.
  EXPECT_EQ(list->case_count, 1500u);
  EXPECT_EQ(list->cases.size(), 1000u);
  EXPECT_EQ(list->cases[0].receipt_number, "IOE1000000000");
  // data_updated_at is the greatest lastChangedAt sent; the day is 10 + i % 20, so it peaks where
  // i % 20 is 19.
  EXPECT_EQ(list->data_updated_at, "2025-01-29");
}

}  // namespace
}  // namespace sessiontest
