#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/http/client.h"
#include "platform/json/record.h"
#include "platform/outcome.h"
#include "sync/case_records.h"
#include "sync/service_client.h"

namespace veltrix {

inline constexpr long PUBLIC_LOOKUP_TIMEOUT_SECS = 35;

struct PublicCaseLookupRequest {
  std::string receipt_number;

  static constexpr std::string_view json_name = "PublicCaseLookupRequest";
  static constexpr auto json_fields() {
    return std::tuple{platform::json::field("receiptNumber", &PublicCaseLookupRequest::receipt_number)};
  }
};

// The public status of one case, passed to the page as received.
struct PublicCaseLookup {
  bool ok = false;
  std::string receipt_number;
  std::optional<std::string> status_text;
  std::optional<std::string> status_text_zh;
  std::optional<std::string> status_detail;
  std::optional<std::string> status_detail_zh;
  std::optional<std::string> status_code;
  std::optional<std::string> checked_at;

  static constexpr std::string_view json_name = "PublicCaseLookup";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("ok", &PublicCaseLookup::ok),
                      field("receiptNumber", &PublicCaseLookup::receipt_number),
                      field("statusText", &PublicCaseLookup::status_text),
                      field("statusTextZh", &PublicCaseLookup::status_text_zh),
                      field("statusDetail", &PublicCaseLookup::status_detail),
                      field("statusDetailZh", &PublicCaseLookup::status_detail_zh),
                      field("statusCode", &PublicCaseLookup::status_code),
                      field("checkedAt", &PublicCaseLookup::checked_at)};
  }
};

// Three ASCII letters and ten digits, upper case, from whatever the user typed.
Outcome<std::string> normalize_receipt_number(std::string_view text);

// The text for a lookup request that got no response.
std::string lookup_failure_text(const platform::http::TransportFailure& failure);

// The text for a non-2xx lookup reply.
std::string lookup_error_text(long status, const ApiErrorBody& body);

// Asks the service for the public status of one case.
Outcome<PublicCaseLookup> lookup_public_case(std::string_view receipt_number);
Outcome<PublicCaseLookup> lookup_public_case(std::string_view receipt_number, const ServiceTarget& service);

}  // namespace veltrix
