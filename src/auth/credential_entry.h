#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/credentials/entry.h"
#include "platform/credentials/store.h"
#include "platform/outcome.h"

// The program's credential entries: small texts under one service name in
// the platform's credential store.
namespace veltrix {

inline constexpr std::string_view CREDENTIAL_SERVICE = "org.veltrix.desktop";

// The longest value the program writes, in UTF-16 code units.
inline constexpr std::size_t CREDENTIAL_VALUE_MAX_UNITS = 900;

// Passed once per process, by the first operation that opens an entry: it
// installs the platform's store as the default one.
extern std::once_flag CREDENTIAL_STORE_INSTALLED;

// Opens (service, user) on the default store, installing the store first
// when no operation has yet. A failure is the layer's description.
Outcome<platform::credentials::Entry> open_credential_entry(std::string_view service, std::string_view user);

// The entry's text, or none when it does not exist.
Outcome<std::optional<std::string>> read_credential(std::string_view user);

// Creates the entry or replaces its text.
Outcome<void> write_credential(std::string_view user, std::string_view value);

// Deletes the entry; success also when it did not exist.
Outcome<void> delete_credential(std::string_view user);

// Tests: the store that the first operation installs (by default the
// Secret Service), to be set before any operation.
void set_credential_store_factory_for_tests(std::function<std::shared_ptr<platform::credentials::Store>()> factory);

// Tests: installs the store now, in place of whatever was installed.
void install_credential_store_for_tests(std::shared_ptr<platform::credentials::Store> store);

}  // namespace veltrix
