#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/json/record.h"
#include "platform/json/value.h"
#include "platform/outcome.h"
#include "shell/app_handle.h"

namespace shell {

// The answer to one page call. It answers once, from any thread; the page
// sees it on the main thread. An unanswered reply rejects when dropped.
class Reply {
 public:
  using Sink = std::function<void(Outcome<platform::json::Value>)>;

  explicit Reply(Sink sink) : sink_(std::move(sink)) {}
  ~Reply();
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;

  void resolve(platform::json::Value value);
  void reject(std::string text);
  bool answered() const;

 private:
  void answer(Outcome<platform::json::Value> outcome);

  mutable std::mutex mutex_;
  Sink sink_;
  bool answered_ = false;
};

// A page's call of a program command.
struct CommandCall {
  std::string name;
  platform::json::Value args;  // the JSON object of arguments
  std::string label;           // the caller's window
  AppHandle app;
  std::shared_ptr<Reply> reply;
};

// True when the handler takes the call (and answers it, now or later).
using CommandHandler = std::function<bool(CommandCall&)>;

// The shell's rejection texts.
std::string command_not_found_text(std::string_view name);
std::string missing_key_text(std::string_view command, std::string_view key);
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view message);
std::string command_failed_text(std::string_view command);

// Reads the argument `key` of a call's arguments as a T.
template <class T>
Outcome<T> command_arg(std::string_view command, const platform::json::Value& args, std::string_view key) {
  if (!args.is_object()) return fail(missing_key_text(command, key));
  auto it = args.find(std::string(key));
  if (it == args.end()) {
    if constexpr (platform::json::is_optional<T>::value) {
      return T{};
    } else {
      return fail(missing_key_text(command, key));
    }
  }
  auto value = platform::json::from_value<T>(*it);
  if (!value) return fail(invalid_args_text(command, key, value.error()));
  return value;
}

}  // namespace shell
