/*
 * Checks the pure helpers behind the public lookup, without a server. normalize_receipt_number
 * cleans up the input and checks its shape. lookup_error_text picks the user text from an HTTP
 * status and a parsed error body. lookup_failure_text maps a transport failure kind to its text.
 */
#include <gtest/gtest.h>

#include <string>

#include "sync/public_lookup.h"

namespace veltrix {
namespace {

constexpr const char* kInvalid = "请输入 3 个字母加 10 位数字的 USCIS receipt number。";

// Spaces, dashes, dots, tabs and non-ASCII characters are dropped and letters are uppercased. What
// remains must be exactly three letters then ten digits. Full-width characters are removed, not
// mapped, so an all-full-width input ends up empty and is refused.
TEST(ReceiptNumber, Normalizes) {
  struct Case {
    const char* input;
    const char* normalized;  // nullptr: rejected
  };
  const Case cases[] = {
      {" lin-249-001-2345 ", "LIN2490012345"},
      {"LIN2490012345", "LIN2490012345"},
      {"i o e 0.9.1.2.3.4.5.6.7.8", "IOE0912345678"},
      {"\xE3\x80\x80LIN\xC2\xA0" "2490012345\t", "LIN2490012345"},  // non-ASCII spaces dropped
      {"LIN249001234", nullptr},                                     // 12
      {"LIN24900123456", nullptr},                                   // 14
      {"L1N2490012345", nullptr},                                    // digit among the letters
      {"LIN249001234A", nullptr},                                    // letter among the digits
      {"ＬＩＮ２４９００１２３４５", nullptr},                         // full-width only
      {"ÉLIN2490012345", "LIN2490012345"},                           // non-ASCII letter dropped
      {"", nullptr},
  };
  for (const Case& k : cases) {
    auto r = normalize_receipt_number(k.input);
    if (k.normalized) {
      ASSERT_TRUE(r) << k.input;
      EXPECT_EQ(*r, k.normalized);
    } else {
      ASSERT_FALSE(r) << k.input;
      EXPECT_EQ(r.error(), kInvalid);
    }
  }
}

TEST(ReceiptNumber, LookupErrorTextTable) {
  // The fields are given positionally. As the rows use them, slot zero is the error, slot one the
  // errorKind and slot two the message.
  const ApiErrorBody none{};
  const ApiErrorBody msg{std::nullopt, std::nullopt, "from body", std::nullopt, std::nullopt};
  const ApiErrorBody empty_msg{std::nullopt, std::nullopt, "", std::nullopt, std::nullopt};
  const ApiErrorBody landing{std::nullopt, "landing_page", "from body", std::nullopt, std::nullopt};
  const ApiErrorBody landing_case{std::nullopt, "Landing_Page", std::nullopt, std::nullopt, std::nullopt};
  const ApiErrorBody error_only{"err", std::nullopt, std::nullopt, std::nullopt, std::nullopt};

  struct Case {
    long status;
    const ApiErrorBody* body;
    std::string text;
  };
  const std::string busy = "USCIS 查询服务暂时未响应，请稍后重试。";
  // 502 with errorKind exactly landing_page gives the no-status text, and the match is
  // case-sensitive. Other 502, 503 and 504 replies get the busy text, and 429 ignores the body.
  // 400 and the other statuses use the body's text, even an empty one. Without a body text they
  // fall back to a fixed 400 text or to a text naming the HTTP code.
  const Case cases[] = {
      {400, &msg, "from body"},
      {400, &empty_msg, ""},
      {400, &none, "请输入有效的 USCIS receipt number。"},
      {400, &landing, "from body"},
      {502, &landing, "USCIS 没有返回此回执号的有效案件状态。请检查号码，或稍后重试。"},
      {502, &landing_case, busy},
      {502, &msg, busy},
      {503, &landing, busy},
      {504, &none, busy},
      {429, &msg, "查询过于频繁，请稍后再试。"},
      {500, &msg, "from body"},
      {500, &error_only, "err"},
      {500, &empty_msg, ""},
      {500, &none, "Veltrix 单案查询暂时不可用（HTTP 500）。"},
      {404, &none, "Veltrix 单案查询暂时不可用（HTTP 404）。"},
      {304, &none, "Veltrix 单案查询暂时不可用（HTTP 304）。"},
      {401, &msg, "from body"},
  };
  for (const Case& k : cases) EXPECT_EQ(lookup_error_text(k.status, *k.body), k.text) << k.status;
}

TEST(ReceiptNumber, NoResponseTexts) {
  using platform::http::FailureKind;
  // Only the failure kind matters; the detail string never appears in the text.
  EXPECT_EQ(lookup_failure_text({FailureKind::timeout, "t"}), "USCIS 查询暂时超时，请稍后重试。");
  EXPECT_EQ(lookup_failure_text({FailureKind::connect, "c"}), "无法连接 Veltrix 查询服务，请检查网络后重试。");
  EXPECT_EQ(lookup_failure_text({FailureKind::other, "o"}), "Veltrix 单案查询暂时不可用，请稍后重试。");
}

}  // namespace
}  // namespace veltrix
