/*
 * Reply runs its sink at most once: resolve and reject both go through answer, which sets
 * answered_ under the mutex and moves the sink out, and the destructor sends a rejection if
 * nothing answered. The other functions build the shell's fixed error texts.
 */
#include "shell/command.h"

namespace shell {

Reply::~Reply() {
  if (!answered_ && sink_) sink_(fail("the command ended without an answer"));
}

void Reply::resolve(platform::json::Value value) { answer(std::move(value)); }

void Reply::reject(std::string text) { answer(fail(std::move(text))); }

bool Reply::answered() const {
  std::lock_guard lock(mutex_);
  return answered_;
}

void Reply::answer(Outcome<platform::json::Value> outcome) {
  Sink sink;
  {
    std::lock_guard lock(mutex_);
    if (answered_) return;
    answered_ = true;
    // Calling the sink after the lock is released lets it call answered() without deadlocking on
    // mutex_.
    sink = std::move(sink_);
  }
  if (sink) sink(std::move(outcome));
}

std::string command_not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

std::string missing_key_text(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view message) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(message);
}

std::string command_failed_text(std::string_view command) { return "command " + std::string(command) + " failed"; }

}  // namespace shell
