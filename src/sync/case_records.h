#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/http/client.h"
#include "platform/json/record.h"

namespace veltrix {

struct AssistantBeneficiary {
  std::optional<std::string> full_name;

  static constexpr std::string_view json_name = "AssistantBeneficiary";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    return std::tuple{platform::json::field("fullName", &AssistantBeneficiary::full_name)};
  }
};

// One case of the signed-in user, as the service sends it.
struct DesktopCase {
  std::string receipt_number;
  std::optional<std::string> nickname;
  std::optional<std::string> form_type;
  std::optional<std::string> current_status;
  std::optional<std::string> current_status_zh;
  std::optional<std::string> status_code;
  std::optional<std::string> last_changed_at;
  std::optional<std::string> received_date;
  std::optional<bool> is_terminal;
  std::optional<AssistantBeneficiary> beneficiary;

  static constexpr std::string_view json_name = "DesktopCase";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("receiptNumber", &DesktopCase::receipt_number),
                      field("nickname", &DesktopCase::nickname),
                      field("formType", &DesktopCase::form_type),
                      field("currentStatus", &DesktopCase::current_status),
                      field("currentStatusZh", &DesktopCase::current_status_zh),
                      field("statusCode", &DesktopCase::status_code),
                      field("lastChangedAt", &DesktopCase::last_changed_at),
                      field("receivedDate", &DesktopCase::received_date),
                      field("isTerminal", &DesktopCase::is_terminal),
                      field("beneficiary", &DesktopCase::beneficiary)};
  }
};

// The reply of the service's case list: one page of cases.
struct DesktopCasesResponse {
  std::vector<DesktopCase> cases;
  std::uint64_t case_count = 0;
  std::uint64_t limit = 0;
  std::uint64_t offset = 0;
  bool has_more = false;
  std::optional<std::string> data_updated_at;

  static constexpr std::string_view json_name = "DesktopCasesResponse";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("cases", &DesktopCasesResponse::cases),
                      field("caseCount", &DesktopCasesResponse::case_count),
                      field("limit", &DesktopCasesResponse::limit),
                      field("offset", &DesktopCasesResponse::offset),
                      field("hasMore", &DesktopCasesResponse::has_more),
                      field("dataUpdatedAt", &DesktopCasesResponse::data_updated_at)};
  }
};

// The body of a service error reply.
struct ApiErrorBody {
  std::optional<std::string> error;
  std::optional<std::string> error_kind;
  std::optional<std::string> message;
  std::optional<std::string> details;
  std::optional<std::string> hint;

  static constexpr std::string_view json_name = "ApiErrorBody";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("error", &ApiErrorBody::error), field("errorKind", &ApiErrorBody::error_kind),
                      field("message", &ApiErrorBody::message), field("details", &ApiErrorBody::details),
                      field("hint", &ApiErrorBody::hint)};
  }
};

// The error body of a reply; every field absent when the body is not one.
ApiErrorBody read_api_error_body(std::string_view body);
// The error body of a reply; one that did not arrive whole has no fields.
ApiErrorBody read_api_error_body(const platform::http::Response& response);

// The first present of message, details, hint, error (an empty one counts).
std::optional<std::string> message_text(const ApiErrorBody& body);

}  // namespace veltrix
