/*
 * Holds the process-wide default store behind a mutex and derives an entry's target name.
 */
#include "platform/credentials/store.h"

#include <mutex>

namespace platform::credentials {
namespace {

std::mutex default_store_mutex;
std::shared_ptr<Store> default_store_instance;

}  // namespace

// User "u" and service "s" give "u.s".
std::string target_name(const EntryName& name) { return name.user + "." + name.service; }

void set_default_store(std::shared_ptr<Store> store) {
  std::lock_guard lock(default_store_mutex);
  default_store_instance = std::move(store);
}

// Returns a copy of the pointer, so the caller keeps the store alive even if it is replaced.
std::shared_ptr<Store> default_store() {
  std::lock_guard lock(default_store_mutex);
  return default_store_instance;
}

}  // namespace platform::credentials
