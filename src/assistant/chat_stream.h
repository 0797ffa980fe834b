#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/outcome.h"

namespace veltrix {

// What a read of the chat service's event stream gives.
struct ChatStreamAnswer {
  std::optional<std::string> message_id;  // from the last "start" event
  std::string text;                       // trimmed, never empty
};

// Reads the whole "data:" line stream: text deltas are joined, "start"
// announces the answer's id, "error" fails at once.
Outcome<ChatStreamAnswer> parse_chat_stream(std::string_view body);

}  // namespace veltrix
