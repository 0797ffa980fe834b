// The service's case list and public lookup, read by the program's sync
// and lookup code.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "demo_fixture.h"
#include "sync/fingerprint.h"
#include "sync/public_lookup.h"
#include "sync/sync_commands.h"

namespace demotest {
namespace {

// Checks the case list and public lookup against a running demo service, driving the program's own
// sync and lookup functions and, where the wire format matters, raw HTTPS calls. Each test signs
// in through the fixture, which stores the session that the sync code then reads. So the account
// signed in last decides whose cases list_cases and sync_cases return. The receipts helper reduces
// a case list to a set of receipt numbers, so two accounts' lists can be compared for overlap. A
// fixture subclass starts the service with a flag that makes one case move, so fingerprints can be
// compared across two syncs.
std::set<std::string> receipts(const CaseListResult& list) {
  std::set<std::string> out;
  for (const auto& c : list.cases) out.insert(c.receipt_number);
  return out;
}

TEST_F(DemoTest, EachAccountSeesItsOwnCases) {
  // signed_in stores the session in the in-memory store and list_cases reads it from there, which
  // is why the later sign-in switches whose cases the same endpoints return.
  signed_in(MEI);
  auto mei = list_cases(case_endpoints());
  ASSERT_TRUE(mei) << mei.error();
  // Five is this account's case count; the same count is checked against the raw API and the sync
  // summary below.
  EXPECT_EQ(mei->case_count, 5u);
  EXPECT_FALSE(mei->limit_reached);
  EXPECT_TRUE(mei->data_updated_at);
  EXPECT_TRUE(receipts(*mei).contains(MOVING_CASE));
  for (const auto& c : mei->cases) {
    EXPECT_TRUE(c.current_status && c.current_status_zh && c.status_code && c.last_changed_at && c.is_terminal)
        << c.receipt_number;
  }
  // sync_cases runs over the same stored session and must produce one entry per listed case, five
  // here.
  auto summary = sync_cases(case_endpoints());
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(summary->cases.size(), 5u);

  signed_in(DANIEL);
  auto daniel = list_cases(case_endpoints());
  ASSERT_TRUE(daniel) << daniel.error();
  EXPECT_EQ(daniel->case_count, 4u);
  // Each of DANIEL's receipt numbers is looked up in MEI's set, so any shared case fails and
  // reports its number.
  for (const auto& r : receipts(*daniel)) EXPECT_FALSE(receipts(*mei).contains(r)) << r;
}

TEST_F(DemoTest, CaseListPagesAndRefusals) {
  const StoredSession s = signed_in(MEI);
  auto w = web();
  const httplib::Headers bearer{{"Authorization", "Bearer " + s.access_token}};
  // Each page pairs a query with the expected case count and hasMore. With five cases, limit 2
  // offset 0 gives 2 and more to come, offset 4 gives the last one and no more, offset 9 is past
  // the end and gives none, and no query gives all 5; caseCount stays 5 on every page.
  struct Page {
    std::string query;
    std::size_t cases;
    bool has_more;
  } pages[] = {{"limit=2&offset=0", 2, true}, {"limit=2&offset=4", 1, false}, {"limit=1000&offset=9", 0, false},
               {"", 5, false}};
  for (const auto& p : pages) {
    auto res = w->Get("/api/desktop/v1/cases?" + p.query, bearer);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << p.query;
    auto body = Json::parse(res->body);
    EXPECT_EQ(body["cases"].size(), p.cases) << p.query;
    EXPECT_EQ(body["hasMore"], p.has_more) << p.query;
    EXPECT_EQ(body["caseCount"], 5) << p.query;
  }
  // Each query must get 400 and a readable error message: 0 and 1001 are out of range, abc, -1 and
  // 1e3 are not plain non-negative integers, and a repeated limit is refused outright.
  for (const char* bad : {"limit=0", "limit=1001", "limit=abc", "offset=-1", "limit=1&limit=2", "limit=1e3"}) {
    auto res = w->Get(std::string("/api/desktop/v1/cases?") + bad, bearer);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << bad;
    EXPECT_TRUE(read_api_error_body(res->body).message) << bad;
  }
  // A token the service did not sign, as the program reports it.
  StoredSession forged = s;
  // Appending one character keeps the token's shape but makes it one the service did not sign;
  // saving it makes the program's next fetch send it.
  forged.access_token += "x";
  ASSERT_TRUE(save_stored_session(forged));
  auto refused = fetch_desktop_cases(case_endpoints());
  ASSERT_FALSE(refused);
  // The refusal must reach the caller as the program's ask-to-sign-in-again message, not as a bare
  // HTTP status.
  EXPECT_EQ(refused.error(), "Veltrix 登录已过期，请重新登录。");
}

class MovingCase : public DemoTest {
  // The test below waits 1300 ms between two syncs and expects MOVING_CASE to have changed in that
  // time.
  std::vector<std::string> service_args() const override { return {"--move-every", "1"}; }
};

TEST_F(MovingCase, OnlyTheMovingCaseChangesItsFingerprint) {
  signed_in(MEI);
  auto before = sync_cases(case_endpoints());
  ASSERT_TRUE(before) << before.error();
  // The pause gives the service time to move its case between the two syncs; if the wait is too
  // short, both fingerprints can match and the test fails.
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  auto after = sync_cases(case_endpoints());
  ASSERT_TRUE(after) << after.error();
  ASSERT_EQ(before->cases.size(), after->cases.size());
  for (std::size_t i = 0; i < before->cases.size(); ++i) {
    // Keys must come back in the same order, so comparing by index compares the same case.
    ASSERT_EQ(before->cases[i].key, after->cases[i].key);
    const bool moving = before->cases[i].key == case_key(MOVING_CASE);
    // The fingerprint must differ exactly when the case is the moving one: a change on any other
    // case, or no change on the moving one, fails.
    EXPECT_EQ(before->cases[i].fingerprint != after->cases[i].fingerprint, moving) << i;
  }
}

TEST_F(DemoTest, PublicLookupOfKnownAndUnknownNumbers) {
  // The input has spaces, lowercase letters and hyphens; lookup_public_case must trim and
  // normalize it to the 13-character form EAC2490099999 checked below.
  auto known = lookup_public_case(" eac-249-009-9999 ", cases_service(10));
  ASSERT_TRUE(known) << known.error();
  EXPECT_TRUE(known->ok);
  EXPECT_EQ(known->receipt_number, "EAC2490099999");
  EXPECT_EQ(known->status_text, "New Card Is Being Produced");
  EXPECT_TRUE(known->status_text_zh && known->status_detail && known->status_detail_zh && known->checked_at);

  // The users' own cases are public receipt numbers too.
  EXPECT_TRUE(lookup_public_case(MOVING_CASE, cases_service(10)));

  // An unknown number must come back as an error carrying the program's own message, not as a
  // result with ok set to false.
  auto unknown = lookup_public_case("EAC2490000000", cases_service(10));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "USCIS 没有返回此回执号的有效案件状态。请检查号码，或稍后重试。");

  auto w = web();
  // Each body must get 400: a lowercase number, a number instead of a string, a missing field,
  // truncated JSON and a bare string. lookup_error_text must map every one of them to the same
  // format hint.
  for (const char* bad : {R"({"receiptNumber":"eac2490099999"})", R"({"receiptNumber":5})", R"({})", "[", R"("x")"}) {
    auto res = w->Post("/api/lookup/v1/case-status", bad, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << bad;
    EXPECT_EQ(lookup_error_text(res->status, read_api_error_body(res->body)),
              "请输入 3 个大写字母加 10 位数字的回执号。")
        << bad;
  }
  // Thirty lookups a minute, then the service throttles.
  std::string last;
  // The loop stops at the first failed lookup; if all thirty succeed, last stays empty and the
  // check below fails.
  for (int i = 0; i < 30 && last.empty(); ++i) {
    auto r = lookup_public_case("LIN2490088888", cases_service(10));
    if (!r) last = r.error();
  }
  EXPECT_EQ(last, "查询过于频繁，请稍后再试。");
}

}  // namespace
}  // namespace demotest
