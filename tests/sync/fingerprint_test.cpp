/*
 * Pins the status fingerprint and case key of a DesktopCase to exact bytes and SHA-256 digests.
 * status_fingerprint_text writes only the five status fields as compact JSON, keys sorted, with
 * null for absent values. fingerprint_case returns a key that depends only on the receipt number
 * and a fingerprint that depends only on that text. The file also checks three helpers used by the
 * sync and list results. summarize_cases must order stably by key, and latest_change_time must
 * compare bytes. limit_reached applies the page-limit rule.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "platform/json/record.h"
#include "sync/case_summary.h"
#include "sync/fingerprint.h"

namespace veltrix {
namespace {

// Every status field except status_code is set, and so is a nickname that must not affect the
// fingerprint.
DesktopCase worked_example() {
  DesktopCase c;
  c.receipt_number = "LIN2490012345";
  c.current_status = "Case Was Received";
  c.current_status_zh = "已受理";
  c.last_changed_at = "2025-03-04T05:06:07Z";
  c.is_terminal = false;
  c.nickname = "Mom";
  return c;
}

TEST(Fingerprint, WorkedExample) {
  const DesktopCase c = worked_example();
  // The exact bytes, written out; digests from an independent SHA-256 tool.
  const std::string expected_text =
      "{\"current_status\":\"Case Was Received\",\"current_status_zh\":\"\xE5\xB7\xB2\xE5\x8F\x97\xE7\x90\x86\","
      "\"is_terminal\":false,\"last_changed_at\":\"2025-03-04T05:06:07Z\",\"status_code\":null}";
  // The size check guards the hand-escaped literal. 150 counts UTF-8 bytes, so the escaped
  // current_status_zh value adds nine bytes.
  ASSERT_EQ(expected_text.size(), 150u);
  EXPECT_EQ(status_fingerprint_text(c), expected_text);

  const CaseFingerprint fp = fingerprint_case(c);
  EXPECT_EQ(fp.key, "d2fcab7f373c8c3f3be68135f059f21572526c4f12ae5de68689df4b90a0b834");
  EXPECT_EQ(fp.fingerprint, "1197f0bc2d60a6c0f6774a44d664cda4480adfd7999a1687605d0eb1ddd59094");
  // The written record puts key before fingerprint.
  EXPECT_EQ(platform::json::write(fp),
            "{\"key\":\"d2fcab7f373c8c3f3be68135f059f21572526c4f12ae5de68689df4b90a0b834\","
            "\"fingerprint\":\"1197f0bc2d60a6c0f6774a44d664cda4480adfd7999a1687605d0eb1ddd59094\"}");
}

// Quote, backslash and the short controls get two-character escapes, and other bytes below 0x20
// get the six-character u-escape. Slash, DEL and non-ASCII UTF-8 pass through unescaped.
TEST(Fingerprint, StringEscapes) {
  DesktopCase c;
  c.receipt_number = "X";
  c.current_status = "A\"B\nC";
  EXPECT_EQ(status_fingerprint_text(c),
            R"({"current_status":"A\"B\nC","current_status_zh":null,"is_terminal":null,"last_changed_at":null,"status_code":null})");
  EXPECT_EQ(fingerprint_case(c).fingerprint, "17ecdfb7ccf6b4bfa19768cc38fc4c01a223838d24845ac57083f7d0e3db3a0b");

  struct Case {
    std::string value;
    std::string written;
  };
  const Case cases[] = {
      {"\\", R"("\\")"},
      {"\b\t\f\r", R"("\b\t\f\r")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"a/b\x7f", "\"a/b\x7f\""},
      {"案件", "\"案件\""},
  };
  for (const Case& k : cases) {
    c.current_status = k.value;
    const std::string text = status_fingerprint_text(c);
    // The text is cut at the next key, so each row checks only the current_status value.
    EXPECT_EQ(text.substr(0, text.find(",\"current_status_zh\"")), "{\"current_status\":" + k.written) << k.written;
  }
}

// The digest covers unescaped UTF-8 bytes, with is_terminal true and a status_code that is present
// but empty.
TEST(Fingerprint, ChineseIsHashedAsRawUtf8) {
  DesktopCase c;
  c.receipt_number = "X";
  c.current_status = "案件";
  c.is_terminal = true;
  c.status_code = "";
  EXPECT_EQ(fingerprint_case(c).fingerprint, "e68a42b936757d9df0d6405f8681836c1cbfba0119e6b6a32dc594734928c685");
}

// Changing any non-status field, even the receipt number, leaves the fingerprint unchanged. The
// key changes only with the receipt number.
TEST(Fingerprint, OnlyStatusFieldsCount) {
  const DesktopCase base = worked_example();
  const std::string fp = fingerprint_case(base).fingerprint;
  const std::string key = fingerprint_case(base).key;

  auto with = [&](auto change) {
    DesktopCase c = base;
    change(c);
    return fingerprint_case(c);
  };
  // Fields outside the fingerprint.
  EXPECT_EQ(with([](DesktopCase& c) { c.nickname = "Dad"; }).fingerprint, fp);
  EXPECT_EQ(with([](DesktopCase& c) { c.nickname.reset(); }).fingerprint, fp);
  EXPECT_EQ(with([](DesktopCase& c) { c.form_type = "I-485"; }).fingerprint, fp);
  EXPECT_EQ(with([](DesktopCase& c) { c.received_date = "2025-01-01"; }).fingerprint, fp);
  EXPECT_EQ(with([](DesktopCase& c) { c.beneficiary = AssistantBeneficiary{"Li Wei"}; }).fingerprint, fp);
  EXPECT_EQ(with([](DesktopCase& c) { c.receipt_number = "LIN2490012346"; }).fingerprint, fp);
  EXPECT_EQ(with([](DesktopCase& c) { c.nickname = "Dad"; }).key, key);

  // Fields inside it, including absent against false or empty.
  EXPECT_NE(with([](DesktopCase& c) { c.is_terminal.reset(); }).fingerprint, fp);
  EXPECT_NE(with([](DesktopCase& c) { c.is_terminal = true; }).fingerprint, fp);
  // An empty status_code differs from an absent one, since absent is written as null.
  EXPECT_NE(with([](DesktopCase& c) { c.status_code = ""; }).fingerprint, fp);
  EXPECT_NE(with([](DesktopCase& c) { c.current_status = "Case Was Approved"; }).fingerprint, fp);
  EXPECT_NE(with([](DesktopCase& c) { c.current_status_zh.reset(); }).fingerprint, fp);
  EXPECT_NE(with([](DesktopCase& c) { c.last_changed_at = "2025-03-04T05:06:08Z"; }).fingerprint, fp);
}

// case_key does no trimming or case folding, so five spellings of one number give five distinct
// keys.
TEST(Fingerprint, KeyTakesTheReceiptNumberAsSent) {
  const std::vector<std::string> numbers = {"LIN2490012345", "lin2490012345", "Lin2490012345", " LIN2490012345",
                                            "LIN2490012345 "};
  std::set<std::string> keys;
  for (const auto& n : numbers) keys.insert(case_key(n));
  EXPECT_EQ(keys.size(), numbers.size());
  EXPECT_EQ(case_key("LIN2490012345"), "d2fcab7f373c8c3f3be68135f059f21572526c4f12ae5de68689df4b90a0b834");
}

// Two cases share receipt A to test stability. Their keys are equal, so only their status texts
// tell them apart.
TEST(Fingerprint, SummarySortsByKeyStably) {
  std::vector<DesktopCase> cases;
  for (const char* n : {"B", "A", "C", "A"}) {
    DesktopCase c;
    c.receipt_number = n;
    cases.push_back(c);
  }
  cases[1].current_status = "first";
  cases[3].current_status = "second";

  const auto summary = summarize_cases(cases);
  ASSERT_EQ(summary.size(), 4u);
  // Keys are hex digests, so sorted order has no relation to the input order B, A, C.
  for (std::size_t i = 1; i < summary.size(); ++i) EXPECT_LE(summary[i - 1].key, summary[i].key);
  // The two entries for "A" keep the service's order.
  std::vector<std::string> a_fps;
  for (const auto& f : summary) {
    if (f.key == case_key("A")) a_fps.push_back(f.fingerprint);
  }
  ASSERT_EQ(a_fps.size(), 2u);
  EXPECT_EQ(a_fps[0], fingerprint_case(cases[1]).fingerprint);
  EXPECT_EQ(a_fps[1], fingerprint_case(cases[3]).fingerprint);
}

// The latest time is the byte-wise greatest string, not a parsed date, and absent values are
// skipped. So a one-digit month can sort above a two-digit one.
TEST(Fingerprint, LatestChangeTimeIsByteOrder) {
  auto at = [](std::optional<std::string> t) {
    DesktopCase c;
    c.receipt_number = "X";
    c.last_changed_at = std::move(t);
    return c;
  };
  EXPECT_EQ(latest_change_time({at("2025-10-01"), at("2025-9-30")}), "2025-9-30");
  EXPECT_EQ(latest_change_time({at("2025-10-01"), at(std::nullopt), at("2025-10-01T00")}), "2025-10-01T00");
  EXPECT_EQ(latest_change_time({at("\xC3\xA9"), at("z")}), "\xC3\xA9");  // bytes above 0x7f sort high
  EXPECT_EQ(latest_change_time({at(std::nullopt)}), std::nullopt);
  EXPECT_EQ(latest_change_time({}), std::nullopt);
  // An empty string is a present value and is returned. Only an empty or all-absent input gives
  // nullopt.
  EXPECT_EQ(latest_change_time({at("")}), "");
}

// Limit is reached when hasMore is set, or when offset plus received cases falls below caseCount.
// The sum saturates at the uint64 maximum: max plus 1 stays max, which is not below max. 1000
// cases received at limit 1000 also counts, but 500 at limit 500 does not.
TEST(Fingerprint, LimitRule) {
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::size_t n;
    bool has_more;
    std::uint64_t offset, limit, case_count;
    bool reached;
  };
  const Case cases[] = {
      {0, false, 0, 1000, 0, false},
      {0, true, 0, 1000, 0, true},
      {0, false, 0, 1000, 1, true},
      {1000, false, 0, 1000, 1000, true},  // a full page
      {999, false, 0, 1000, 999, false},
      {1000, false, 0, 999, 1000, false},
      {500, false, 0, 500, 500, false},
      {500, false, 0, 500, 501, true},
      {1, false, max, 1000, max, false},  // the sum saturates
      {1, false, max - 2, 1000, max, true},
      {3, false, 0, 1000, 1, false},  // caseCount below n
      {2, false, 5, 1000, 8, true},
      {2, false, 5, 1000, 7, false},
  };
  for (const Case& k : cases) {
    DesktopCasesResponse r;
    r.cases.resize(k.n);
    r.has_more = k.has_more;
    r.offset = k.offset;
    r.limit = k.limit;
    r.case_count = k.case_count;
    // limit_reached, the sync summary and the list result must agree for every row.
    EXPECT_EQ(limit_reached(r), k.reached) << k.n << " " << k.offset << " " << k.limit << " " << k.case_count;
    EXPECT_EQ(case_sync_summary(r).limit_reached, k.reached);
    EXPECT_EQ(case_list_result(r).limit_reached, k.reached);
  }
}

}  // namespace
}  // namespace veltrix
