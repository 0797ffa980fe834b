/*
 * Wraps the platform credential store for the program's entries under CREDENTIAL_SERVICE, turning
 * each store failure into a text that names the step. The store is installed once per process by
 * the first entry opened. It comes from a factory that tests may replace beforehand, or bypass by
 * installing a store directly.
 */
#include "auth/credential_entry.h"

#include "platform/credentials/secret_service_store.h"
#include "platform/text/text.h"

namespace veltrix {

std::once_flag CREDENTIAL_STORE_INSTALLED;

namespace {

namespace credentials = platform::credentials;

std::function<std::shared_ptr<credentials::Store>()>& store_factory() {
  static std::function<std::shared_ptr<credentials::Store>()> factory = [] {
    return credentials::make_secret_service_store();
  };
  return factory;
}

Outcome<credentials::Entry> open_program_entry(std::string_view user) {
  auto entry = open_credential_entry(CREDENTIAL_SERVICE, user);
  if (!entry) return fail("无法打开系统密钥环：" + entry.error());
  return entry;
}

}  // namespace

Outcome<credentials::Entry> open_credential_entry(std::string_view service, std::string_view user) {
  // The factory runs inside call_once, so a factory set after the first open never takes effect.
  std::call_once(CREDENTIAL_STORE_INSTALLED, [] { credentials::set_default_store(store_factory()()); });
  return credentials::open_entry(service, user);
}

Outcome<std::optional<std::string>> read_credential(std::string_view user) {
  auto entry = open_program_entry(user);
  if (!entry) return fail(std::move(entry.error()));
  auto text = credentials::read_text(*entry);
  if (!text) return fail("无法读取系统密钥环：" + text.error());
  return text;
}

Outcome<void> write_credential(std::string_view user, std::string_view value) {
  // The length is checked in UTF-16 units before the entry is opened, so an oversized value fails
  // without touching the store. For example, 450 characters above U+FFFF count 900 and pass, while
  // 451 do not.
  if (platform::text::utf16_units(value) > CREDENTIAL_VALUE_MAX_UNITS) {
    return fail("凭据片段超过系统密钥环的容量。");
  }
  auto entry = open_program_entry(user);
  if (!entry) return fail(std::move(entry.error()));
  auto written = credentials::write_text(*entry, value);
  if (!written) return fail("无法写入系统密钥环：" + written.error());
  return {};
}

Outcome<void> delete_credential(std::string_view user) {
  auto entry = open_program_entry(user);
  if (!entry) return fail(std::move(entry.error()));
  auto deleted = credentials::delete_entry(*entry);
  if (!deleted) return fail("无法清理系统密钥环：" + deleted.error());
  return {};
}

void set_credential_store_factory_for_tests(std::function<std::shared_ptr<credentials::Store>()> factory) {
  store_factory() = std::move(factory);
}

void install_credential_store_for_tests(std::shared_ptr<credentials::Store> store) {
  // Using up the flag with an empty call keeps a later open from installing the factory's store
  // over this one.
  std::call_once(CREDENTIAL_STORE_INSTALLED, [] {});
  credentials::set_default_store(std::move(store));
}

}  // namespace veltrix
