/*
 * Looks up one case's public status. The typed text is reduced to a receipt number and posted as
 * JSON to the service. The reply is accepted only if it parses, says ok and echoes the same
 * number. Every failure becomes a Chinese message for the user, chosen by the kind of transport
 * failure or by the HTTP status and the service's error body.
 */
#include "sync/public_lookup.h"

namespace veltrix {
namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_receipt_number(std::string_view s) {
  // Exactly 13 bytes: indices 0 to 2 must be letters and 3 to 12 digits, as in ABC1234567890.
  if (s.size() != 13) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i < 3 ? !is_ascii_letter(s[i]) : !is_ascii_digit(s[i])) return false;
  }
  return true;
}

}  // namespace

Outcome<std::string> normalize_receipt_number(std::string_view text) {
  // Bytes of multi-byte UTF-8 sequences are all >= 0x80, so they are dropped whole.
  std::string kept;
  for (char c : text) {
    if (is_ascii_digit(c)) kept.push_back(c);
    else if (is_ascii_letter(c)) kept.push_back(c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  if (!is_receipt_number(kept)) return fail("请输入 3 个字母加 10 位数字的 USCIS receipt number。");
  return kept;
}

std::string lookup_failure_text(const platform::http::TransportFailure& failure) {
  switch (failure.kind) {
    case platform::http::FailureKind::timeout: return "USCIS 查询暂时超时，请稍后重试。";
    case platform::http::FailureKind::connect: return "无法连接 Veltrix 查询服务，请检查网络后重试。";
    case platform::http::FailureKind::other: break;
  }
  return "Veltrix 单案查询暂时不可用，请稍后重试。";
}

std::string lookup_error_text(long status, const ApiErrorBody& body) {
  // A 400 shows the service's own text when it sent one.
  if (status == 400) return message_text(body).value_or("请输入有效的 USCIS receipt number。");
  // A 502 whose errorKind is landing_page gets its own text; an absent errorKind compares unequal
  // and falls through.
  if (status == 502 && body.error_kind == "landing_page") {
    return "USCIS 没有返回此回执号的有效案件状态。请检查号码，或稍后重试。";
  }
  if (status == 502 || status == 503 || status == 504) return "USCIS 查询服务暂时未响应，请稍后重试。";
  if (status == 429) return "查询过于频繁，请稍后再试。";
  // Any other status prefers the service's text, and otherwise gets a generic text naming the
  // status.
  if (auto message = message_text(body)) return *message;
  return "Veltrix 单案查询暂时不可用（HTTP " + std::to_string(status) + "）。";
}

Outcome<PublicCaseLookup> lookup_public_case(std::string_view receipt_number) {
  return lookup_public_case(receipt_number, service_target(PUBLIC_LOOKUP_TIMEOUT_SECS));
}

Outcome<PublicCaseLookup> lookup_public_case(std::string_view receipt_number, const ServiceTarget& service) {
  auto number = normalize_receipt_number(receipt_number);
  if (!number) return fail(number.error());

  auto client = build_service_client(service.timeout_secs, service.trust);
  if (!client) return fail(client.error());

  platform::http::Request request;
  request.method = platform::http::Method::post;
  request.url = service_url(service, "/api/lookup/v1/case-status");
  request.body = platform::json::write(PublicCaseLookupRequest{*number});
  request.content_type = "application/json";

  auto response = platform::http::send(*client, request);
  if (!response) return fail(lookup_failure_text(response.error()));

  if (response->status >= 200 && response->status <= 299) {
    if (!response->body) return fail("Veltrix 返回了无法识别的查询结果。");
    auto lookup = platform::json::read<PublicCaseLookup>(*response->body);
    if (!lookup) return fail("Veltrix 返回了无法识别的查询结果。");
    // A reply for a number other than the one sent is rejected, and so is one that is not ok.
    if (!lookup->ok || lookup->receipt_number != *number) return fail("Veltrix 返回了不完整的查询结果，请重试。");
    return lookup;
  }
  // Every status outside 200 to 299 lands here, 3xx included; a missing or unparsable body leads
  // to the generic texts.
  return fail(lookup_error_text(response->status, read_api_error_body(*response)));
}

}  // namespace veltrix
