#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/credentials/store.h"

namespace platform::credentials {

// A store held in memory, with a log of every operation and injected
// failures. Tests put it in place of the system's store.
class MemoryStore final : public Store {
 public:
  enum class Op { Read, Write, Delete };

  struct Logged {
    Op op;
    EntryName name;
    std::thread::id thread;
    bool failed;
  };

  Outcome<std::optional<std::string>> read(const EntryName& name) override;
  Outcome<void> write(const EntryName& name, std::string_view value) override;
  Outcome<void> remove(const EntryName& name) override;

  // The nth operation of this kind from now on (1 = the next one) fails with the description.
  void fail_nth(Op op, std::size_t n, std::string description);
  // Every operation on this user name (of any service), or only those of one kind, fails.
  void fail_name(std::string user, std::string description, std::optional<Op> only = std::nullopt);
  void clear_faults();

  // Called inside every operation, before it takes effect, outside the store's lock.
  void on_operation(std::function<void(const Logged&)> hook);

  // Sets an item's bytes as they are, valid text or not; bypasses faults and the log.
  void put(const EntryName& name, std::string bytes);
  std::optional<std::string> get(const EntryName& name) const;
  // The user names that have an item under the service, sorted.
  std::vector<std::string> users(std::string_view service) const;

  std::vector<Logged> log() const;
  void clear_log();

 private:
  Outcome<void> begin(Op op, const EntryName& name);

  struct NthFault {
    Op op;
    std::size_t remaining;
    std::string description;
  };
  struct NameFault {
    std::string user;
    std::string description;
    std::optional<Op> only;
  };

  mutable std::mutex mutex_;
  std::map<EntryName, std::string> items_;
  std::vector<NthFault> nth_faults_;
  std::vector<NameFault> name_faults_;
  std::vector<Logged> log_;
  std::function<void(const Logged&)> hook_;
};

}  // namespace platform::credentials
