#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/credentials/store.h"
#include "platform/outcome.h"

// One credential entry and the operations on its text.
namespace platform::credentials {

// The longest value the layer writes, in UTF-16 code units.
inline constexpr std::size_t kMaxValueUnits = 1280;

struct Entry {
  std::shared_ptr<Store> store;
  EntryName name;
};

// Opens (service, user) on the default store, or on the given one. Fails
// when there is no store or a name is empty or not valid text.
Outcome<Entry> open_entry(std::string_view service, std::string_view user);
Outcome<Entry> open_entry(std::shared_ptr<Store> store, std::string_view service, std::string_view user);

// The entry's text, or none when it has no item. Bytes that are not valid
// UTF-8 fail with kBadEncoding.
Outcome<std::optional<std::string>> read_text(const Entry& entry);

// Creates or replaces the entry's text. Refuses, without touching the store,
// a text over kMaxValueUnits or one that is not valid UTF-8.
Outcome<void> write_text(const Entry& entry, std::string_view text);

// Removes the entry's item; success also when it had none.
Outcome<void> delete_entry(const Entry& entry);

}  // namespace platform::credentials
