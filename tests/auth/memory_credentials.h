#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/credential_entry.h"
#include "platform/credentials/memory_store.h"

namespace testsupport {

// Each test gets an empty in-memory credential store as the program's store.
class MemoryCredentials : public ::testing::Test {
 protected:
  using Op = platform::credentials::MemoryStore::Op;

  void SetUp() override { veltrix::install_credential_store_for_tests(store); }
  void TearDown() override { veltrix::install_credential_store_for_tests(nullptr); }

  static platform::credentials::EntryName entry(std::string_view user) {
    return {std::string(veltrix::CREDENTIAL_SERVICE), std::string(user)};
  }
  void put(std::string_view user, std::string value) { store->put(entry(user), std::move(value)); }
  std::optional<std::string> get(std::string_view user) const { return store->get(entry(user)); }
  // The user names that have an entry, sorted.
  std::vector<std::string> stored() const { return store->users(veltrix::CREDENTIAL_SERVICE); }
  // The store operations since the last clear_log, as "read NAME", "write NAME", "delete NAME".
  std::vector<std::string> operations() const {
    std::vector<std::string> out;
    for (const auto& op : store->log()) {
      const char* kind = op.op == Op::Read ? "read " : op.op == Op::Write ? "write " : "delete ";
      out.push_back(kind + op.name.user);
    }
    return out;
  }

  std::shared_ptr<platform::credentials::MemoryStore> store =
      std::make_shared<platform::credentials::MemoryStore>();
};

// A read's result as one comparable text.
inline std::string shown(const Outcome<std::optional<std::string>>& r) {
  if (!r) return "failure: " + r.error();
  if (!*r) return "none";
  return "text: " + **r;
}

}  // namespace testsupport
