#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/outcome.h"

namespace platform::credentials {

// Where an entry lives: a service name and the entry's user name.
struct EntryName {
  std::string service;
  std::string user;

  friend bool operator==(const EntryName&, const EntryName&) = default;
  friend auto operator<=>(const EntryName&, const EntryName&) = default;
};

// The target name of an entry: the user name, ".", the service name.
std::string target_name(const EntryName& name);

// A store of small values, one item per entry. Failures are the
// descriptions of descriptions.h. Implementations are safe to call from
// several threads at once.
class Store {
 public:
  virtual ~Store() = default;

  // The stored bytes, or none when there is no such item.
  virtual Outcome<std::optional<std::string>> read(const EntryName& name) = 0;

  // Creates the item or replaces its value; an existing item keeps its other properties.
  virtual Outcome<void> write(const EntryName& name, std::string_view value) = 0;

  // Removes the item; success also when there was none.
  virtual Outcome<void> remove(const EntryName& name) = 0;
};

// The store that entries are opened on; none until one is set.
void set_default_store(std::shared_ptr<Store> store);
std::shared_ptr<Store> default_store();

}  // namespace platform::credentials
