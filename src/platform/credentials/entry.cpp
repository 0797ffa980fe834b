/*
 * Validates names and text around a Store's read, write and remove, so the store only sees
 * non-empty, valid UTF-8 names and values within the length limit.
 */
#include "platform/credentials/entry.h"

#include "platform/credentials/descriptions.h"
#include "platform/text/text.h"

namespace platform::credentials {

Outcome<Entry> open_entry(std::string_view service, std::string_view user) {
  return open_entry(default_store(), service, user);
}

Outcome<Entry> open_entry(std::shared_ptr<Store> store, std::string_view service, std::string_view user) {
  // The checks run in a fixed order, so a missing store is reported before any problem with a
  // name.
  if (!store) return fail(platform_failure("no credential store is installed"));
  if (service.empty()) return fail(invalid_entry_name("the service name is empty"));
  if (user.empty()) return fail(invalid_entry_name("the user name is empty"));
  if (!text::is_valid_utf8(service) || !text::is_valid_utf8(user)) {
    return fail(invalid_entry_name("a name is not valid UTF-8"));
  }
  return Entry{std::move(store), EntryName{std::string(service), std::string(user)}};
}

Outcome<std::optional<std::string>> read_text(const Entry& entry) {
  auto bytes = entry.store->read(entry.name);
  if (!bytes) return fail(std::move(bytes.error()));
  // Only bytes that are present are checked; a missing item passes through as none.
  if (*bytes && !text::is_valid_utf8(**bytes)) return fail(std::string(kBadEncoding));
  return bytes;
}

Outcome<void> write_text(const Entry& entry, std::string_view text) {
  // Both checks come before the store call, so a refused text leaves any existing item unchanged.
  if (!text::is_valid_utf8(text)) return fail(std::string(kBadEncoding));
  const std::size_t units = text::utf16_units(text);
  if (units > kMaxValueUnits) return fail(value_too_long(units, kMaxValueUnits));
  return entry.store->write(entry.name, text);
}

// Forwards straight to the store, with no checks of its own.
Outcome<void> delete_entry(const Entry& entry) { return entry.store->remove(entry.name); }

}  // namespace platform::credentials
