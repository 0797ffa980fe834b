/*
 * Builds failure texts by putting a fixed phrase in front of the caller's detail.
 */
#include "platform/credentials/descriptions.h"

namespace platform::credentials {

std::string no_storage_access(std::string_view detail) {
  return "Couldn't access platform storage: " + std::string(detail);
}

std::string platform_failure(std::string_view detail) { return "Platform failure: " + std::string(detail); }

// 1300 units against 1280 gives "Value of 1300 UTF-16 units exceeds the platform limit of 1280".
std::string value_too_long(std::size_t units, std::size_t limit) {
  return "Value of " + std::to_string(units) + " UTF-16 units exceeds the platform limit of " +
         std::to_string(limit);
}

std::string invalid_entry_name(std::string_view why) { return "Invalid entry name: " + std::string(why); }

}  // namespace platform::credentials
