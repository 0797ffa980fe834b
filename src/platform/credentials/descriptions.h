#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The texts that describe why a credential operation failed.
namespace platform::credentials {

// The store could not be reached: no service, or a locked or missing collection.
std::string no_storage_access(std::string_view detail);

// A replace found no item to write to.
inline constexpr std::string_view kNoMatchingCredential = "No matching credential found";

// Any other failure of the store.
std::string platform_failure(std::string_view detail);

// The stored value is not valid text.
inline constexpr std::string_view kBadEncoding = "Password data is not valid UTF-8";

// A value longer than the layer accepts.
std::string value_too_long(std::size_t units, std::size_t limit);

// An entry name that cannot address an item.
std::string invalid_entry_name(std::string_view why);

}  // namespace platform::credentials
