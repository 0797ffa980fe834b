/*
 * Runs lookup_public_case against a local HTTPS test server whose CA file the client is given. The
 * tests check both the request sent and the text returned for each kind of reply. The number is
 * normalized first, and invalid input never reaches the server. Each reply is mapped by status and
 * body to a fixed user text. Failures with no usable reply are mapped by their kind.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/json/record.h"
#include "support/https_server.h"
#include "support/refused_port.h"
#include "support/test_pki.h"
#include "sync/public_lookup.h"

namespace json = platform::json;

namespace veltrix {
namespace {

constexpr const char* kPath = "/api/lookup/v1/case-status";

class PublicLookup : public ::testing::Test {
 protected:
  testsupport::HttpsServer server;

  // Points the target at the server with its CA file. Tests lower the timeout to 1 second when the
  // client must give up before a slow or stalled reply.
  ServiceTarget target(long timeout_secs = 5) const {
    return {server.origin(), HttpTrust{server.ca_file(), true}, timeout_secs};
  }
  // Sets the answer for POST on the lookup path. The table test calls it before each lookup so
  // each row gets its own reply.
  void reply(int status, std::string body, std::string content_type = "application/json") {
    testsupport::Reply r;
    r.status = status;
    r.body = std::move(body);
    r.content_type = std::move(content_type);
    server.on("POST", kPath, r);
  }
};

TEST_F(PublicLookup, SendsTheNormalizedNumberAndPassesTheReplyOn) {
  reply(200, R"({"ok":true,"receiptNumber":"LIN2490012345","statusText":"Case Was Received","extra":[1],)"
             R"("statusDetailZh":"详情","checkedAt":"2025-03-04T05:06:07Z"})");
  // Spaces, dashes and lower case are cleaned up before sending. The reply's unknown key is
  // dropped, and missing fields are written back as null.
  auto r = lookup_public_case(" lin-249-001-2345 ", target());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(json::write(*r),
            R"({"ok":true,"receiptNumber":"LIN2490012345","statusText":"Case Was Received","statusTextZh":null,)"
            R"("statusDetail":null,"statusDetailZh":"详情","statusCode":null,"checkedAt":"2025-03-04T05:06:07Z"})");

  // The request carries only the normalized number and no Authorization or apikey header.
  ASSERT_EQ(server.request_count(), 1u);
  const auto req = server.requests()[0];
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, kPath);
  EXPECT_EQ(req.body, R"({"receiptNumber":"LIN2490012345"})");
  EXPECT_EQ(req.header("Content-Type"), "application/json");
  EXPECT_EQ(req.header("User-Agent"), "Veltrix-Desktop/0.6.20");
  EXPECT_FALSE(req.has_header("Authorization"));
  EXPECT_FALSE(req.has_header("apikey"));
}

TEST_F(PublicLookup, InvalidNumberSendsNothing) {
  reply(200, R"({"ok":true,"receiptNumber":"LIN2490012345"})");
  // Too few digits, full-width characters, empty input and digits before letters are all refused
  // locally with one text.
  for (const char* input : {"LIN249001234", "ＬＩＮ２４９００１２３４５", "", "123LIN0012345"}) {
    auto r = lookup_public_case(input, target());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "请输入 3 个字母加 10 位数字的 USCIS receipt number。");
  }
  EXPECT_EQ(server.request_count(), 0u);
}

// A 200 reply needs ok true and the same normalized number. A lower-case number or ok false reads
// as incomplete. A missing or mistyped ok, a duplicate key or a non-JSON body reads as unreadable.
// For 400 the body message is used even when empty. Only errorKind exactly landing_page on 502
// gives the no-status text. 429 ignores its body, and other statuses use the body text or name the
// HTTP code.
TEST_F(PublicLookup, ReplyTable) {
  struct Case {
    int status;
    std::string body;
    std::string content_type;
    std::string text;  // empty with ok: success
    bool ok;
  };
  const std::string unreadable = "Veltrix 返回了无法识别的查询结果。";
  const std::string incomplete = "Veltrix 返回了不完整的查询结果，请重试。";
  const Case cases[] = {
      {200, R"({"ok":true,"receiptNumber":"LIN2490012345"})", "application/json", "", true},
      {201, R"(["LIN2490012345"])", "application/json", unreadable, false},
      {200, R"([true,"LIN2490012345",null,null,null,null,null,null])", "application/json", "", true},
      {200, R"({"ok":true,"receiptNumber":"lin2490012345"})", "application/json", incomplete, false},
      {200, R"({"ok":false,"receiptNumber":"LIN2490012345"})", "application/json", incomplete, false},
      {200, R"({"receiptNumber":"LIN2490012345"})", "application/json", unreadable, false},
      {200, R"({"ok":"true","receiptNumber":"LIN2490012345"})", "application/json", unreadable, false},
      {200, R"({"ok":true,"ok":true,"receiptNumber":"LIN2490012345"})", "application/json", unreadable, false},
      {200, "<html>hi</html>", "text/html", unreadable, false},
      {200, "", "application/json", unreadable, false},
      {400, R"({"message":"号码格式不对"})", "application/json", "号码格式不对", false},
      {400, R"({"message":""})", "application/json", "", false},
      {400, "", "application/json", "请输入有效的 USCIS receipt number。", false},
      {400, "<html>bad</html>", "text/html", "请输入有效的 USCIS receipt number。", false},
      {502, R"({"errorKind":"landing_page","message":"x"})", "application/json",
       "USCIS 没有返回此回执号的有效案件状态。请检查号码，或稍后重试。", false},
      {502, R"({"errorKind":"LANDING_PAGE"})", "application/json", "USCIS 查询服务暂时未响应，请稍后重试。", false},
      {502, R"({"message":"upstream"})", "application/json", "USCIS 查询服务暂时未响应，请稍后重试。", false},
      {503, "", "text/plain", "USCIS 查询服务暂时未响应，请稍后重试。", false},
      {429, R"({"message":"slow down"})", "application/json", "查询过于频繁，请稍后再试。", false},
      {500, "<html>500</html>", "text/html", "Veltrix 单案查询暂时不可用（HTTP 500）。", false},
      {500, R"({"error":"boom"})", "application/json", "boom", false},
      {404, R"({"other":"shape"})", "application/json", "Veltrix 单案查询暂时不可用（HTTP 404）。", false},
  };
  for (const Case& k : cases) {
    reply(k.status, k.body, k.content_type);
    auto r = lookup_public_case("LIN2490012345", target());
    if (k.ok) {
      EXPECT_TRUE(r) << k.status << " " << k.body << " " << r.error();
    } else {
      ASSERT_FALSE(r) << k.status << " " << k.body;
      EXPECT_EQ(r.error(), k.text) << k.status << " " << k.body;
    }
  }
}

// Three failures without a reply map to distinct texts: a reply held past the 1-second timeout, a
// refused port, and a TLS handshake with a CA the client was not given.
TEST_F(PublicLookup, NoResponseIsClassified) {
  // A server that holds the reply past the time-out.
  server.on("POST", kPath, [this](const testsupport::RecordedRequest&, testsupport::Reply& r) {
    server.sleep_for(std::chrono::seconds(5));
    r.body = R"({"ok":true,"receiptNumber":"LIN2490012345"})";
  });
  auto slow = lookup_public_case("LIN2490012345", target(1));
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error(), "USCIS 查询暂时超时，请稍后重试。");

  ServiceTarget refused = target();
  refused.origin = "https://127.0.0.1:" + std::to_string(testsupport::refused_port());
  auto down = lookup_public_case("LIN2490012345", refused);
  ASSERT_FALSE(down);
  EXPECT_EQ(down.error(), "无法连接 Veltrix 查询服务，请检查网络后重试。");

  // A certificate the client does not trust: neither a time-out nor a refused connection.
  ServiceTarget untrusted = target();
  untrusted.trust.extra_ca_file = testsupport::wrong_ca_file();
  auto bad_tls = lookup_public_case("LIN2490012345", untrusted);
  ASSERT_FALSE(bad_tls);
  EXPECT_EQ(bad_tls.error(), "Veltrix 单案查询暂时不可用，请稍后重试。");
}

// When the body stalls or is cut short, the text comes from the status alone. A 200 reads as
// unreadable, 400 and 429 keep their status texts, and 500 names the HTTP code.
TEST_F(PublicLookup, ReplyThatBreaksOffIsReadByItsStatus) {
  using testsupport::BodyFault;
  using testsupport::faulty_reply;
  const std::pair<testsupport::Reply, std::string> cases[] = {
      {faulty_reply(429, BodyFault::cut_short), "查询过于频繁，请稍后再试。"},
      {faulty_reply(200, BodyFault::stalls), "Veltrix 返回了无法识别的查询结果。"},
      {faulty_reply(200, BodyFault::cut_short), "Veltrix 返回了无法识别的查询结果。"},
      {faulty_reply(400, BodyFault::cut_short), "请输入有效的 USCIS receipt number。"},
      {faulty_reply(500, BodyFault::stalls), "Veltrix 单案查询暂时不可用（HTTP 500）。"},
  };
  for (const auto& [answer, text] : cases) {
    server.on("POST", kPath, answer);
    auto r = lookup_public_case("LIN2490012345", target(1));
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(), text);
  }
}

// An unreadable CA path stops the client from being built. The error carries the setup prefix and
// no request reaches the server.
TEST_F(PublicLookup, ClientThatCannotBeBuilt) {
  ServiceTarget broken = target();
  broken.trust.extra_ca_file = "/nonexistent/ca.pem";
  auto r = lookup_public_case("LIN2490012345", broken);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("无法初始化安全连接：")) << r.error();
  EXPECT_EQ(server.request_count(), 0u);
}

}  // namespace
}  // namespace veltrix
