/*
 * Lets a test issue a shell command call and block until it is answered. command_call wraps a
 * shared Answer in a Reply whose function stores the outcome and the answering thread under the
 * Answer's mutex, then wakes waiters. answered and wait read the Answer under that same mutex.
 */
#pragma once

// A command call whose answer a test can wait for.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/json/value.h"
#include "shell/command.h"

namespace testsupport {

struct Answer {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<Outcome<platform::json::Value>> outcome;
  // The thread that delivered the reply, so a test can tell a body run on the caller's thread from
  // one run elsewhere.
  std::thread::id thread;

  bool answered() {
    std::lock_guard lock(mutex);
    return outcome.has_value();
  }

  // The answer, or a failure "no answer" after the time-out.
  Outcome<platform::json::Value> wait(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex);
    // The predicate also covers an answer that arrived before the wait began. The outcome is
    // returned as a copy, so wait can be called again.
    if (!changed.wait_for(lock, timeout, [&] { return outcome.has_value(); })) return fail("no answer");
    return *outcome;
  }
};

inline shell::CommandCall command_call(std::string name, platform::json::Value args, const shell::AppHandle& app,
                                       const std::shared_ptr<Answer>& answer) {
  auto reply = std::make_shared<shell::Reply>([answer](Outcome<platform::json::Value> outcome) {
    std::lock_guard lock(answer->mutex);
    answer->outcome = std::move(outcome);
    answer->thread = std::this_thread::get_id();
    answer->changed.notify_all();
  });
  return shell::CommandCall{std::move(name), std::move(args), "pet", app, std::move(reply)};
}

}  // namespace testsupport
