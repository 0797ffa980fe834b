/*
 * Reads a service error reply into its fields and picks the one text to show from them.
 */
#include "sync/case_records.h"

namespace veltrix {

ApiErrorBody read_api_error_body(std::string_view body) {
  auto parsed = platform::json::read<ApiErrorBody>(body);
  // A body that does not parse gives an error body with every field absent, so reading it never
  // fails.
  return parsed ? std::move(*parsed) : ApiErrorBody{};
}

ApiErrorBody read_api_error_body(const platform::http::Response& response) {
  return response.body ? read_api_error_body(std::string_view(*response.body)) : ApiErrorBody{};
}

std::optional<std::string> message_text(const ApiErrorBody& body) {
  if (body.message) return body.message;
  if (body.details) return body.details;
  if (body.hint) return body.hint;
  return body.error;
}

}  // namespace veltrix
