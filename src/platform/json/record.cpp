/*
 * Builds the error text for a value of an unexpected JSON type.
 */
#include "platform/json/record.h"

namespace platform::json {

std::string invalid_type(const Value& got, std::string_view expected) {
  return "invalid type: " + describe(got) + ", expected " + std::string(expected);
}

}  // namespace platform::json
