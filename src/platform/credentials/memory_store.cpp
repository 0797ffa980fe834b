/*
 * Keeps items in a map under one mutex and runs every read, write and remove through begin. begin
 * counts down the injected faults, logs the operation with its thread, and calls the hook before
 * the operation takes effect. put and get reach the map directly, skipping faults, log and hook.
 */
#include "platform/credentials/memory_store.h"

namespace platform::credentials {

// Collects the failure, log entry and hook while locked, then releases the lock before calling the
// hook, so the hook can call back into the store without deadlocking on the non-recursive mutex.
Outcome<void> MemoryStore::begin(Op op, const EntryName& name) {
  std::optional<std::string> failure;
  std::function<void(const Logged&)> hook;
  Logged entry{op, name, std::this_thread::get_id(), false};
  {
    std::lock_guard lock(mutex_);
    for (auto& fault : nth_faults_) {
      if (fault.op != op || fault.remaining == 0) continue;
      // Every matching nth fault is counted down, even after another one has already failed this
      // call, and the first to reach zero supplies the text. fail_nth(Write, 2, d) lets the next
      // write through and fails the one after it.
      if (--fault.remaining == 0 && !failure) failure = fault.description;
    }
    for (const auto& fault : name_faults_) {
      // A name fault applies only when no nth fault fired, and it matches the user name of any
      // service.
      if (!failure && fault.user == name.user && (!fault.only || *fault.only == op)) failure = fault.description;
    }
    // Failed operations are logged too, with failed set.
    entry.failed = failure.has_value();
    log_.push_back(entry);
    hook = hook_;
  }
  if (hook) hook(entry);
  if (failure) return fail(std::move(*failure));
  return {};
}

Outcome<std::optional<std::string>> MemoryStore::read(const EntryName& name) {
  // The map is read under a fresh lock, so a hook that runs inside begin can still change the
  // item.
  if (auto ok = begin(Op::Read, name); !ok) return fail(std::move(ok.error()));
  std::lock_guard lock(mutex_);
  auto it = items_.find(name);
  if (it == items_.end()) return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}

Outcome<void> MemoryStore::write(const EntryName& name, std::string_view value) {
  if (auto ok = begin(Op::Write, name); !ok) return ok;
  std::lock_guard lock(mutex_);
  items_[name] = std::string(value);
  return {};
}

Outcome<void> MemoryStore::remove(const EntryName& name) {
  if (auto ok = begin(Op::Delete, name); !ok) return ok;
  std::lock_guard lock(mutex_);
  items_.erase(name);
  return {};
}

void MemoryStore::fail_nth(Op op, std::size_t n, std::string description) {
  // n of 0 would never fire, so it is dropped rather than stored.
  if (n == 0) return;
  std::lock_guard lock(mutex_);
  nth_faults_.push_back({op, n, std::move(description)});
}

void MemoryStore::fail_name(std::string user, std::string description, std::optional<Op> only) {
  std::lock_guard lock(mutex_);
  name_faults_.push_back({std::move(user), std::move(description), only});
}

void MemoryStore::clear_faults() {
  std::lock_guard lock(mutex_);
  nth_faults_.clear();
  name_faults_.clear();
}

void MemoryStore::on_operation(std::function<void(const Logged&)> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void MemoryStore::put(const EntryName& name, std::string bytes) {
  std::lock_guard lock(mutex_);
  items_[name] = std::move(bytes);
}

std::optional<std::string> MemoryStore::get(const EntryName& name) const {
  std::lock_guard lock(mutex_);
  auto it = items_.find(name);
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> MemoryStore::users(std::string_view service) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [name, value] : items_) {
    // The map orders by service, then user, so this user list comes out sorted.
    if (name.service == service) out.push_back(name.user);
  }
  return out;
}

std::vector<MemoryStore::Logged> MemoryStore::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void MemoryStore::clear_log() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

}  // namespace platform::credentials
